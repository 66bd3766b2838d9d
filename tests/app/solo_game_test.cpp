// The solo game: the "-solo=" choice of a building (and its map), and the
// game it starts on the sample data, whose one building F5 builds again in
// place from its files without resetting the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_main.h"
#include "foundation/scancodes.h"
#include "app/menu_screens.h"
#include "app/reset_everything.h"
#include "foundation/clock.h"
#include "foundation/input_state.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "net/listen_server.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/solo_rebuild.h"
#include "support/folder_scope.h"
#include "world/block_map.h"
#include "world/building_placement.h"
#include "world/cell_edit.h"
#include "world/generate_world.h"
#include "world/map_folder.h"
#include "world/street_graph.h"
#include "world/world_memory.h"

namespace {

TEST(SoloChoiceTest, AChoiceNamesABuildingAndMaybeItsMap)
{
    const std::string longest(31, 'b');
    const std::string tooLong(32, 'b');
    const std::string mapOf31(31, 'm');
    const std::string longMap = mapOf31 + "/hut";
    const std::string tooLongMap = std::string(32, 'm') + "/hut";
    struct Case
    {
        const char* choice;
        int ok;
        const char* map;
        const char* building;
    } const cases[] = {
        {"house01", 1, "sample", "house01"},
        {"round/bank-2.b_x", 1, "round", "bank-2.b_x"},
        {longest.c_str(), 1, "sample", longest.c_str()},
        {longMap.c_str(), 1, mapOf31.c_str(), "hut"},
        {tooLong.c_str(), 0, "", ""},
        {tooLongMap.c_str(), 0, "", ""},
        {"", 0, "", ""},
        {"/house01", 0, "", ""},
        {"sample/", 0, "", ""},
        {"../house01", 0, "", ""},
        {"sample/../house01", 0, "", ""},
        {"sample/sub/house01", 0, "", ""},
        {".house01", 0, "", ""},
        {"house 01", 0, "", ""},
        {nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        const std::string what = c.choice ? c.choice : "(none)";
        char map[MAP_NAME_SIZE] = "stale";
        char building[SOLO_BUILDING_NAME_SIZE] = "stale";
        EXPECT_EQ(ParseSoloChoice(c.choice, map, building), c.ok) << what;
        EXPECT_STREQ(map, c.map) << what;
        EXPECT_STREQ(building, c.building) << what;
    }
}

TEST(SoloChoiceTest, TheSwitchIsReadFromTheCommandLine)
{
    ResetStartupState();
    char program[] = "velmora";
    char solo[] = "-solo=round/house01";
    char bare[] = "-solo";
    char* argv[] = {program, solo, bare, nullptr};
    ParseCommandLine(3, argv);
    EXPECT_STREQ(soloOption, "round/house01");
    ResetStartupState();
    EXPECT_STREQ(soloOption, "");
    ResetEverything();
}

class SoloGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        ASSERT_EQ(InitWorldMemory(), 1);
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr) << "VELMORA_DATA_DIR names the sample data set";
        ASSERT_TRUE(inData.Enter(data)) << data;
        vl_UseScriptedClock(100000);
    }
    void TearDown() override
    {
        inData.Leave();
        ResetWorldMemory();
        ResetEverything();
    }

    // One due call of the game tick with the player's input, F5 pressed
    // (with Left Shift held or not) on this frame.
    static void PressF5(bool shift)
    {
        keyDown[SCANCODE_LSHIFT] = shift ? 1 : 0;
        keyDown[SCANCODE_F5] = 1;
        keyWasDown[SCANCODE_F5] = 0;
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(1);
        keyDown[SCANCODE_F5] = 0;
        keyDown[SCANCODE_LSHIFT] = 0;
    }

    CwdScope inData;
};

// The corner cell of the solo building: house01's anchor is its corner.
constexpr int CORNER_X = 36;
constexpr int CORNER_Y = 6;
constexpr int CORNER_Z = 36;

TEST_F(SoloGameTest, TheSoloChoiceStartsAGameOfItsBuildingAndF5BuildsItAgainInPlace)
{
    EXPECT_EQ(StartSoloGame("no such/house"), 0);
    EXPECT_EQ(worldReady, 0);

    ASSERT_EQ(StartSoloGame("sample/house01"), 1);
    EXPECT_EQ(gameMode, GAME_MODE_SOLO);
    EXPECT_STREQ(mapName, "sample");
    EXPECT_STREQ(soloBuildingName, "house01");
    EXPECT_EQ(isHost, 1);
    EXPECT_EQ(maxPlayers, 1);
    EXPECT_EQ(hostTakesPlayers, 0);
    ASSERT_EQ(worldReady, 1);
    EXPECT_EQ(streetCount, 0);
    EXPECT_EQ(placedBuildingCount, 1);
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    const int human = players[0].humanIndex;
    ASSERT_GE(human, 0);
    ASSERT_NE(GetCell(0, CORNER_X, CORNER_Y, CORNER_Z), 0u);

    // Broken in the game; F5 builds the building again from its files, and
    // the game goes on: the same game, the same human.
    ClearCell(0, CORNER_X, CORNER_Y, CORNER_Z);
    ASSERT_EQ(GetCell(0, CORNER_X, CORNER_Y, CORNER_Z), 0u);
    const int32_t serial = gameSerial;
    const int32_t tick = gameTick;
    PressF5(false);
    EXPECT_EQ(GetCell(0, CORNER_X, CORNER_Y, CORNER_Z) & 0xE0000000u, 0x40000000u);
    EXPECT_EQ(gameSerial, serial);
    EXPECT_EQ(gameTick, tick + 1);
    EXPECT_EQ(players[0].humanIndex, human);
    EXPECT_EQ(humans[human].inUse, 1);
    EXPECT_STREQ(MapFolder(), "");

    // Shift+F5 starts the game again (on the level kept).
    PressF5(true);
    EXPECT_EQ(gameSerial, serial + 1);
    EXPECT_EQ(gameMode, GAME_MODE_SOLO);
    EXPECT_EQ(worldReady, 1);
    EXPECT_EQ(streetCount, 0);
    EXPECT_NE(GetCell(0, CORNER_X, CORNER_Y, CORNER_Z), 0u);
    EXPECT_GE(players[0].humanIndex, 0);
}

} // namespace
