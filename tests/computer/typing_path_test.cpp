// Keys typed at a held computer travel the whole way: the local input step
// queues them as item-key commands, the rules' player step hands them to
// the computer, and the shell runs the command over the following ticks.
#include <cstring>

#include "computer_fixture.h"
#include "foundation/scancodes.h"

#include "controls/local_input.h"
#include "foundation/input_state.h"
#include "humans/human.h"
#include "rules/player_commands.h"
#include "sim/player.h"

namespace {

uint32_t NoMouse(int* dx, int* dy)
{
    *dx = 0;
    *dy = 0;
    return 0;
}

constexpr int PLAYER = 3;
constexpr int HUMAN = 7;

using Lines = std::vector<std::string>;

TEST_F(ComputerTest, KeysTypedAtAHeldComputerRunItsShell)
{
    const int c = MakeComputer();
    FileSystem* fs = &fileSystems[items[c].fileSystem];
    fs->directoryCount = 2;
    std::strcpy(fs->directories[1].name, "DOCS");
    fs->directories[1].parent = 0;
    AddComputerFile(items[c].fileSystem, 0, "MISSION.EXE", 0);

    const RelativeMouseReader savedReader = relativeMouseReader;
    relativeMouseReader = NoMouse;
    localPlayer = PLAYER;
    Player& p = players[PLAYER];
    p.inUse = 1;
    p.humanIndex = HUMAN;
    p.menuChoice = -1;
    p.lastHeldItem = -1;
    Human& h = humans[HUMAN];
    h.inUse = 1;
    h.playerIndex = PLAYER;
    h.health = 100;
    h.vehicleIndex = -1;
    h.slots[0].count = 1;
    h.slots[0].items[0] = c;

    // One frame: D, I, R (as the keyboard gives them, lower case) and Return.
    keyEventFrameStart = keyEventWrite;
    const int keys[4][2] = {{SCANCODE_D, 'd'}, {SCANCODE_I, 'i'}, {SCANCODE_R, 'r'}, {SCANCODE_RETURN, '\r'}};
    for (const auto& k : keys) {
        AppendKeyEvent(0, k[0], k[1], 0);
        AppendKeyEvent(1, k[0], k[1], 0);
    }
    UpdateLocalControls(PLAYER);
    keyEventFrameStart = keyEventWrite;
    // None of it reached the player's own controls (R would reload).
    EXPECT_EQ(p.controlFlags & PLAYER_CONTROL_RELOAD, 0);
    EXPECT_EQ(p.commandWrite, 4);

    UpdatePlayerRules(PLAYER);
    EXPECT_EQ(p.commandRead, 4);
    const Lines head = {"STARTING VO-DEV...", "", "C:\\>DIR", "", "Directory of C:\\"};
    EXPECT_EQ(Transcript(c), head);
    Ticks(c, 4);
    Lines expected = head;
    expected.push_back("DOCS       <DIR>");
    EXPECT_EQ(Transcript(c), expected);
    Ticks(c, 4);
    expected.push_back("MISSION.EXE");
    EXPECT_EQ(Transcript(c), expected);
    relativeMouseReader = savedReader;
}

} // namespace
