// A chat line typed into a game that draws a frame or two a second: the key
// events the window system delivers pile up in SDL's queue between two
// frames, and each frame polls them into the key ring and runs the in-game
// input steps (the GUI's input step, the chat line, the controls) as the
// main loop does. Every character typed must reach the line, in order, once,
// wherever the frames fall: also in the frame that opens the line, and with
// the Return that opened it held long enough to repeat.
#include "app/input_events.h"
#include "app/main_loop.h"
#include "app/reset_everything.h"
#include "controls/local_input.h"
#include "draw/font.h"
#include "draw/gui.h"
#include "foundation/input_state.h"
#include "humans/human.h"
#include "rules/player_commands.h"
#include "sim/game_state.h"
#include "sim/player.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int TYPING_PLAYER = 2;
constexpr int TYPING_HUMAN = 5;
constexpr int FRAMES_AFTER = 4;

// One event the window system delivers: a press (1), a release (0) or an
// auto-repeat press (2) of a key, with Shift held or not.
struct QueuedKey {
    int kind;
    SDL_Scancode scancode;
    bool shift;
};

// The events of typing the text on a US keyboard: each character a press and
// a release, "/" and letters and digits as they are, ":" with Shift.
std::vector<QueuedKey> Typed(const char* text)
{
    std::vector<QueuedKey> keys;
    for (const char* p = text; *p; p++) {
        SDL_Scancode sc = SDL_SCANCODE_SPACE;
        bool shift = false;
        if (*p >= 'a' && *p <= 'z')
            sc = (SDL_Scancode)(SDL_SCANCODE_A + (*p - 'a'));
        else if (*p >= '1' && *p <= '9')
            sc = (SDL_Scancode)(SDL_SCANCODE_1 + (*p - '1'));
        else if (*p == '0')
            sc = SDL_SCANCODE_0;
        else if (*p == '/')
            sc = SDL_SCANCODE_SLASH;
        else if (*p == ':') {
            sc = SDL_SCANCODE_SEMICOLON;
            shift = true;
        }
        keys.push_back({1, sc, shift});
        keys.push_back({0, sc, shift});
    }
    return keys;
}

std::vector<QueuedKey> Joined(std::initializer_list<std::vector<QueuedKey>> parts)
{
    std::vector<QueuedKey> all;
    for (const std::vector<QueuedKey>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<QueuedKey> RETURN_TAP = {{1, SDL_SCANCODE_RETURN, false}, {0, SDL_SCANCODE_RETURN, false}};

class TypedLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ResetEverything();
        relativeMouseReader = StillMouse;
        // Every character of the font advances the same: the chat box needs
        // widths only for the pointer, which stays away.
        FontRecord& f = fontRecords[0];
        f.loaded = 1;
        for (float& a : f.advance)
            a = 0.5f;
        guiFont = 0;
        inGame = 1;
        localPlayer = TYPING_PLAYER;
        Player& p = players[TYPING_PLAYER];
        p.inUse = 1;
        p.humanIndex = TYPING_HUMAN;
        p.menuChoice = -1;
        p.lastHeldItem = -1;
        Human& h = humans[TYPING_HUMAN];
        h.inUse = 1;
        h.playerIndex = TYPING_PLAYER;
        h.health = 100;
        h.vehicleIndex = -1;
        speechRange = 1;
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        ResetEverything();
    }

    static uint32_t StillMouse(int* dx, int* dy)
    {
        *dx = 0;
        *dy = 0;
        return 0;
    }

    // The key code of the US layout (SDL's keymap is the video layer's, and
    // the test starts only the events).
    static SDL_Keycode KeyOf(SDL_Scancode sc)
    {
        if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
            return 'a' + (sc - SDL_SCANCODE_A);
        if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
            return '1' + (sc - SDL_SCANCODE_1);
        switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_SLASH: return '/';
        case SDL_SCANCODE_SEMICOLON: return ';';
        case SDL_SCANCODE_SPACE: return ' ';
        case SDL_SCANCODE_RETURN: return SDLK_RETURN;
        default: return SDLK_UNKNOWN;
        }
    }

    static void Queue(const QueuedKey& k)
    {
        SDL_Event e = {};
        e.type = k.kind == 0 ? SDL_KEYUP : SDL_KEYDOWN;
        e.key.state = k.kind == 0 ? SDL_RELEASED : SDL_PRESSED;
        e.key.repeat = k.kind == 2 ? 1 : 0;
        e.key.keysym.scancode = k.scancode;
        e.key.keysym.sym = KeyOf(k.scancode);
        e.key.keysym.mod = k.shift ? KMOD_LSHIFT : KMOD_NONE;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // One in-game frame of the main loop's input: the poll, the GUI's input
    // step (the pointer kept, as in play) and the in-game input steps.
    static void Frame()
    {
        PollInputEvents();
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
        RunGameInputSteps();
    }
};

} // namespace

// The same keystrokes, "Return /admin tc1 Return", cut into frames at
// different places: every character in its own frame, a few to a frame,
// the whole line in the frame that opens it, the Return held over two frames
// with the keyboard's repeats. The line the player queues is the whole
// text, and none of its keys acts in the game ("t" changes the speech range,
// "c" the map, "1" the first hand slot).
TEST_F(TypedLineTest, EveryCharacterTypedBetweenSlowFramesReachesTheLineInOrder)
{
    const char* const text = "/admin tc1";
    const std::vector<QueuedKey> line = Typed(text);
    const std::vector<QueuedKey> all = Joined({RETURN_TAP, line, RETURN_TAP});
    struct Case {
        const char* name;
        std::vector<std::vector<QueuedKey>> frames;  // the events between two frames, in turn
    } cases[] = {
        {"everything in one frame", {all}},
        {"the line opened, typed and sent in one frame, then another frame", {all, {}}},
        {"the line in the frame that opens it, sent in the next",
         {Joined({RETURN_TAP, line}), RETURN_TAP}},
        {"Return held over two frames with repeats, the line typed in the second",
         {{{1, SDL_SCANCODE_RETURN, false}, {2, SDL_SCANCODE_RETURN, false}},
          Joined({{{2, SDL_SCANCODE_RETURN, false}, {2, SDL_SCANCODE_RETURN, false}, {0, SDL_SCANCODE_RETURN, false}},
                  line}),
          RETURN_TAP}},
    };
    std::vector<Case> all_cases(std::begin(cases), std::end(cases));
    // Three events to a frame (about three keys a second at a frame a
    // second), and one event to a frame.
    for (size_t per : {(size_t)3, (size_t)1}) {
        Case c{per == 1 ? "one event a frame" : "three events a frame", {}};
        for (size_t i = 0; i < all.size(); i += per)
            c.frames.emplace_back(all.begin() + (long)i, all.begin() + (long)std::min(all.size(), i + per));
        all_cases.push_back(c);
    }
    for (const Case& c : all_cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Frame();
        for (const std::vector<QueuedKey>& frame : c.frames) {
            for (const QueuedKey& k : frame)
                Queue(k);
            Frame();
        }
        for (int f = 0; f < FRAMES_AFTER; f++)
            Frame();
        const Player& p = players[TYPING_PLAYER];
        ASSERT_EQ(p.commandWrite, 1) << "one command: the line, and no hand slot or action of its keys";
        EXPECT_EQ(p.commands[0].kind, COMMAND_TEXT);
        EXPECT_EQ(std::string(p.commands[0].text), text);
        EXPECT_EQ(chatOpen, 0);
        EXPECT_EQ(speechRange, 1) << "the t of the line changed the speech range";
        EXPECT_EQ(bigMapShown, 0) << "the c of the line showed the map";
        for (SDL_Scancode k : {SDL_SCANCODE_T, SDL_SCANCODE_C, SDL_SCANCODE_1, SDL_SCANCODE_RETURN})
            EXPECT_EQ(keyDown[k], 0) << "key " << (int)k << " left held in the game";
    }
}

// A key held when the line opens and let go while the line takes the keys is
// let go in the game too: W does not walk the player on after the line.
TEST_F(TypedLineTest, AKeyLetGoWhileTheLineTypesIsLetGoInTheGame)
{
    Frame();
    Queue({1, SDL_SCANCODE_W, false});
    Frame();
    ASSERT_EQ(keyDown[SDL_SCANCODE_W], 1);
    for (const QueuedKey& k : Joined({RETURN_TAP, Typed("hi"), {{0, SDL_SCANCODE_W, false}}}))
        Queue(k);
    Frame();
    ASSERT_EQ(chatOpen, 1);
    EXPECT_EQ(keyDown[SDL_SCANCODE_W], 0);
    for (const QueuedKey& k : RETURN_TAP)
        Queue(k);
    Frame();
    Frame();
    EXPECT_EQ(keyDown[SDL_SCANCODE_W], 0);
    EXPECT_EQ(players[TYPING_PLAYER].inputs[PLAYER_INPUT_FORWARD], 0.0f);
    ASSERT_EQ(players[TYPING_PLAYER].commandWrite, 1);
    EXPECT_EQ(std::string(players[TYPING_PLAYER].commands[0].text), "hi");
}
