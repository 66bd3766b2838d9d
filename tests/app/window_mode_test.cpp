// The window-mode file and its INI reader and writer; switching a real window
// between the modes (under Xvfb).
#include "app/app_main.h"
#include "app/ini_file.h"
#include "app/input_events.h"
#include "app/window_mode.h"
#include "draw/view.h"
#include "foundation/input_state.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---- INI text ---------------------------------------------------------------

TEST(IniFile, ReadsIntegersFromTheirSection)
{
    const char* text =
        "; comment\r\n[Other]\r\nMode=9\r\n[ window ]\r\n  mode = 2 \r\nFullscreenMode=-1\r\nBad=x7\r\n";
    EXPECT_EQ(IniReadIntFromText(text, "Window", "Mode", 1), 2);
    EXPECT_EQ(IniReadIntFromText(text, "Window", "FullscreenMode", 1), -1);
    EXPECT_EQ(IniReadIntFromText(text, "Window", "Bad", 1), 0);
    EXPECT_EQ(IniReadIntFromText(text, "Window", "Missing", 7), 7);
    EXPECT_EQ(IniReadIntFromText(text, "Nowhere", "Mode", 5), 5);
    EXPECT_EQ(IniReadIntFromText("Mode=2\n", "Window", "Mode", 1), 1);  // outside any section
}

TEST(IniFile, WritesInPlaceOrAddsWhatIsMissing)
{
    struct Case {
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"", "Mode", "0", "[Window]\r\nMode=0\r\n"},
        {"[Window]\r\nMode=1\r\nFullscreenMode=2\r\n", "Mode", "0", "[Window]\r\nMode=0\r\nFullscreenMode=2\r\n"},
        {"[Window]\nmode = 1\n", "Mode", "2", "[Window]\nmode=2\n"},
        {"[Window]\r\nMode=1\r\n\r\n[Other]\r\nX=1\r\n", "FullscreenMode", "2",
         "[Window]\r\nMode=1\r\nFullscreenMode=2\r\n\r\n[Other]\r\nX=1\r\n"},
        {"[Other]\r\nMode=1\r\n", "Mode", "0", "[Other]\r\nMode=1\r\n[Window]\r\nMode=0\r\n"},
        {"[Other]\r\nX=1", "Mode", "0", "[Other]\r\nX=1\r\n[Window]\r\nMode=0\r\n"},
        {"[Window]\r\nMode=1", "FullscreenMode", "1", "[Window]\r\nMode=1\r\nFullscreenMode=1\r\n"},
    };
    for (const Case& c : cases) {
        char out[512];
        int n = IniSetValueInText(c.before, "Window", c.key, c.value, out, sizeof out);
        ASSERT_GE(n, 0) << c.before;
        EXPECT_EQ(std::string(out, n), c.after) << "from: " << c.before;
    }
    char tiny[8];
    EXPECT_EQ(IniSetValueInText("", "Window", "Mode", "0", tiny, sizeof tiny), -1);
}

// A key added to a section that is followed by more text than the reader's
// own file limit: the text behind the insertion point moves within the
// caller's buffer, however large, and nothing is cut or overrun.
// A path of one letter names a file in the working folder like any other;
// only no path or an empty one is refused.
TEST(IniFile, AOneLetterPathIsWrittenAndReadBack)
{
    TempDir dir;
    CwdScope in(dir.path());
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(IniWriteString("w", "Window", "Mode", "2"), 1);
    EXPECT_EQ(IniReadInt("w", "Window", "Mode", 1), 2);
    EXPECT_EQ(ReadWholeFile(dir.file("w")), "[Window]\r\nMode=2\r\n");
    EXPECT_EQ(IniWriteString("", "Window", "Mode", "0"), 0);
    EXPECT_EQ(IniWriteString(nullptr, "Window", "Mode", "0"), 0);
    EXPECT_EQ(IniReadInt("", "Window", "Mode", 7), 7);
}

TEST(IniFile, InsertsBeforeALongTailInALargeBuffer)
{
    std::string tail = "[Other]\r\n";
    while (tail.size() < (size_t)INI_FILE_MAX + 4096)
        tail += "Key=0123456789abcdef\r\n";
    std::string before = "[Window]\r\nMode=1\r\n\r\n" + tail;
    std::string expected = "[Window]\r\nMode=1\r\nFullscreenMode=2\r\n\r\n" + tail;
    std::string out(before.size() + 64, '\0');
    int n = IniSetValueInText(before.c_str(), "Window", "FullscreenMode", "2", &out[0], (int)out.size());
    ASSERT_EQ(n, (int)expected.size());
    EXPECT_TRUE(std::string(out.data(), (size_t)n) == expected);
    // One byte short of the result: refused, not cut.
    std::string small(expected.size(), '\0');
    EXPECT_EQ(IniSetValueInText(before.c_str(), "Window", "FullscreenMode", "2", &small[0], (int)small.size()), -1);
}

// ---- The window-mode file -----------------------------------------------------

class WindowModeFile : public ::testing::Test {
protected:
    void SetUp() override { ResetWindowMode(); }
    void TearDown() override { ResetWindowMode(); }
    TempDir dir;
};

TEST_F(WindowModeFile, ModesReadFromTheFile)
{
    struct Case {
        const char* file;  // null: no file
        int mode;
        int preferred;
    } cases[] = {
        {nullptr, 1, 1},
        {"[Window]\r\nMode=0\r\n", 0, 1},
        {"[Window]\r\nMode=0\r\nFullscreenMode=2\r\n", 0, 2},
        {"[Window]\r\nMode=2\r\nFullscreenMode=1\r\n", 2, 2},
        {"[Window]\r\nMode=7\r\n", 1, 1},
        {"[Window]\r\nMode=-1\r\n", 1, 1},
        {"[Window]\r\nMode=0\r\nFullscreenMode=5\r\n", 0, 1},
    };
    for (const Case& c : cases) {
        ResetWindowMode();
        std::string path = dir.file("tarvek-window.ini");
        std::remove(path.c_str());
        if (c.file)
            dir.write("tarvek-window.ini", c.file);
        EXPECT_EQ(vl_tarvek_window_load_from(path.c_str()), c.mode) << (c.file ? c.file : "(none)");
        EXPECT_EQ(vl_preferred_full_mode, c.preferred) << (c.file ? c.file : "(none)");
    }
}

TEST_F(WindowModeFile, FileBesideTheExecutableIsNamed)
{
    vl_tarvek_window_load();
    std::string path = vl_settings_path;
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "tarvek-window.ini");
}

TEST(WindowFit, ThreeQuartersOfTheDisplay)
{
    int w, h;
    vl_fit_windowed_size(1800, 1000, 1920, 1080, &w, &h);
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 810);
    vl_fit_windowed_size(1024, 640, 1920, 1080, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 640);
}

// ---- A real window (needs a display: run under Xvfb) -------------------------

class WindowModeSwitch : public WindowModeFile {
protected:
    void SetUp() override
    {
        WindowModeFile::SetUp();
        // Started once and kept, as the program keeps it: once SDL's video
        // is shut down, later SDL mouse calls of other tests in the same
        // process (relative mouse mode) crash.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        window = SDL_CreateWindow("window-mode test", 16, 16, 640, 360, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        path = dir.file("tarvek-window.ini");
        vl_tarvek_window_load_from(path.c_str());
    }
    void TearDown() override
    {
        if (window)
            SDL_DestroyWindow(window);
        // The window's events (its size, its end) would reach the next
        // test that polls the queue.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        WindowModeFile::TearDown();
    }
    SDL_Window* window = nullptr;
    std::string path;
};

TEST_F(WindowModeSwitch, RefusesBadArguments)
{
    EXPECT_EQ(vl_tarvek_window_set(nullptr, 0, 1), -1);
    EXPECT_EQ(vl_tarvek_window_set(window, 3, 1), -1);
    EXPECT_TRUE(ReadWholeFile(path).empty());
}

TEST_F(WindowModeSwitch, AltEnterPathsWriteTheFileAndRestoreTheWindow)
{
    // Start-up applies the file's mode (none: desktop fullscreen) without writing.
    ASSERT_EQ(vl_tarvek_window_set(window, (unsigned)vl_tarvek_window_mode, 0), 0);
    EXPECT_TRUE(ReadWholeFile(path).empty());
    EXPECT_EQ(vl_borderless_selected, 1);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(vl_window_w, 640);
    EXPECT_EQ(vl_window_h, 360);
    // Only the exclusive mode hides the window when it loses the focus.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS), "0");

    // Going windowed writes Mode 0 and keeps the preferred kind.
    ASSERT_EQ(vl_tarvek_window_toggle(window, 0), 0);
    EXPECT_EQ(vl_tarvek_window_mode, 0);
    EXPECT_EQ(vl_borderless_selected, 0);
    EXPECT_EQ(ReadWholeFile(path), "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n");
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);

    // The next start reads windowed.
    ResetWindowMode();
    EXPECT_EQ(vl_tarvek_window_load_from(path.c_str()), 0);
}

// Under Xvfb no window manager carries out a full-screen request: SDL takes
// it for done, but the X window keeps its size and the game would draw a
// display-sized picture into it, cut off. The start goes on windowed, in the
// windowed size cut to three quarters of the display, and writes nothing.
TEST_F(WindowModeSwitch, AFullScreenStartWithoutAWindowManagerGoesOnInAWindowThatFits)
{
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    struct Case {
        unsigned mode;
        int width, height;   // the window start-up made
    } cases[] = {
        {WINDOW_MODE_DESKTOP, 1280, 720},
        {WINDOW_MODE_EXCLUSIVE, 1000, 600},
        {WINDOW_MODE_DESKTOP, 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        SDL_DestroyWindow(window);
        ResetWindowMode();
        vl_tarvek_window_load_from(path.c_str());
        window = SDL_CreateWindow("window-mode test", 16, 16, c.width, c.height, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        int wantW = 0, wantH = 0;
        vl_fit_windowed_size(c.width, c.height, bounds.w, bounds.h, &wantW, &wantH);
        EXPECT_EQ(ApplyStartupWindowMode(window, c.mode), WINDOW_MODE_WINDOWED);
        EXPECT_EQ(vl_tarvek_window_mode, WINDOW_MODE_WINDOWED);
        EXPECT_EQ(vl_preferred_full_mode, (int)c.mode) << "Alt+Enter tries the same full-screen kind again";
        EXPECT_FALSE(SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, wantW);
        EXPECT_EQ(h, wantH);
        EXPECT_LE(w + 16, bounds.w);
        EXPECT_LE(h + 16, bounds.h);
        EXPECT_TRUE(ReadWholeFile(path).empty());
    }
}

TEST(WindowFit, AWindowCoversTheDisplayOnlyWhenItIsAtLeastAsLarge)
{
    struct Case {
        int x, y, w, h;                  // the window
        int displayX, displayY, displayW, displayH;
        bool covers;
    } cases[] = {
        {0, 0, 1280, 720, 0, 0, 1280, 720, true},
        {-3, -7, 1300, 740, 0, 0, 1280, 720, true},
        {16, 16, 1280, 720, 0, 0, 1280, 720, false},     // the right and bottom edges are off the display
        {0, 16, 1280, 720, 0, 0, 1280, 720, false},
        {16, 0, 1280, 720, 0, 0, 1280, 720, false},
        {0, 0, 1279, 720, 0, 0, 1280, 720, false},
        {0, 0, 1280, 719, 0, 0, 1280, 720, false},
        {16, 16, 1024, 640, 0, 0, 1280, 720, false},
        {1920, 0, 1366, 768, 1920, 0, 1366, 768, true},   // the second display of two side by side
        {0, 0, 1366, 768, 1920, 0, 1366, 768, false},
        {1919, 5, 1368, 768, 1920, 5, 1366, 763, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowCoversDisplay(c.x, c.y, c.w, c.h, c.displayX, c.displayY, c.displayW, c.displayH), c.covers)
            << c.w << " x " << c.h << " at " << c.x << "," << c.y << " on " << c.displayW << " x " << c.displayH
            << " at " << c.displayX << "," << c.displayY;
}

TEST_F(WindowModeSwitch, UnwritableFolderWritesNothing)
{
    std::string missing = dir.file("no/such/folder/tarvek-window.ini");
    vl_tarvek_window_load_from(missing.c_str());
    EXPECT_EQ(vl_tarvek_window_set(window, 0, 1), 0);
    EXPECT_TRUE(ReadWholeFile(missing).empty());
    EXPECT_EQ(vl_tarvek_window_mode, 0);
}

// The event paths of the key ring's poller with a real window.
class WindowEvents : public WindowModeSwitch {
protected:
    void SetUp() override
    {
        WindowModeSwitch::SetUp();
        ClearInputState();
        mainWindow = window;
        // Start windowed, as start-up would with Mode 0.
        ASSERT_EQ(vl_tarvek_window_set(window, 0, 0), 0);
        fullscreenActive = 0;
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        mainWindow = nullptr;
        ClearInputState();
        WindowModeSwitch::TearDown();
    }
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
};

TEST_F(WindowEvents, AltEnterGoesToTheFullscreenKindAndSavesIt)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_RALT;
    Push(e);
    PollInputEvents();
    EXPECT_EQ(fullscreenActive, 1);
    EXPECT_EQ(vl_tarvek_window_mode, 1);
    EXPECT_EQ(ReadWholeFile(path), "[Window]\r\nMode=1\r\nFullscreenMode=1\r\n");
    EXPECT_EQ(keyEventWrite, keyEventFrameStart);  // no entry for the press

    Push(e);  // and back to windowed
    PollInputEvents();
    EXPECT_EQ(fullscreenActive, 0);
    EXPECT_EQ(vl_tarvek_window_mode, 0);
    EXPECT_EQ(ReadWholeFile(path), "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n");
}

TEST_F(WindowEvents, MaximisingWhileWindowedTurnsIntoFullscreen)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    e.window.windowID = SDL_GetWindowID(window);
    Push(e);
    PollInputEvents();
    EXPECT_EQ(fullscreenActive, 1);
    EXPECT_EQ(vl_tarvek_window_mode, 1);
    EXPECT_EQ(ReadWholeFile(path), "[Window]\r\nMode=1\r\nFullscreenMode=1\r\n");

    // Maximising in fullscreen does nothing.
    std::remove(path.c_str());
    Push(e);
    PollInputEvents();
    EXPECT_TRUE(ReadWholeFile(path).empty());
}

TEST_F(WindowEvents, WindowedResizeSnapsTowardSixteenByNine)
{
    SDL_SetWindowSize(window, 1200, 600);
    windowWidth = 1200;
    windowHeight = 600;
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESIZED;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.data1 = 1200;
    e.window.data2 = 600;
    Push(e);
    PollInputEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1133);
    EXPECT_EQ(h, 637);

    // Not in fullscreen.
    fullscreenActive = 1;
    SDL_SetWindowSize(window, 1200, 600);
    Push(e);
    PollInputEvents();
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1200);
}

} // namespace
