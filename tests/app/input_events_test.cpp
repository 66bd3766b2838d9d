// Key ring, wheel, quit and window-size events through SDL_PushEvent.
#include "app/app_main.h"
#include "app/input_events.h"
#include "draw/font.h"
#include "draw/gui.h"
#include "draw/view.h"
#include "foundation/input_state.h"
#include "net/dedicated_server.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class InputEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ClearInputState();
        mainWindow = nullptr;
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        ClearInputState();
    }

    void PushKey(int down, SDL_Scancode scancode, SDL_Keycode key, Uint16 mod)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void PushWheel(int y)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void PushWindow(Uint8 kind, int w, int h)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.windowID = 0;
        e.window.data1 = w;
        e.window.data2 = h;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void PushButton(int down, int button)
    {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = (Uint8)button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Events of this frame, from the shared cursor to the write index.
    int FrameEventCount() const { return (keyEventWrite - keyEventFrameStart + KEY_EVENT_RING) % KEY_EVENT_RING; }
};

TEST_F(InputEventsTest, PressAndReleaseGiveTwoEntries)
{
    PushKey(1, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
    PushKey(0, SDL_SCANCODE_A, SDLK_a, 0);
    PollInputEvents();
    ASSERT_EQ(FrameEventCount(), 2);
    const KeyEvent& down = keyEvents[keyEventFrameStart];
    const KeyEvent& up = keyEvents[(keyEventFrameStart + 1) % KEY_EVENT_RING];
    EXPECT_EQ(down.released, 0);
    EXPECT_EQ(down.scancode, 4);
    EXPECT_EQ(down.keycode, 97);
    EXPECT_EQ(down.modifiers, KMOD_LSHIFT);
    EXPECT_EQ(down.repeat, 0);
    EXPECT_EQ(up.released, 1);
    EXPECT_EQ(up.scancode, 4);
    EXPECT_EQ(up.keycode, 97);

    // The next frame starts where this one ended.
    PollInputEvents();
    EXPECT_EQ(FrameEventCount(), 0);
    EXPECT_EQ(keyEventFrameStart, 2);
}

TEST_F(InputEventsTest, KeyWentDownThisFrameSeesAPressOfThisFrameOnly)
{
    struct Case {
        const char* what;
        std::initializer_list<int> downs;   // 1 press, 0 release, 2 auto-repeat press
        int scancode;
        bool expected;
    };
    const Case cases[] = {
        {"a press", {1}, SDL_SCANCODE_F12, true},
        {"a press and its release", {1, 0}, SDL_SCANCODE_F12, true},
        {"a release only", {0}, SDL_SCANCODE_F12, false},
        {"an auto-repeat", {2}, SDL_SCANCODE_F12, false},
        {"another key", {1}, SDL_SCANCODE_F11, false},
    };
    for (const Case& c : cases) {
        for (int down : c.downs) {
            SDL_Event e = {};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = down == 2 ? 1 : 0;
            e.key.keysym.scancode = (SDL_Scancode)c.scancode;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        PollInputEvents();
        EXPECT_EQ(KeyWentDownThisFrame(SDL_SCANCODE_F12), c.expected) << c.what;
        // Reading leaves the frame's events to the menus and the controls.
        EXPECT_EQ(FrameEventCount(), (int)c.downs.size()) << c.what;
        // The next frame no longer holds it.
        PollInputEvents();
        EXPECT_FALSE(KeyWentDownThisFrame(SDL_SCANCODE_F12)) << c.what;
    }
}

TEST_F(InputEventsTest, AltEnterWritesNoReturnPressButItsRelease)
{
    fullscreenActive = 0;
    PushKey(1, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(1, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(0, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(0, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    PollInputEvents();
    ASSERT_EQ(FrameEventCount(), 3);
    EXPECT_EQ(keyEvents[keyEventFrameStart].scancode, SDL_SCANCODE_LALT);
    EXPECT_EQ(keyEvents[keyEventFrameStart].released, 0);
    EXPECT_EQ(keyEvents[keyEventFrameStart + 1].scancode, SCANCODE_RETURN);
    EXPECT_EQ(keyEvents[keyEventFrameStart + 1].released, 1);
    EXPECT_EQ(keyEvents[keyEventFrameStart + 2].scancode, SDL_SCANCODE_LALT);
    EXPECT_EQ(keyEvents[keyEventFrameStart + 2].released, 1);
    // The mode flips (without a window nothing else happens).
    EXPECT_EQ(fullscreenActive, 1);

    // Return with Shift only is an ordinary key.
    PushKey(1, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LSHIFT);
    PollInputEvents();
    EXPECT_EQ(FrameEventCount(), 1);
    EXPECT_EQ(fullscreenActive, 1);
}

TEST_F(InputEventsTest, RingWrapsOntoTheFramesOwnEntries)
{
    // Exactly 1024 events: the write index comes round to the frame start,
    // so the frame looks empty; one more leaves one event.
    for (int i = 0; i < KEY_EVENT_RING; i++)
        PushKey(i % 2 == 0, SDL_SCANCODE_B, SDLK_b, 0);
    PollInputEvents();
    EXPECT_EQ(keyEventWrite, keyEventFrameStart);
    EXPECT_EQ(FrameEventCount(), 0);

    for (int i = 0; i < KEY_EVENT_RING + 1; i++)
        PushKey(1, SDL_SCANCODE_C, SDLK_c, 0);
    PollInputEvents();
    EXPECT_EQ(FrameEventCount(), 1);
}

TEST_F(InputEventsTest, WheelIsSummedPerFrame)
{
    PushWheel(1);
    PushWheel(1);
    PollInputEvents();
    EXPECT_EQ(mouseWheel, 2);
    PushWheel(-1);
    PollInputEvents();
    EXPECT_EQ(mouseWheel, -1);
    PollInputEvents();
    EXPECT_EQ(mouseWheel, 0);
}

TEST_F(InputEventsTest, QuitSetsWindowClosedForGood)
{
    SDL_Event e = {};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    PollInputEvents();
    EXPECT_EQ(windowClosed, 1);
    PollInputEvents();
    EXPECT_EQ(windowClosed, 1);
}

// During a long load, between two frames: a quit (a closed window, or the
// SIGTERM or SIGINT that SDL turns into one) is seen at once, the key events
// before it left for the next frame; the dedicated server's stop is one too.
TEST_F(InputEventsTest, AQuitIsSeenBetweenFramesWithTheOtherEventsLeftQueued)
{
    EXPECT_EQ(QuitAskedWhileLoading(), 0);
    EXPECT_EQ(windowClosed, 0);
    PushKey(1, SDL_SCANCODE_A, SDLK_a, 0);
    SDL_Event e = {};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(QuitAskedWhileLoading(), 1);
    EXPECT_EQ(windowClosed, 1);
    EXPECT_EQ(SDL_HasEvent(SDL_KEYDOWN), SDL_TRUE);

    windowClosed = 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    dedicatedStopRequested = 1;
    EXPECT_EQ(QuitAskedWhileLoading(), 1);
    dedicatedStopRequested = 0;
}

TEST_F(InputEventsTest, SizeChangeLetterboxesTo16By9)
{
    struct Case {
        int w, h;
        LetterboxRect expected;
    } cases[] = {
        {1920, 1200, {1920, 1080, 0, 60}},
        {1000, 1000, {1000, 563, 0, 218}},
        {1280, 720, {1280, 720, 0, 0}},
        {2000, 900, {1600, 900, 200, 0}},
    };
    for (const Case& c : cases) {
        windowResized = 0;
        PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, c.w, c.h);
        PollInputEvents();
        EXPECT_EQ(windowWidth, c.w);
        EXPECT_EQ(windowHeight, c.h);
        EXPECT_EQ(drawableWidth, c.w);
        EXPECT_EQ(drawableHeight, c.h);
        EXPECT_EQ(windowResized, 1);
        EXPECT_EQ(letterboxRect.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(letterboxRect.height, c.expected.height) << c.w << "x" << c.h;
        EXPECT_EQ(letterboxRect.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(letterboxRect.y, c.expected.y) << c.w << "x" << c.h;
    }
}

// ---- Mouse buttons latched from the frame's events ---------------------------

TEST(MouseButtonLatch, ShowsEveryPressAndReleaseForOneFrameAtLeast)
{
    constexpr uint32_t L = 1, M = 2, R = 4;
    struct Case {
        const char* name;
        uint32_t heldNow, shownBefore, pressed, released;
        uint32_t shown;
    } cases[] = {
        {"nothing happens", 0, 0, 0, 0, 0},
        {"a press that is still held", L, 0, L, 0, L},
        {"held on, no events", L, L, 0, 0, L},
        {"a release", 0, L, 0, L, 0},
        {"pressed and released within the frame", 0, 0, L, L, L},
        {"pressed twice within the frame", 0, 0, L, L, L},
        {"released and pressed again while held", L, L, L, L, 0},
        {"released, pressed and released again", 0, L, L, L, 0},
        // A quick click shown last frame ends this frame.
        {"the frame after a quick click", 0, L, 0, 0, 0},
        {"each button on its own", L | R, R, L | M, M | R, L | M},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyMouseButtonLatch(c.heldNow, c.shownBefore, MouseButtonLatch{c.pressed, c.released}), c.shown)
            << c.name;
}

TEST_F(InputEventsTest, ButtonEventsFillTheFramesLatchOnly)
{
    PushButton(1, SDL_BUTTON_LEFT);
    PushButton(0, SDL_BUTTON_LEFT);
    PushButton(1, SDL_BUTTON_RIGHT);
    PushButton(1, 40);   // beyond a mask: ignored
    PollInputEvents();
    EXPECT_EQ(mouseButtonLatch.pressed, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK);
    EXPECT_EQ(mouseButtonLatch.released, SDL_BUTTON_LMASK);
    EXPECT_EQ(FrameEventCount(), 0);
    PollInputEvents();
    EXPECT_EQ(mouseButtonLatch.pressed, 0u);
    EXPECT_EQ(mouseButtonLatch.released, 0u);
}

// The event poll and the GUI's input step of whole frames, with one menu
// button under the pointer.
class GuiClicksFromEvents : public InputEventsTest {
protected:
    static constexpr int SDL_STATE = -1;   // read SDL's own button state

    void SetUp() override
    {
        InputEventsTest::SetUp();
        ZDResetFonts();
        ZDResetGui();
        fontRecords[0].loaded = 1;
        guiFont = 0;
        // Without a window size the pointer stays where the test puts it.
        savedWidth = windowWidth;
        savedHeight = windowHeight;
        windowWidth = 0;
        windowHeight = 0;
        guiPointer.x = 10;
        guiPointer.y = 10;
    }
    void TearDown() override
    {
        ZDResetGui();
        ZDResetFonts();
        windowWidth = savedWidth;
        windowHeight = savedHeight;
        InputEventsTest::TearDown();
    }

    // One frame: the events (1 press, 0 release of the left button), the
    // poll, the GUI's reading with the buttons held after the events
    // (SDL_STATE: SDL's own, which pushed events leave up), and the button.
    // Returns what the button returned.
    int Frame(std::initializer_list<int> presses, int heldNow)
    {
        for (int down : presses)
            PushButton(down, SDL_BUTTON_LEFT);
        PollInputEvents();
        if (heldNow == SDL_STATE) {
            ZDUpdateGui(GUI_SHORTCUTS);
        } else {
            ZDSetPointerButtons(heldNow ? SDL_BUTTON_LMASK : 0);
            ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        }
        int clicked = vl_DrawMenuButton("A");
        guiLabelCount = 0;
        return clicked;
    }

    int savedWidth = 0;
    int savedHeight = 0;
};

TEST_F(GuiClicksFromEvents, APressAndReleaseWithinOneFrameClickOnce)
{
    EXPECT_EQ(Frame({}, SDL_STATE), 0);   // the button is placed
    EXPECT_EQ(Frame({1, 0}, SDL_STATE), 0);
    EXPECT_EQ(guiPointer.left, 1) << "the quick click is shown pressed for a frame";
    EXPECT_EQ(Frame({}, SDL_STATE), 1) << "and released in the next";
    EXPECT_EQ(Frame({}, SDL_STATE), 0);
    EXPECT_EQ(Frame({}, SDL_STATE), 0);

    // Two clicks inside one frame are one click, as they look at that rate.
    EXPECT_EQ(Frame({1, 0, 1, 0}, SDL_STATE), 0);
    EXPECT_EQ(Frame({}, SDL_STATE), 1);
    EXPECT_EQ(Frame({}, SDL_STATE), 0);
}

TEST_F(GuiClicksFromEvents, AHeldButtonClicksOnceOnItsRelease)
{
    int clicks = 0;
    clicks += Frame({}, 0);
    clicks += Frame({1}, 1);
    for (int i = 0; i < 5; i++)
        clicks += Frame({}, 1);
    EXPECT_EQ(clicks, 0) << "held, not repeated";
    EXPECT_EQ(Frame({0}, 0), 1);
    EXPECT_EQ(Frame({}, 0), 0);

    // Released and pressed again inside one frame: the release clicks, the
    // new press is seen in the next frame and clicks on its own release.
    clicks = Frame({1}, 1) + Frame({}, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Frame({0, 1}, 1), 1);
    EXPECT_EQ(Frame({}, 1), 0);
    EXPECT_EQ(guiPointer.left, 1);
    EXPECT_EQ(Frame({0}, 0), 1);
}

TEST(WindowSnap, TowardSixteenByNine)
{
    int w, h;
    ComputeWindowSnap(1200, 600, &w, &h);
    EXPECT_EQ(w, 1133);
    EXPECT_EQ(h, 637);
    ComputeWindowSnap(1280, 720, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
}

} // namespace
