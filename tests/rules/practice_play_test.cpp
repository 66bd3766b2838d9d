// The practice game played through the local player's own controls: what
// the reset puts in his hands, and the computer on the table used the way
// a player uses it (holster the gun, walk up, look at it, click, type).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "foundation/scancodes.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/input_state.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "reset_fixture.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "rules_fixture.h"
#include "scripted_player.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/world_memory.h"

namespace {

using namespace scripted_player;

// A practice game on the sample city with the program's item types, the
// local player 0 in it and the scripted clock and mouse.
class PracticePlayTest : public ResetTest
{
protected:
    void SetUp() override
    {
        ResetTest::SetUp();
        if (HasFatalFailure())
            return;
        vl_SetupItemTypes();
        vl_SetupVehicleTypes();
        mouse = {};
        savedReader = relativeMouseReader;
        mouseScripted = true;
        relativeMouseReader = ReadScriptedMouse;
        gameMode = GAME_MODE_PRACTICE;
        roundLength = 5000;
        std::snprintf(mapName, sizeof mapName, "sample");
        vl_ResetGame();
        ASSERT_EQ(worldReady, 1);
        localPlayer = 0;
        inGame = 1;
        vl_UseScriptedClock(100000);
        keyEventFrameStart = keyEventWrite;
    }
    void TearDown() override
    {
        if (mouseScripted)
            relativeMouseReader = savedReader;
        ResetTest::TearDown();
    }

    // One frame: this frame's keys and mouse through the local input step,
    // then one game step 16 ms later.
    static void Frame()
    {
        UpdateLocalControls(0);
        keyEventFrameStart = keyEventWrite;
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    static void Frames(int n)
    {
        for (int k = 0; k < n; k++)
            Frame();
    }
    // A key pressed in one frame and released in the next.
    static void Tap(int scancode, int keycode)
    {
        AppendKeyEvent(0, scancode, keycode, 0);
        Frame();
        AppendKeyEvent(1, scancode, keycode, 0);
        Frame();
    }
    static int FirstInSlot(int human, int slot)
    {
        const HumanSlot& s = humans[human].slots[slot];
        return s.count > 0 ? s.items[0] : -1;
    }
    static int TypeInSlot(int human, int slot, int k = 0)
    {
        const HumanSlot& s = humans[human].slots[slot];
        return k < s.count ? items[s.items[k]].type : -1;
    }
    static float ViewDistance(int human, int item)
    {
        const HumanBone& head = humans[human].bones[BONE_HEAD];
        const Vec3 a = head.position;
        const Vec3 b{a.x - 1.5f * head.rotation.m[6], a.y - 1.5f * head.rotation.m[7],
                     a.z - 1.5f * head.rotation.m[8]};
        return ZDPointSegmentDistance(&a, &b, &items[item].position);
    }
    static std::vector<std::string> Transcript(int item)
    {
        std::vector<std::string> lines;
        const Item& it = items[item];
        for (int k = 0; k < COMPUTER_VISIBLE_LINES; k++)
            lines.push_back(it.screenText[(it.topLine + k) & 31]);
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }

    RelativeMouseReader savedReader = nullptr;
    bool mouseScripted = false;
};

} // namespace

// The reset puts the practice kit where it belongs, and it stays there: the
// gun and a magazine in the hands, the spare magazines and grenades worn.
// (The kit used to be made at the world's origin, since a new human's
// position was still zero, and fell out of both hands on the first tick.)
TEST_F(PracticePlayTest, ThePracticeKitStaysInHandsAndWornSlots)
{
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    const int gun = FirstInSlot(h, 0);
    ASSERT_GE(gun, 0);
    const float away = std::sqrt(std::pow(items[gun].position.x - humans[h].bones[BONE_PELVIS].position.x, 2.0f) +
                                 std::pow(items[gun].position.z - humans[h].bones[BONE_PELVIS].position.z, 2.0f));
    EXPECT_LT(away, 1.0f) << "the kit is made at the human";
    Frames(10);
    struct Worn { int slot; int k; int type; } kit[] = {
        {0, 0, ITEM_M16},          {1, 0, ITEM_M16_MAGAZINE}, {3, 0, ITEM_M16_MAGAZINE}, {3, 1, ITEM_M16_MAGAZINE},
        {4, 0, ITEM_M16_MAGAZINE}, {4, 1, ITEM_M16_MAGAZINE}, {5, 0, ITEM_GRENADE},      {5, 1, ITEM_GRENADE},
    };
    for (const Worn& w : kit)
        EXPECT_EQ(TypeInSlot(h, w.slot, w.k), w.type) << "slot " << w.slot << " item " << w.k;
    EXPECT_EQ(FirstInSlot(h, 0), gun);
    EXPECT_EQ(items[gun].holderHuman, h);
}

// The Solo kit is made the same way and stays too.
TEST_F(PracticePlayTest, TheSoloKitStaysInTheHands)
{
    gameMode = GAME_MODE_SOLO;
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    Frames(10);
    EXPECT_EQ(TypeInSlot(h, 0), ITEM_M16);
    EXPECT_EQ(TypeInSlot(h, 1), ITEM_M16_MAGAZINE);
    EXPECT_EQ(TypeInSlot(h, 3, 0), ITEM_M16_MAGAZINE);
    EXPECT_EQ(TypeInSlot(h, 3, 1), ITEM_M16_MAGAZINE);
}

// A player uses the computer on the table where it stands: with the gun
// holstered (key 1) his right hand is free; he walks up, looks at the
// computer and clicks, which takes it into his right hand while it stays
// on the table; what he then types goes to its shell.
TEST_F(PracticePlayTest, ThePlayerTakesTheComputerOnTheTableAndListsItsDrive)
{
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    int computer = -1;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_COMPUTER)
            computer = i;
    ASSERT_GE(computer, 0);
    Frames(30);

    // Key 1 holsters the gun: the right hand is empty after the 15 ticks.
    Tap(SCANCODE_1, '1');
    Frames(20);
    ASSERT_EQ(FirstInSlot(h, 0), -1);
    EXPECT_EQ(TypeInSlot(h, 2), ITEM_M16);

    // Walk up and look at it.
    bool walking = false;
    const Vec3 screen = items[computer].position;
    for (int t = 0; t < 300; t++) {
        SteerTowards(h, screen, 1.2f, &walking);
        Frame();
    }
    if (walking)
        AppendKeyEvent(1, SCANCODE_W, 'w', 0);
    Frames(5);
    ASSERT_LT(ViewDistance(h, computer), 0.25f) << "he looks at the computer";
    const Vec3 onTable = items[computer].position;

    // A click with the empty right hand takes it.
    mouse.buttons = 1;
    Frame();
    mouse.buttons = 0;
    Frames(2);
    ASSERT_EQ(FirstInSlot(h, 0), computer);
    EXPECT_EQ(items[computer].holderHuman, h);
    EXPECT_NEAR(items[computer].position.y, onTable.y, 0.01f) << "it stays on the table";

    // He types "dir" and Return; the shell lists the drive.
    const int keys[4][2] = {{SCANCODE_D, 'd'}, {SCANCODE_I, 'i'}, {SCANCODE_R, 'r'}, {SCANCODE_RETURN, '\r'}};
    for (const auto& k : keys) {
        AppendKeyEvent(0, k[0], k[1], 0);
        AppendKeyEvent(1, k[0], k[1], 0);
    }
    Frames(12);
    const std::vector<std::string> expected = {"STARTING VO-DEV...", "", "C:\\>DIR", "", "Directory of C:\\",
                                               "SNAKE.EXE", "", "C:\\>"};
    EXPECT_EQ(Transcript(computer), expected);
    EXPECT_EQ(FirstInSlot(h, 0), computer) << "typing keeps the computer in hand";
    Frames(120);
    EXPECT_EQ(FirstInSlot(h, 0), computer) << "standing at it keeps it in hand";

    // Another click puts it down again, where it stands.
    mouse.buttons = 1;
    Frame();
    mouse.buttons = 0;
    Frame();
    EXPECT_EQ(FirstInSlot(h, 0), -1);
    EXPECT_EQ(items[computer].holderHuman, -1);
    EXPECT_NEAR(items[computer].position.y, onTable.y, 0.01f);
}

namespace {

// A mouse turn on foot is the turn the body makes: 800 pixels at 512 a
// radian turn the heading by 1.5625 and it stays there, still, once the
// mouse stops (the aim is measured from the heading the body had when the
// input was made, so the turn already made is not taken off twice).
TEST_F(PracticePlayTest, AMouseTurnTurnsTheBodyByItsWholeAngleAndItStaysThere)
{
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    Frames(60);
    const float start = humans[h].turnAngle;
    for (int k = 0; k < 20; k++) {
        mouse.dx = 40;
        Frame();
    }
    Frames(60);
    const float settled = humans[h].turnAngle;
    EXPECT_NEAR(settled - start, 800.0f / 512.0f, 1e-4f);
    for (int k = 0; k < 20; k++) {
        Frame();
        ASSERT_EQ(humans[h].turnAngle, settled) << "frame " << k;
    }
    EXPECT_NEAR(players[0].inputs[PLAYER_INPUT_AIM_YAW], 0.0f, 1e-6f);
    EXPECT_EQ(humans[h].inputTurnAngle, settled);
}

}  // namespace
