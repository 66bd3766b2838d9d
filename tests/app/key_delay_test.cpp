// How many frames a key takes from SDL's event queue to its effect: the
// events of one slow frame (a tap, a held key with the keyboard's repeats,
// its release) are queued in SDL as the window system delivers them, and
// each frame polls them into the key ring and runs the local input step, as
// the main loop does. At two or three frames a second every frame counts.
#include "app/input_events.h"
#include "app/reset_everything.h"
#include "controls/key_commands.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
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

constexpr int DELAY_PLAYER = 3;
constexpr int DELAY_HUMAN = 7;
constexpr int NEVER = -1;
constexpr int FRAMES_WATCHED = 12;

uint32_t StillMouse(int* dx, int* dy)
{
    *dx = 0;
    *dy = 0;
    return 0;
}

// One event the window system delivers: a press (1), a release (0) or an
// auto-repeat press (2) of a key.
struct QueuedKey {
    int kind;
    SDL_Scancode scancode;
};

class KeyDelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ResetEverything();
        relativeMouseReader = StillMouse;
        inGame = 1;
        localPlayer = DELAY_PLAYER;
        Player& p = players[DELAY_PLAYER];
        p.inUse = 1;
        p.humanIndex = DELAY_HUMAN;
        p.menuChoice = -1;
        p.lastHeldItem = -1;
        Human& h = humans[DELAY_HUMAN];
        h.inUse = 1;
        h.playerIndex = DELAY_PLAYER;
        h.health = 100;
        h.vehicleIndex = -1;
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        ResetEverything();
    }

    static void Queue(const QueuedKey& k)
    {
        SDL_Event e = {};
        e.type = k.kind == 0 ? SDL_KEYUP : SDL_KEYDOWN;
        e.key.state = k.kind == 0 ? SDL_RELEASED : SDL_PRESSED;
        e.key.repeat = k.kind == 2 ? 1 : 0;
        e.key.keysym.scancode = k.scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(k.scancode);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // One frame of the main loop's input: the poll and the local input step.
    static void Frame()
    {
        PollInputEvents();
        UpdateLocalControls(localPlayer);
    }
};

std::vector<QueuedKey> Repeats(SDL_Scancode key, int count)
{
    return std::vector<QueuedKey>((size_t)count, QueuedKey{2, key});
}

std::vector<QueuedKey> Joined(std::initializer_list<std::vector<QueuedKey>> parts)
{
    std::vector<QueuedKey> all;
    for (const std::vector<QueuedKey>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// The frame (1 = the first after the events arrived) in which each effect
// shows. 25 repeats a second over a frame of a few seconds, as a loaded
// machine has at two or three steps a second, are 50 to 75 repeats.
TEST_F(KeyDelayTest, EveryKeyChangeOfASlowFrameActsInTheFramesRightAfterIt)
{
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> heldBefore;   // held since an earlier frame
        std::vector<QueuedKey> events;          // all between two frames
        int commandsWanted;                     // hand commands to count
        int commandsFrame;                      // frame in which the last of them is queued
        SDL_Scancode upKey;                     // a key whose keyDown must end 0
        int upFrame;                            // frame in which it is up
    } cases[] = {
        {"a tap of 1 (acts on release)", {}, {{1, SDL_SCANCODE_1}, {0, SDL_SCANCODE_1}}, 1, 2, SDL_SCANCODE_1, 2},
        {"a tap of R (acts on release)", {}, {{1, SDL_SCANCODE_R}, {0, SDL_SCANCODE_R}}, 1, 2, SDL_SCANCODE_R, 2},
        {"a tap of E (acts on press)", {}, {{1, SDL_SCANCODE_E}, {0, SDL_SCANCODE_E}}, 1, 1, SDL_SCANCODE_E, 2},
        {"W held, 75 repeats, let go", {SDL_SCANCODE_W},
         Joined({Repeats(SDL_SCANCODE_W, 75), {{0, SDL_SCANCODE_W}}}), 0, 1, SDL_SCANCODE_W, 1},
        {"W held, 50 repeats, a tap of E", {SDL_SCANCODE_W},
         Joined({Repeats(SDL_SCANCODE_W, 50), {{1, SDL_SCANCODE_E}, {0, SDL_SCANCODE_E}}}), 1, 1, SDL_SCANCODE_E, 2},
        {"W held, 40 repeats, a tap of 1, let go of W", {SDL_SCANCODE_W},
         Joined({Repeats(SDL_SCANCODE_W, 40), {{1, SDL_SCANCODE_1}, {0, SDL_SCANCODE_1}, {0, SDL_SCANCODE_W}}}), 1, 2,
         SDL_SCANCODE_W, 1},
        {"two taps of 1 in one frame", {},
         {{1, SDL_SCANCODE_1}, {0, SDL_SCANCODE_1}, {1, SDL_SCANCODE_1}, {0, SDL_SCANCODE_1}}, 2, 4, SDL_SCANCODE_1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (SDL_Scancode k : c.heldBefore)
            Queue({1, k});
        Frame();
        const int before = PendingCommandCount(DELAY_PLAYER);
        for (const QueuedKey& k : c.events)
            Queue(k);
        int commandsFrame = NEVER, upFrame = NEVER;
        for (int frame = 1; frame <= FRAMES_WATCHED; frame++) {
            Frame();
            if (commandsFrame == NEVER && c.commandsWanted > 0 &&
                PendingCommandCount(DELAY_PLAYER) - before >= c.commandsWanted)
                commandsFrame = frame;
            if (upFrame == NEVER && keyDown[c.upKey] == 0)
                upFrame = frame;
        }
        EXPECT_EQ(PendingCommandCount(DELAY_PLAYER) - before, c.commandsWanted) << "commands queued in all";
        if (c.commandsWanted > 0) {
            EXPECT_EQ(commandsFrame, c.commandsFrame) << "frame of the last command";
        }
        EXPECT_EQ(upFrame, c.upFrame) << "frame in which the key is up";
        if (c.upKey == SDL_SCANCODE_W) {
            EXPECT_EQ(players[DELAY_PLAYER].inputs[PLAYER_INPUT_FORWARD], 0.0f) << "he walks on";
        }
    }
}

// A key pressed while a modifier is held acts with the modifier, though the
// modifier was let go in the same slow frame (Shift held, F5 tapped, Shift
// let go, all between two frames): the modifier's release waits a frame.
// Released before the press, or a key that is no modifier, goes up at once.
TEST_F(KeyDelayTest, AModifierLetGoInTheFrameOfAPressIsHeldForThatPress)
{
    struct Case {
        const char* name;
        SDL_Scancode heldBefore;
        std::vector<QueuedKey> events;
        SDL_Scancode pressed;         // down in frame 1, with its press edge
        bool heldWithPress;           // whether heldBefore is still down in frame 1
        int heldUpFrame;              // frame in which heldBefore is up
    } cases[] = {
        {"left Shift held, F5 tapped, Shift let go", SDL_SCANCODE_LSHIFT,
         {{1, SDL_SCANCODE_F5}, {0, SDL_SCANCODE_F5}, {0, SDL_SCANCODE_LSHIFT}}, SDL_SCANCODE_F5, true, 2},
        {"right Ctrl held, E pressed, Ctrl let go", SDL_SCANCODE_RCTRL,
         {{1, SDL_SCANCODE_E}, {0, SDL_SCANCODE_RCTRL}}, SDL_SCANCODE_E, true, 2},
        {"left Shift let go before F5 went down", SDL_SCANCODE_LSHIFT,
         {{0, SDL_SCANCODE_LSHIFT}, {1, SDL_SCANCODE_F5}, {0, SDL_SCANCODE_F5}}, SDL_SCANCODE_F5, false, 1},
        {"W let go in the frame E went down", SDL_SCANCODE_W, {{1, SDL_SCANCODE_E}, {0, SDL_SCANCODE_W}},
         SDL_SCANCODE_E, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Queue({1, c.heldBefore});
        Frame();
        ASSERT_EQ(keyDown[c.heldBefore], 1);
        for (const QueuedKey& k : c.events)
            Queue(k);
        Frame();
        EXPECT_EQ(keyDown[c.pressed], 1) << "the press is not seen";
        EXPECT_EQ(keyWasDown[c.pressed], 0) << "no press edge";
        EXPECT_EQ(keyDown[c.heldBefore], c.heldWithPress ? 1 : 0);
        int upFrame = keyDown[c.heldBefore] == 0 ? 1 : NEVER;
        for (int frame = 2; frame <= FRAMES_WATCHED && upFrame == NEVER; frame++) {
            Frame();
            if (keyDown[c.heldBefore] == 0)
                upFrame = frame;
        }
        EXPECT_EQ(upFrame, c.heldUpFrame);
    }
}
