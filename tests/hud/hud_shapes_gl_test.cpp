// The HUD shape routines drawn for real (GL 3.3 core under Xvfb): which of
// them draw on the texture bound before them and which on the white one.
#include "hud_fixture.h"

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "hud/hud_shapes.h"
#include "support/draw_layer.h"
#include "support/gl_context.h"

namespace {

class HudShapesGLTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        hudRecorder = nullptr;
        ASSERT_TRUE(OpenTestGL(1024, 576)) << TestGLError();
        StartTestDrawLayer();
        ZDBuildSinCosTable();
        BindTestFramebuffer();
        // A one-texel red texture stands for whatever a layer bound last.
        const uint8_t red[4] = {255, 0, 0, 255};
        glGenTextures(1, &redTexture);
        glBindTexture(GL_TEXTURE_2D, redTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    void TearDown() override
    {
        glDeleteTextures(1, &redTexture);
        ZDResetDrawLayer();
        HudTest::TearDown();
    }

    unsigned redTexture = 0;
};

struct ShapeCase
{
    const char* name;
    void (*draw)();
    bool keepsTexture;
    int x0, y0, x1, y1;   // a box of the screen the shape fills or crosses
};

// Each shape in white over a black screen, with the red texture bound
// before it: a shape that keeps the bound texture comes out red, one that
// binds the white texture white.
TEST_F(HudShapesGLTest, CircleRayAndCapsulesKeepTheBoundTextureTheFilledShapesBindWhite)
{
    const ShapeCase cases[] = {
        {"capsule", [] { HudBatchColor(1, 1, 1, 1); DrawHudCapsule(300, 200, 420, 260, 30); }, true, 330, 200, 390, 260},
        {"capsule outline", [] { HudBatchColor(1, 1, 1, 1); DrawHudCapsuleOutline(300, 200, 420, 260, 30); }, true,
         250, 150, 470, 310},
        {"circle", [] { DrawHudCircle(512, 300, 70, 1, 1, 1, 1); }, true, 430, 220, 594, 380},
        {"ray", [] { DrawHudRay(200, 400, 150, 1.1f, 1, 1, 1, 1); }, true, 190, 320, 360, 410},
        {"disc", [] { DrawHudDisc(700, 200, 45, 1, 1, 1, 1); }, false, 680, 180, 720, 220},
        {"pointer", [] { DrawHudPointer(700, 400, 30, 1, 1, 1, 1, 0.6f); }, false, 685, 385, 715, 415},
    };
    for (const ShapeCase& c : cases) {
        ClearTestFramebuffer(0, 0, 0, 1);
        ZDBegin2D();
        glBindTexture(GL_TEXTURE_2D, redTexture);
        c.draw();
        const int red = CountTestPixelsRgb(c.x0, c.y0, c.x1, c.y1, TestPixel{255, 0, 0, 255}, 8);
        const int white = CountTestPixelsRgb(c.x0, c.y0, c.x1, c.y1, TestPixel{255, 255, 255, 255}, 8);
        if (c.keepsTexture) {
            EXPECT_GT(red, 0) << c.name;
            EXPECT_EQ(white, 0) << c.name;
        } else {
            EXPECT_GT(white, 0) << c.name;
            EXPECT_EQ(red, 0) << c.name;
        }
    }
}

}  // namespace
