// The menu-only frames before the assets load: where the render size is the
// window's, the menu is drawn straight into the window (no output target, no
// copy) and shows the very picture the target and its copy show; a
// letterboxed window keeps the target. The sound scene waits for the assets.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/app_main.h"
#include "app/camera.h"
#include "app/client_start.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "audio/mixer.h"
#include "controls/controls_reset.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/input_state.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "render/render_targets.h"
#include "sim/player.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"

namespace {

class MenuFirstFrameTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        Clear();
        virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
        virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        Clear();
        BindTestFramebuffer();
    }
    static void Clear()
    {
        ResetMainLoopState();
        ResetMenuState();
        ResetNetState();
        ResetRenderTargets();
        ResetFrameCamera();
        ResetControlsState();
        ClearInputState();
        localPlayer = -1;
        ResetClientStartState();
        ZDResetGui();
        isHost = 0;
    }
    // The program's start up to its first frame, with the frames presented
    // into the test's framebuffer.
    static void StartForMenu(int width, int height)
    {
        StartTestDrawLayer();
        windowWidth = drawableWidth = width;
        windowHeight = drawableHeight = height;
        ASSERT_EQ(LoadMenuStartupFont(), 1);
        StartClientForMenu();
        ASSERT_EQ(menuOnlyFrame, 1);
        windowResized = 1;
        presentFramebuffer = TestFramebufferName();
        ClearTestFramebuffer(0, 1, 0, 1);   // what no frame step draws over shows green
    }
};

}  // namespace

TEST_F(MenuFirstFrameTest, AWindowOfTheRenderSizeGetsTheMenuWithoutATargetAndTheSamePicture)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok());
    unsetenv(MASTER_ADDRESS_ENV);
    StartForMenu(1024, 576);
    // Two menu-only frames: a button under the pointer (wherever an earlier
    // test left it) is lit from the frame after the one that first sees it,
    // so the picture compared is the second's, as steady as the copied one.
    // Each frame starts with alpha writes off, as a pass into a texture
    // leaves them: the picture may not depend on what drew before it.
    RunClientFrame();
    ClearTestFramebuffer(0, 1, 0, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    RunClientFrame();
    EXPECT_EQ(renderWidth, 1024);
    EXPECT_EQ(renderHeight, 576);
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].width, 0);
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].framebuffer, 0u);
    const std::vector<uint8_t> direct = ReadTestPixels();
    // The menu's background fills the window: no green is left.
    EXPECT_EQ(CountTestPixelsRgb(0, 0, 1024, 576, TestPixel{0, 255, 0, 255}, 0), 0);

    // The same menu frame through the target and its copy, as every frame
    // after the assets draws it.
    menuOnlyFrame = 0;
    windowResized = 1;
    ClearTestFramebuffer(0, 1, 0, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    RunClientFrame();
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].width, 1024);
    EXPECT_NE(framebuffers[SCENE_FRAMEBUFFER].framebuffer, 0u);
    const std::vector<uint8_t> copied = ReadTestPixels();
    ASSERT_EQ(direct.size(), copied.size());
    size_t differing = 0;
    for (size_t i = 0; i < direct.size(); i++)
        differing += direct[i] != copied[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    ClientShutdown();
}

TEST_F(MenuFirstFrameTest, ALetterboxedWindowKeepsTheTargetAndItsBars)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok());
    unsetenv(MASTER_ADDRESS_ENV);
    // 1024 x 576 of the test's framebuffer, a window of 1024 x 600: a
    // 1024 x 576 picture from GL row 12 up, so the framebuffer's lowest 12
    // rows (top-down rows 564 to 575) are the lower bar.
    StartForMenu(1024, 600);
    RunClientFrame();
    EXPECT_EQ(renderWidth, 1024);
    EXPECT_EQ(renderHeight, 576);
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].width, 1024);
    EXPECT_EQ(zdTextures[OUTPUT_TEXTURE_SLOT].height, 576);
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].complete, 1);
    const TestPixel black = {0, 0, 0, 0};
    EXPECT_EQ(CountTestPixels(0, 564, 1024, 576, black, 0), 1024 * 12);
    EXPECT_EQ(CountTestPixelsRgb(0, 0, 1024, 564, TestPixel{0, 255, 0, 255}, 0), 0);
    ClientShutdown();
}

namespace {

// The same start in a 16:9 window smaller than the virtual screen.
class MenuInASmallWindowTest : public MenuFirstFrameTest {
protected:
    int FramebufferWidth() const override { return 800; }
    int FramebufferHeight() const override { return 450; }

    // The menu draws its cursor where SDL last saw the pointer in a window
    // of this process, and SDL keeps that place after the window is gone: a
    // visible window an earlier test opened under the display's pointer
    // leaves the cursor in the column's rows. A window of our own with the
    // pointer moved into its corner puts SDL's place there, above the rows
    // measured.
    static void ParkPointerInTheTopLeftCorner()
    {
        SDL_Window* window = SDL_CreateWindow("pointer", 0, 0, 64, 64, SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        const uint32_t end = SDL_GetTicks() + POINTER_WAIT_MS;
        int x = -1, y = -1;
        do {
            SDL_WarpMouseInWindow(window, POINTER_PARK, POINTER_PARK);
            SDL_Delay(5);
            SDL_PumpEvents();
            SDL_GetMouseState(&x, &y);
        } while ((x != POINTER_PARK || y != POINTER_PARK) && !SDL_TICKS_PASSED(SDL_GetTicks(), end));
        SDL_DestroyWindow(window);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_GetMouseState(&x, &y);
        ASSERT_EQ(x, POINTER_PARK) << "SDL never saw the pointer in its corner";
        ASSERT_EQ(y, POINTER_PARK) << "SDL never saw the pointer in its corner";
    }
    static constexpr int POINTER_PARK = 4;
    static constexpr uint32_t POINTER_WAIT_MS = 5000;
};

}  // namespace

// The main menu's column of buttons stands in the middle of a 16:9 window of
// any size: the 1024 x 576 virtual screen is scaled over the whole window,
// not drawn into a 4:3 part of it at the left. In the rows of the column
// (Practice to Credits, above the Character button at the lower left)
// everything drawn lies between x 275 and 525 of the 800, mirrored about
// the middle.
TEST_F(MenuInASmallWindowTest, TheMainMenuColumnIsCentredInA16By9Window)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok());
    unsetenv(MASTER_ADDRESS_ENV);
    ParkPointerInTheTopLeftCorner();
    StartForMenu(800, 450);
    RunClientFrame();
    RunClientFrame();
    EXPECT_EQ(renderWidth, 800);
    EXPECT_EQ(renderHeight, 450);
    const std::vector<uint8_t> pixels = ReadTestPixels();
    ASSERT_EQ(pixels.size(), (size_t)800 * 450 * 4);
    // Virtual rows 340 to 456 in the window's 450 rows.
    int left = 800, right = -1;
    for (int y = 266; y < 356; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t* p = &pixels[((size_t)y * 800 + (size_t)x) * 4];
            const int d = std::abs(p[0] - 9) + std::abs(p[1] - 16) + std::abs(p[2] - 21);
            if (d > 24) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, 0) << "no menu drawn";
    EXPECT_NEAR(left, 275, 2);
    EXPECT_NEAR(right, 524, 2);
    EXPECT_NEAR(left + right, 799, 2) << "the column is off the window's middle";
    ClientShutdown();
}

TEST_F(MenuFirstFrameTest, TheSoundSceneWaitsForTheAssets)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok());
    unsetenv(MASTER_ADDRESS_ENV);
    StartForMenu(1024, 576);
    // A gain no scene update leaves: the menu-only frame does not set it.
    masterGain = -1.0f;
    RunClientFrame();
    EXPECT_EQ(masterGain, -1.0f);
    menuOnlyFrame = 0;
    windowResized = 1;
    RunClientFrame();
    EXPECT_NE(masterGain, -1.0f);
    ClientShutdown();
}
