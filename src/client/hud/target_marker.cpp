/*
 * Draws marks over the 3D view: a tinted box at the target position, then a text label for each
 * recent line of speech. Both passes take a camera-relative vector through ViewCoordinates, turn
 * its sideways and upward parts into a pixel radius, and let PlaceMark turn direction and radius
 * into a screen centre. The label pass clears the per-speaker counts and then raises them as it
 * draws, so several lines from one speaker stack instead of overlapping.
 */
#include "hud/target_marker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "net/render_interpolation.h"
#include "render/eliminator_roles.h"
#include "sim/game_state.h"
#include "sim/player.h"

int32_t humanLabelCount[256];
int32_t itemLabelCount[1024];

namespace {

constexpr int FEED_SPEECH = 1;
constexpr int FEED_ITEM_SPEECH = 2;
constexpr float MARK_MIN_Y = 24;
constexpr float MARK_MAX_Y = 552;

float Dot(const Vec3& a, const float* row)
{
    return a.x * row[0] + a.y * row[1] + a.z * row[2];
}

void DrawTargetMarker()
{
    const int player = localPlayer;
    if (gameMode != HUD_MODE_ELIMINATOR || player < 0 || player >= MAX_PLAYERS)
        return;
    const int role = players[player].corporation;
    if ((role != HUD_ROLE_ELIMINATOR && role != HUD_ROLE_PROTECTOR) || eliminatorMarker.x == 0)
        return;
    HudDepthTest(0);
    const Vec3 d = {eliminatorMarker.x - hudView.cameraPosition.x, eliminatorMarker.y - hudView.cameraPosition.y,
                    eliminatorMarker.z - hudView.cameraPosition.z};
    float cx, cy, depth;
    ViewCoordinates(&d, &cx, &cy, &depth);
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float focal = hudView.cameraFocalScale;
    // A target at the camera gives an infinite size, which the limit takes to 192.
    float size = std::min(4 + 192 / (focal * 0.0625f * dist), 192.0f);
    // At focal scale 1 this floor takes over beyond distance 768, where 192 / 48 adds just 4 to
    // the base of 4.
    size = std::max(size, 8.0f);
    if (depth < 1)
        depth = 1;
    float r = 512 * std::sqrt(cx * cx + cy * cy);
    // A target nearer than 1 or behind the camera keeps the undivided radius, which pushes it
    // outward: cx 3, cy 4 gives 2560, and PlaceMark cuts that to the rim.
    if (depth > 1)
        r = r / (depth * focal);
    float sx, sy;
    PlaceMark(cx, cy, r, size / 2, &sx, &sy);
    if (role == HUD_ROLE_ELIMINATOR)
        HudTextureRect(HUD_TEXTURE_BOX, sx, sy, size, size, HUD_CENTER_X | HUD_CENTER_Y | HUD_FLIP, 1, 0, 0, 0.75f);
    else
        HudTextureRect(HUD_TEXTURE_BOX, sx, sy, size, size, HUD_CENTER_X | HUD_CENTER_Y | HUD_FLIP, 0, 1, 0, 0.75f);
}

// The anchor of a spoken line: a human's eyes or the voicing item; false
// when the speaker is out of range or not in use.
bool SpeakerAnchor(const FeedMessage& m, Vec3* out)
{
    if (m.kind == FEED_SPEECH) {
        if (!HudHumanInUse(m.subject))
            return false;
        *out = humanRenderStates[m.subject].eyePosition;
        return true;
    }
    if (!HudItemInUse(m.subject))
        return false;
    *out = renderState.items[m.subject].position;
    return true;
}

void DrawSpeechLabels()
{
    HudSelectFont(HUD_FONT_ROCKWELL);
    std::memset(humanLabelCount, 0, sizeof humanLabelCount);
    std::memset(itemLabelCount, 0, sizeof itemLabelCount);
    const float* basis = hudView.cameraBasis.m;
    // Masking wraps the index, so FEED_MESSAGE_COUNT must be a power of two. The walk runs
    // backward and ends before the slot after feedIndex: with 8 slots and feedIndex 2 it visits 2,
    // 1, 0, 7, 6, 5, 4.
    const int stop = (feedIndex + 1) & (FEED_MESSAGE_COUNT - 1);
    for (int k = feedIndex & (FEED_MESSAGE_COUNT - 1); k != stop; k = (k - 1) & (FEED_MESSAGE_COUNT - 1)) {
        FeedMessage& m = feedMessages[k];
        if (m.life <= 0 || m.textLength <= 0 || (m.kind != FEED_SPEECH && m.kind != FEED_ITEM_SPEECH) || m.subject == -1)
            continue;
        Vec3 anchor;
        if (!SpeakerAnchor(m, &anchor))
            continue;
        float alpha = 0.005f * (float)m.life;
        // The half unit goes along the camera's up row, so the label sits above the speaker on
        // screen however the camera is tilted.
        const Vec3 p = {anchor.x + 0.5f * basis[3] - hudView.cameraPosition.x,
                        anchor.y + 0.5f * basis[4] - hudView.cameraPosition.y,
                        anchor.z + 0.5f * basis[5] - hudView.cameraPosition.z};
        float cx, cy, depth;
        ViewCoordinates(&p, &cx, &cy, &depth);
        const float size = SpeechLabelSize(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), m.range, m.kind);
        if (size <= 4)
            continue;
        // Fades small labels to nothing instead of popping: size 6 halves alpha, and size 8 leaves
        // it whole.
        if (size < 8)
            alpha *= 0.25f * (size - 4);
        m.text[FEED_MESSAGE_TEXT_SIZE - 1] = 0;
        const float width = HudTextWidth(m.text, size);
        float r = 512 * std::sqrt(cx * cx + cy * cy);
        const float focal = hudView.cameraFocalScale;
        // Behind the camera the divisor's sign is flipped, so the radius stays positive and the
        // label keeps its side.
        if (depth > 1)
            r = r / (focal * depth);
        else if (depth < -1)
            r = r * (-1 / (focal * depth));
        float sx, sy;
        PlaceMark(cx, cy, r, width / 2, &sx, &sy);
        int32_t* count = m.kind == FEED_SPEECH ? &humanLabelCount[m.subject] : &itemLabelCount[m.subject];
        // Applied after PlaceMark, so the y limits don't hold for stacked lines. With two lines
        // drawn at size 16, the third sits 32 higher.
        sy -= (float)*count * size;
        const float w = depth > -0.125f ? 1.0f : 0.75f;
        HudRect(sx, sy, width + 0.25f * size, 0.875f * size, HUD_CENTER_X | HUD_CENTER_Y, w, w, w, 0.75f * alpha);
        // Speech is another player's text: drawn as it is, never expanded.
        HudText(m.text, sx, sy, size, HUD_CENTER_X | HUD_CENTER_Y, 0, 0, 0, alpha);
        *count += 1;
    }
}

}  // namespace

void ViewCoordinates(const Vec3* d, float* cx, float* cy, float* depth)
{
    const float* basis = hudView.cameraBasis.m;
    *cx = Dot(*d, basis);
    *cy = Dot(*d, basis + 3);
    *depth = -Dot(*d, basis + 6);
}

// Screen y grows downward, hence the subtracted sine. Straight up with r 400, y would be -112 and
// is held at 24.
void PlaceMark(float cx, float cy, float r, float halfWidth, float* sx, float* sy)
{
    const float angle = std::atan2(cy, cx);
    const float m = std::min(r, 512 - halfWidth);
    *sx = 512 + std::cos(angle) * m;
    *sy = std::clamp(288 - std::sin(angle) * m, MARK_MIN_Y, MARK_MAX_Y);
}

// The caller drops sizes of 4 or less, so human speech of range 0, 1 or 2 shows within 16, 64 or
// 128 units.
float SpeechLabelSize(float distance, int range, int kind)
{
    float size = 256 / distance;
    if (range == 0)
        size *= 0.25f;
    else if (range == 2)
        size *= 2;
    if (kind == FEED_ITEM_SPEECH)
        size *= 0.125f;
    return std::min(size, 32.0f);
}

void DrawEliminatorTargetBox()
{
    DrawTargetMarker();
    DrawSpeechLabels();
}
