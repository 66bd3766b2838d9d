// The Escape menu through the GUI's widget table: opening it, its buttons
// and their shortcut keys, the pages, and the admin commands.
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/input_events.h"
#include "foundation/scancodes.h"
#include "controls/escape_menu.h"
#include "controls/local_input.h"
#include "controls_fixture.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "net/session.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"

namespace {

class EscapeMenuTest : public ControlsTest
{
protected:
    // One frame as the main loop runs it: the GUI's input step (shortcuts
    // and the pointer), then the local input step.
    void Frame(std::initializer_list<int> presses = {}, float x = -10.0f, float y = -10.0f, int left = 0)
    {
        // Keys pressed in the last frame come up in this one.
        for (int k : held)
            Release(k);
        held.clear();
        for (int k : presses) {
            Press(k);
            held.push_back(k);
        }
        guiPointer.x = x;
        guiPointer.y = y;
        guiPointer.left = left;
        guiPointer.mask = left;
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        Step();
    }
    bool Shown(const char* label)
    {
        for (int i = 0; i < GUI_WIDGETS; i++)
            if (guiWidgets[i].state == GUI_PLACED && std::strcmp(guiWidgets[i].label, label) == 0)
                return true;
        return false;
    }
    std::vector<int> held;
    void SetUp() override
    {
        ControlsTest::SetUp();
        held.clear();
        inGame = 1;
        ZDResetGui();
    }
    void TearDown() override
    {
        inGame = 0;
        ZDResetGui();
        ControlsTest::TearDown();
    }
};

int Directory(int index, char* name, int nameSize, int32_t* phone, int32_t* account)
{
    if (index != 4)
        return 0;
    std::snprintf(name, nameSize, "Rex");
    *phone = 5551234;
    *account = 17;
    return 1;
}

} // namespace

TEST_F(EscapeMenuTest, EscapeOpensTheMenuAndEscapeAgainReturnsToTheGame)
{
    Press(SCANCODE_W);
    Frame();
    Frame({SCANCODE_ESCAPE});
    EXPECT_EQ(escapeState, 1);
    EXPECT_EQ(playerMenuOpen, 1);
    EXPECT_EQ(keyDown[SCANCODE_ESCAPE], 0);
    Frame();
    EXPECT_TRUE(Shown("Return to Game"));
    EXPECT_TRUE(Shown("Mute Player"));
    EXPECT_TRUE(Shown("Options"));
    EXPECT_TRUE(Shown("Exit Game"));
    EXPECT_FALSE(Shown("Invite"));   // not hosting a listed game
    EXPECT_FALSE(Shown("Admin"));
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);   // W held, but the menu owns the frame
    Frame({SCANCODE_ESCAPE});
    EXPECT_EQ(escapeState, 0);
    EXPECT_EQ(playerMenuOpen, 0);
    EXPECT_EQ(mouseCaptured, 1);
    Frame();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 1.0f);
}

// W let go in the very frame whose "Return to Game" ends the input step
// is up in the game that follows: the player does not walk on by himself.
TEST_F(EscapeMenuTest, WLetGoInTheFrameThatReturnsToTheGameWalksNoMore)
{
    Press(SCANCODE_W);
    Frame();
    Frame({SCANCODE_ESCAPE});
    Frame();
    ASSERT_TRUE(Shown("Return to Game"));
    Release(SCANCODE_W);
    Frame({SCANCODE_ESCAPE});
    ASSERT_EQ(escapeState, 0);
    EXPECT_EQ(keyDown[SCANCODE_W], 0);
    Frame();
    Frame();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
}

TEST_F(EscapeMenuTest, OtherPagesGoBackWithEscapeAndTheMuteListSkipsBotsAndSelf)
{
    players[0].inUse = 1;
    players[1].inUse = 1;
    players[1].isBot = 1;
    players[7].inUse = 1;
    Frame({SCANCODE_ESCAPE});
    Frame();
    Frame({SCANCODE_M});
    EXPECT_EQ(escapeMenuPage, ESCAPE_PAGE_MUTE);
    ASSERT_EQ(muteCandidateCount, 2);
    EXPECT_EQ(muteCandidates[0], 0);
    EXPECT_EQ(muteCandidates[1], 7);
    Frame();   // the page's widgets are placed once before their shortcuts count
    Frame({SCANCODE_ESCAPE});
    EXPECT_EQ(escapeMenuPage, ESCAPE_PAGE_MAIN);
    EXPECT_EQ(escapeState, 1);   // Back, not Return to Game
}

TEST_F(EscapeMenuTest, ABanSendsOneCommandAndReturnsToTheMainPage)
{
    P().isAdmin = 1;
    escapeMenuHooks.directoryEntry = Directory;
    Frame({SCANCODE_ESCAPE});
    Frame();
    EXPECT_TRUE(Shown("Admin"));
    Frame({SCANCODE_A});
    EXPECT_EQ(escapeMenuPage, ESCAPE_PAGE_ADMIN);
    EXPECT_EQ(adminSelection, -1);
    Frame();
    EXPECT_TRUE(Shown("Rex 555-1234"));
    adminSelection = 4;   // as a click on that entry
    adminBanTime = 3600;
    Frame();
    EXPECT_TRUE(Shown("Ban Rex"));
    EXPECT_TRUE(Shown("Set Rating Rex"));
    EXPECT_EQ(P().commandWrite, 0);
    // A click on "Ban Rex".
    Frame({}, 330.0f, 140.0f, 1);
    Frame({}, 330.0f, 140.0f, 0);
    Frame();
    ASSERT_EQ(P().commandWrite, 1);
    EXPECT_EQ(P().commands[0].kind, COMMAND_BAN);
    EXPECT_EQ(P().commands[0].a, 17);
    EXPECT_EQ(P().commands[0].b, 3600);
    EXPECT_EQ(escapeMenuPage, ESCAPE_PAGE_MAIN);
    escapeMenuHooks = {};
}

TEST_F(EscapeMenuTest, AClickOnTheMuteListTogglesThatPlayer)
{
    players[0].inUse = 1;
    players[5].inUse = 1;
    players[9].inUse = 1;
    Frame({SCANCODE_ESCAPE});
    Frame();
    Frame({SCANCODE_M});
    ASSERT_EQ(escapeMenuPage, ESCAPE_PAGE_MUTE);
    ASSERT_EQ(muteCandidateCount, 3);
    ASSERT_EQ(muteCandidates[2], 9);
    auto click = [&](float x, float y) {
        Frame({}, x, y, 0);
        Frame({}, x, y, 1);
        Frame({}, x, y, 0);
    };
    Frame();
    // Cells of 160 x 48 from (192, 64), four a row: the third is player 9.
    click(192 + 2 * 160 + 80, 64 + 24);
    EXPECT_EQ(playerMuted[9], 1);
    EXPECT_EQ(playerMuted[5], 0);
    click(192 + 2 * 160 + 80, 64 + 24);
    EXPECT_EQ(playerMuted[9], 0) << "a second click unmutes";
    // A click on the list beyond the used cells does nothing.
    click(192 + 3 * 160 + 80, 64 + 24);
    for (int p = 0; p < MUTE_PLAYER_COUNT; p++)
        ASSERT_EQ(playerMuted[p], 0) << p;
}

// Frames as the main loop runs them, from SDL's own event queue: the poll,
// the GUI's input step (shortcut keys), then the local input step.
class PolledFramesTest : public EscapeMenuTest
{
protected:
    void SetUp() override
    {
        EscapeMenuTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        EscapeMenuTest::TearDown();
    }
    // repeat: the keyboard's auto-repeat of a held key.
    static void Push(bool down, SDL_Scancode scancode, SDL_Keycode key, bool repeat = false)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void PolledFrame()
    {
        PollInputEvents();
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        UpdateLocalControls(TEST_PLAYER);
    }
};

TEST_F(PolledFramesTest, AHeldEscapeOpensTheMenuOnceThoughTheKeyboardRepeatsIt)
{
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    ASSERT_EQ(escapeState, 1);
    for (int frame = 0; frame < 6; frame++) {
        Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        PolledFrame();
        EXPECT_EQ(escapeState, 1) << "repeat frame " << frame;
        EXPECT_TRUE(Shown("Return to Game")) << "repeat frame " << frame;
    }
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 1);
    // The next press is "Return to Game" (its shortcut), held or not.
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 0);
    for (int frame = 0; frame < 3; frame++) {
        Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        PolledFrame();
        EXPECT_EQ(escapeState, 0) << "repeat frame " << frame;
    }
}

TEST_F(PolledFramesTest, ATapBetweenTwoFramesActsOnce)
{
    // Escape pressed and released between two frames opens the menu, and
    // its release in the next frame does not open it again.
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 1);
    EXPECT_EQ(keyDown[SCANCODE_ESCAPE], 0);
    PolledFrame();
    PolledFrame();
    EXPECT_EQ(escapeState, 1);
    EXPECT_EQ(keyDown[SCANCODE_ESCAPE], 0);
    // A tap closes it again.
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 0);
    PolledFrame();
    EXPECT_EQ(escapeState, 0);

    // In play, a tap of E takes (one hand action), and a tap of R drops on
    // its release, which shows in the frame after the tap.
    Push(true, SDL_SCANCODE_E, SDLK_e);
    Push(false, SDL_SCANCODE_E, SDLK_e);
    Push(true, SDL_SCANCODE_R, SDLK_r);
    Push(false, SDL_SCANCODE_R, SDLK_r);
    PolledFrame();
    ASSERT_EQ(P().commandWrite, 1);
    EXPECT_EQ(P().commands[0].kind, COMMAND_ACTION);
    EXPECT_EQ(P().commands[0].a, 8);
    PolledFrame();
    ASSERT_EQ(P().commandWrite, 2);
    EXPECT_EQ(P().commands[1].a, 1);
    PolledFrame();
    EXPECT_EQ(P().commandWrite, 2);
}

// At a few frames a second a player taps Escape again before the menu has
// been drawn once: no button of the menu holds the key yet, and the tap
// must still close it (and not open it a second time).
TEST_F(PolledFramesTest, ATapInTheFrameAfterTheMenuOpenedClosesIt)
{
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    ASSERT_EQ(escapeState, 1);
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 0) << "the second tap left the menu open";
    EXPECT_EQ(playerMenuOpen, 0);
    EXPECT_EQ(mouseCaptured, 1);
    for (int frame = 0; frame < 3; frame++) {
        PolledFrame();
        EXPECT_EQ(escapeState, 0) << "frame " << frame;
    }
}

// The reverse: a tap in the frame after "Return to Game" opens the menu
// again, and it stays open (the button that closed it, still holding the
// key from its last frame on screen, does not close it at once).
TEST_F(PolledFramesTest, ATapInTheFrameAfterTheMenuClosedOpensItAndItStaysOpen)
{
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    PolledFrame();
    ASSERT_TRUE(Shown("Return to Game"));
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    ASSERT_EQ(escapeState, 0);
    Push(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Push(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PolledFrame();
    EXPECT_EQ(escapeState, 1);
    for (int frame = 0; frame < 3; frame++) {
        PolledFrame();
        EXPECT_EQ(escapeState, 1) << "frame " << frame;
        EXPECT_TRUE(Shown("Return to Game")) << "frame " << frame;
    }
}

// A page of the menu goes back with Escape even in its first frame, before
// its Back button was drawn, and only back: the menu stays open.
TEST_F(EscapeMenuTest, EscapeInThePagesFirstFrameGoesBackToTheMainPage)
{
    players[0].inUse = 1;
    players[7].inUse = 1;
    Frame({SCANCODE_ESCAPE});
    Frame();
    Frame({SCANCODE_M});
    ASSERT_EQ(escapeMenuPage, ESCAPE_PAGE_MUTE);
    Frame({SCANCODE_ESCAPE});
    EXPECT_EQ(escapeMenuPage, ESCAPE_PAGE_MAIN);
    EXPECT_EQ(escapeState, 1);
    Frame();
    Frame();
    EXPECT_EQ(escapeState, 1) << "the press also closed the menu later";
    EXPECT_TRUE(Shown("Return to Game"));
}
