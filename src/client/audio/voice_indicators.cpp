// The microphone icon over the head of every human whose voice plays, its
// opacity following the loudness of the frame decoded last.
#include <cmath>
#include <cstdlib>

#include "audio/voice.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "humans/human.h"
#include "models/startup_textures.h"
#include "net/render_interpolation.h"
#include "render/world_frame.h"

namespace {

constexpr float ICON_RAISE = 1.125f;        // above the head
constexpr float ICON_HEIGHT = 0.1640625f;
constexpr float ICON_ALPHA = 0.75f;
constexpr float LEVEL_SCALE = 1.0f / 1024.0f;
constexpr float LEVEL_MIN = 0.25f;
constexpr int ICON_FLAGS = ALIGN_CENTER_X | ALIGN_CENTER_Y | RECT_FLIP_V;

}  // namespace

float VoiceIndicatorAlpha(const int16_t* frame)
{
    float sum = 0;
    for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
        sum += (float)std::abs((int)frame[i]) * LEVEL_SCALE;
    float level = sum / (float)VOICE_FRAME_SAMPLES;
    if (level < LEVEL_MIN)
        level = LEVEL_MIN;
    return ICON_ALPHA * level;
}

static bool AnyTalkerWithAHuman()
{
    for (int t = 0; t < TALKER_STREAMS; t++)
        if (talkerStreams[t].active && talkerStreams[t].speakerHuman >= 0)
            return true;
    return false;
}

// Each talker's icon with the view that is set: turned to face the camera,
// over the speaker's blended head; the model transform goes back to the
// identity after each.
static void DrawVoiceIcons()
{
    const ZDTexture* icon = micTexture >= 0 && micTexture < ZD_TEXTURE_COUNT ? &zdTextures[micTexture] : nullptr;
    // The icon keeps the picture's own proportions.
    const float width = icon != nullptr && icon->height > 0 ? ICON_HEIGHT * (float)icon->width / (float)icon->height
                                                            : ICON_HEIGHT;
    for (int t = 0; t < TALKER_STREAMS; t++) {
        const TalkerStream* s = &talkerStreams[t];
        const int h = s->speakerHuman;
        if (!s->active || h < 0 || h >= MAX_HUMANS)
            continue;
        const int j = s->readIndex == 0 ? VOICE_PACKETS - 1 : (s->readIndex - 1) & (VOICE_PACKETS - 1);
        Vec3 p = humanRenderStates[h].position;
        p.y += ICON_RAISE;
        ZDSetModelTransform(&p, &worldCameraBasis);
        glBindTexture(GL_TEXTURE_2D, icon != nullptr ? icon->glName : 0);
        ZDDrawTextureRect(0, 0, width, ICON_HEIGHT, ICON_FLAGS, 1, 1, 1, VoiceIndicatorAlpha(s->frames[j]));
        ZDSetModelTransform(nullptr, nullptr);
    }
}

void DrawVoiceIndicators()
{
    if (!AnyTalkerWithAHuman())
        return;
    // The icons stand in the world: draw them from the frame's camera, then
    // hand the 2D view back to the HUD.
    ZDSetSceneViewport(0, 0, (int32_t)VIRTUAL_SCREEN_WIDTH, (int32_t)VIRTUAL_SCREEN_HEIGHT, SCENE_NEAR, SCENE_FAR,
                       worldCameraTangent);
    ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
    DrawVoiceIcons();
    ZDBegin2D();
}

void DrawWorldVoiceIndicators()
{
    if (AnyTalkerWithAHuman())
        DrawVoiceIcons();
}
