#include "app/reset_everything.h"
#include "audio/voice.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "net/render_interpolation.h"
#include "render/world_frame.h"
#include "support/gl_context.h"

// The icon's texture slot (the models' start-up textures; their header and
// the drawing layer's each name a different "batchWhiteTexture").
extern int32_t micTexture;

namespace {

class VoiceIndicatorGL : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ResetEverything();
        ZDResetDrawLayer();
        ZDInit(0);
        renderWidth = drawableWidth = 1024;
        renderHeight = drawableHeight = 576;
        virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
        virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        glDisable(GL_BLEND);
        ResetEverything();
        BindTestFramebuffer();
    }
};

// A talker straight ahead of the camera, two units away: its icon covers
// the middle of the picture, and the HUD's 2D view is handed back after.
TEST_F(VoiceIndicatorGL, TheIconStandsOverTheSpeakersHeadAndThe2DViewComesBack)
{
    worldCameraPosition = Vec3{0, 0, 0};
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    worldCameraTangent = 1.0f;
    micTexture = 5;
    zdTextures[5].glName = batchWhiteTexture;
    zdTextures[5].width = 16;
    zdTextures[5].height = 16;
    TalkerStream* t = &talkerStreams[0];
    t->active = 1;
    t->speakerHuman = 5;
    t->readIndex = 0;   // the frame decoded last is slot 63
    for (int16_t& s : t->frames[63])
        s = 20000;
    humanRenderStates[5].position = Vec3{0, -1.125f, -2};

    ClearTestFramebuffer(0, 0, 0, 1);
    ZDBegin2D();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "before";
    DrawVoiceIndicators();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const TestPixel middle = ReadTestPixel(512, 288);
    EXPECT_GT(middle.r, 200);
    EXPECT_EQ(ReadTestPixel(512, 200).r, 0);   // 42 pixels tall: not 88 above the middle
    EXPECT_EQ(ReadTestPixel(100, 288).r, 0);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(viewMatrices.model.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    // A texture slot without a size (a picture that did not load) keeps
    // the icon square rather than dividing by its height of 0.
    ClearTestFramebuffer(0, 0, 0, 1);
    zdTextures[5].width = 0;
    zdTextures[5].height = 0;
    DrawVoiceIndicators();
    EXPECT_GT(ReadTestPixel(512, 288).r, 200);
    EXPECT_EQ(ReadTestPixel(100, 288).r, 0);

    // The icon draws with its own picture, in its own colours, whatever
    // texture was bound before: a mid-grey picture over a black one.
    zdTextures[5].width = 16;
    zdTextures[5].height = 16;
    GLuint pictures[2] = {0, 0};
    glGenTextures(2, pictures);
    const unsigned char texels[2][4] = {{128, 128, 128, 255}, {0, 0, 0, 255}};
    for (int k = 0; k < 2; k++) {
        glBindTexture(GL_TEXTURE_2D, pictures[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    zdTextures[5].glName = pictures[0];
    ClearTestFramebuffer(0, 0, 0, 1);
    DrawVoiceIndicators();
    const TestPixel grey = ReadTestPixel(512, 288);
    EXPECT_GT(grey.r, 60);
    EXPECT_LT(grey.r, 160);
    EXPECT_EQ(grey.g, grey.r);
    EXPECT_EQ(grey.b, grey.r);
    zdTextures[5].glName = batchWhiteTexture;
    glDeleteTextures(2, pictures);

    // A talker heard only through a relay (no human) shows no icon.
    ClearTestFramebuffer(0, 0, 0, 1);
    t->speakerHuman = -1;
    t->relayItem = 3;
    DrawVoiceIndicators();
    EXPECT_EQ(ReadTestPixel(512, 288).r, 0);
}

// Inside the world frame the icons are drawn with the view the frame has
// set, which they leave as it was (no 2D view), the model transform back at
// the identity; nobody speaking draws nothing.
TEST_F(VoiceIndicatorGL, InTheWorldFrameTheIconsKeepTheFramesView)
{
    worldCameraPosition = Vec3{3, 1, -2};
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    worldCameraTangent = 1.0f;
    micTexture = 5;
    zdTextures[5].glName = batchWhiteTexture;
    zdTextures[5].width = 16;
    zdTextures[5].height = 16;
    TalkerStream* t = &talkerStreams[2];
    t->active = 1;
    t->speakerHuman = 9;
    t->readIndex = 4;   // the frame decoded last is slot 3
    for (int16_t& s : t->frames[3])
        s = -20000;
    humanRenderStates[9].position = Vec3{3, 1 - 1.125f, -4};

    ZDSetSceneViewport(0, 0, (int32_t)VIRTUAL_SCREEN_WIDTH, (int32_t)VIRTUAL_SCREEN_HEIGHT, SCENE_NEAR, SCENE_FAR,
                       1.0f);
    ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
    const ViewMatrices before = viewMatrices;
    ClearTestFramebuffer(0, 0, 0, 1);
    DrawWorldVoiceIndicators();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(ReadTestPixel(512, 288).r, 200);
    EXPECT_EQ(ReadTestPixel(100, 288).r, 0);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(viewMatrices.projection.m[i], before.projection.m[i]) << i;
        EXPECT_EQ(viewMatrices.view.m[i], before.view.m[i]) << i;
        EXPECT_FLOAT_EQ(viewMatrices.model.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }

    ClearTestFramebuffer(0, 0, 0, 1);
    t->active = 0;
    DrawWorldVoiceIndicators();
    EXPECT_EQ(ReadTestPixel(512, 288).r, 0);
}

}  // namespace
