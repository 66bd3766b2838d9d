// The present step: the scene render target is copied into the window's
// framebuffer between black bars, centred (a 1000 x 1000 window shows a
// 1000 x 563 image from GL row 218). The copy is aimed at the test's own
// 1000 x 1000 target and read back.

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "render/render_targets.h"
#include "support/gl_context.h"

namespace {

class PresentTest : public GLTestBase {
protected:
    int FramebufferWidth() const override { return 1000; }
    int FramebufferHeight() const override { return 1000; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        // The scene is cleared red below with every channel: passes drawn by
        // earlier tests (item screens) leave alpha writes off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void TearDown() override
    {
        ResetMainLoopState();
        ResetRenderTargets();
        ZDResetViewState();
        BindTestFramebuffer();
    }
};

}  // namespace

TEST_F(PresentTest, SceneIsBlittedCentredBetweenBlackBars)
{
    windowWidth = 1000;
    windowHeight = 1000;
    ResetRenderTargets();
    ApplyWindowResize();
    ASSERT_EQ(renderWidth, 1000);
    ASSERT_EQ(renderHeight, 563);
    ASSERT_NE(framebuffers[sceneFramebuffer].framebuffer, 0u);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ClearTestFramebuffer(0, 1, 0, 1);  // anything the present does not clear shows green
    presentFramebuffer = TestFramebufferName();
    PresentFrame();

    BindTestFramebuffer();
    const TestPixel red = {255, 0, 0, 255};
    const TestPixel black = {0, 0, 0, 0};
    // The offset counts GL rows from the bottom: 218 black rows there, the
    // 563 image rows, and the remaining 219 at the top.
    EXPECT_EQ(CountTestPixels(0, 0, 1000, 219, black), 1000 * 219);
    EXPECT_EQ(CountTestPixels(0, 219, 1000, 782, red), 1000 * 563);
    EXPECT_EQ(CountTestPixels(0, 782, 1000, 1000, black), 1000 * 218);
}

TEST_F(PresentTest, WideWindowGetsBarsLeftAndRight)
{
    // 2560 x 1080 renders 1920 x 1080 at x 320; the copy itself is checked
    // on a 1000 x 400 window that fits the target.
    int32_t rw, rh, dx, dy;
    ComputeRenderSize(2560, 1080, &rw, &rh);
    ComputePresentOffset(2560, 1080, rw, rh, &dx, &dy);
    EXPECT_EQ(dx, 320);
    EXPECT_EQ(dy, 0);

    windowWidth = 1000;
    windowHeight = 400;
    ResetRenderTargets();
    ApplyWindowResize();
    ASSERT_EQ(renderWidth, 711);
    ASSERT_EQ(renderHeight, 400);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    presentFramebuffer = TestFramebufferName();
    PresentFrame();
    BindTestFramebuffer();
    const TestPixel red = {255, 0, 0, 255};
    // GL rows from the bottom: the window's 400 rows are the target's lowest
    // 400, i.e. top-down rows 600..999; columns 144..854.
    EXPECT_EQ(CountTestPixels(144, 600, 855, 1000, red), 711 * 400);
    EXPECT_EQ(CountTestPixels(0, 600, 144, 1000, red), 0);
    EXPECT_EQ(CountTestPixels(855, 600, 1000, 1000, red), 0);
}
