// The present step: the scene render target is copied into the window's
// framebuffer between black bars, centred (a 1000 x 1000 window shows a
// 1000 x 563 image from GL row 218). The copy is aimed at the test's own
// 1000 x 1000 target and read back.

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/platform.h"
#include "render/render_targets.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

#include <cstring>
#include <string>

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

TEST_F(PresentTest, AScreenshotIsTheLowerLeftOfThePresentedPictureInTheProfileFolder)
{
    // A 700 x 600 window shows a 700 x 394 image from GL row 103: the
    // screenshot's 512 x 512 corner holds the lower bar, the picture and,
    // in its top rows, the upper bar.
    windowWidth = 700;
    windowHeight = 600;
    ResetRenderTargets();
    ApplyWindowResize();
    ASSERT_EQ(renderWidth, 700);
    ASSERT_EQ(renderHeight, 394);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A blue box at scene columns 40..129 and rows 10..29 (GL rows, bottom up).
    glEnable(GL_SCISSOR_TEST);
    glScissor(40, 10, 90, 20);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ClearTestFramebuffer(0, 1, 0, 1);

    TempDir dir;
    char savedProfile[PATH_TEXT_SIZE];
    std::memcpy(savedProfile, profileDir, sizeof savedProfile);
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    presentFramebuffer = TestFramebufferName();
    PresentFrame(false);
    const bool noShotWithoutTheKey = ReadWholeFile(dir.file("scsht000.tga")).empty();
    PresentFrame(true);
    std::memcpy(profileDir, savedProfile, sizeof savedProfile);
    EXPECT_TRUE(noShotWithoutTheKey);

    const std::string file = ReadWholeFile(dir.file("scsht000.tga"));
    ASSERT_EQ(file.size(), 786450u);
    EXPECT_EQ((uint8_t)file[2], 2);
    EXPECT_EQ((uint8_t)file[12] | (uint8_t)file[13] << 8, 512);
    // Blue, green, red of the pixel at column x, GL row y (row 0 first).
    auto bgr = [&](int x, int y) {
        const size_t at = 18 + ((size_t)y * 512 + x) * 3;
        return std::string{file[at], file[at + 1], file[at + 2]};
    };
    const std::string black("\0\0\0", 3), red("\0\0\xff", 3), blue("\xff\0\0", 3);
    struct Case {
        int x, y;
        std::string colour;
    };
    const Case cases[] = {
        {0, 0, black},     {511, 102, black}, {0, 103, red},    {511, 103, red},   {39, 113, red},
        {40, 113, blue},   {129, 113, blue},  {130, 113, red},  {60, 132, blue},   {60, 133, red},
        {60, 112, red},    {300, 496, red},   {300, 497, black}, {511, 511, black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bgr(c.x, c.y), c.colour) << c.x << "," << c.y;
}
