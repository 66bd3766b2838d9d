#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_scene.h"
#include "foundation/scancodes.h"
#include "controls/local_input.h"
#include "controls/watch_camera.h"
#include "draw/front_end.h"
#include "foundation/clock.h"
#include "foundation/input_state.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "items/item_types.h"
#include "items/telephones.h"
#include "records/mode_settings.h"
#include "net/bit_stream.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/state_records.h"
#include "net/wire_coder.h"
#include "net/world_snapshot.h"
#include "records/data_stream.h"
#include "records/voice.h"
#include "collision/hull_traces.h"
#include "records/bullets.h"
#include "records/debris.h"
#include "records/file_system.h"
#include "records/screen_slot.h"
#include "render/debris_lists.h"
#include "reset_fixture.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/intel.h"
#include "rules/map_choice.h"
#include "rules/player_commands.h"
#include "rules/race_mode.h"
#include "rules_fixture.h"
#include "sim/data_streams.h"
#include "foundation/platform.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"
#include "world/world_memory.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/tire_marks.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_map.h"
#include "world/building_placement.h"
#include "world/generate_world.h"
#include "world/street_graph.h"
#include "world/test_track.h"
#include "world/world_memory.h"

namespace {

int CountVehiclesOfType(int type)
{
    int n = 0;
    for (const Vehicle& v : vehicles)
        if (v.inUse && v.type == type)
            n++;
    return n;
}

} // namespace

TEST_F(ResetTest, TheMapFollowsTheMode)
{
    struct Case { int mode; const char* before; const char* after; int roundMap; } cases[] = {
        {GAME_MODE_PRACTICE, "sample", "sample", 0},
        {GAME_MODE_RACE, "sample", "sample", 0},
        {GAME_MODE_ROUND, "sample", "round", 1},
        {GAME_MODE_ELIMINATOR, "x", "round", 1},
        {GAME_MODE_ESCORT, "x", "round", 1},
        {GAME_MODE_WORLD, "x", "test2", 0},
        {GAME_MODE_TEST_WORLD, "x", "test2", 0},
    };
    for (const Case& c : cases) {
        gameMode = c.mode;
        Choose(c.before);
        ChooseMapForMode();
        EXPECT_STREQ(mapName, c.after) << c.mode;
    }
    // Versus copies its list entry, but never one longer than the map name.
    gameMode = GAME_MODE_VERSUS;
    Choose("sample");
    std::snprintf(resetSettings.versusMaps[1], VERSUS_MAP_ENTRY_SIZE, "versus2");
    std::memset(resetSettings.versusMaps[2], 'v', VERSUS_MAP_ENTRY_SIZE - 1);
    resetSettings.versusMapIndex = 1;
    ChooseMapForMode();
    EXPECT_STREQ(mapName, "versus2");
    resetSettings.versusMapIndex = 2;
    EXPECT_EQ(ChooseVersusMap(), 0);
    EXPECT_STREQ(mapName, "versus2");
    resetSettings.versusMapIndex = 8;
    EXPECT_EQ(ChooseVersusMap(), 0);
}

TEST_F(ResetTest, APracticeResetClearsTheGameAndSpawnsOnTheSampleCity)
{
    vl_SetupVehicleTypes();  // the practice car needs its type
    gameMode = GAME_MODE_PRACTICE;
    roundLength = 5000;
    Choose("sample");
    // Left over from a previous game: a bot, a busy ring, shares, a mission.
    players[7].inUse = 1;
    players[7].isBot = 1;
    players[4].inUse = 1;
    players[4].corporation = 2;
    players[4].shares = 40;
    players[4].commandWrite = 9;
    players[4].shopPurchases = 10;
    corporations[1].missions[3].words[0] = 1;
    humans[10].inUse = 1;
    gameTick = 999;
    // And the World tables of an earlier game: contents, a project, intel.
    fileContents[0].inUse = 0;
    fileContents[5].inUse = 1;
    fileTradeProjects[2].inUse = 1;
    intelDocumentCount = 7;
    // Bullets in flight, debris flying and baked into the resting lists, a
    // chat line (kind 0) and a notice (kind 3) in the feed.
    bulletCount = 3;
    debrisCount = 5;
    settledCasingVertices.vertexCount = 24;
    settledCasingVertices.handedOverCount = 12;
    settledChipVertices.vertexCount = 9;
    casingVertexList.vertexCount = 12;
    chipVertexList.vertexCount = 6;
    // A moving block, a race clock and the step counter of the last game.
    movingHulls[17].inUse = 1;
    raceClock = 4321;
    clientStepCount = 987;
    const int chat = AddFeedMessage(0, "hello", 2, 1) - 1;
    const int notice = AddFeedMessage(3, "Round over", -1, 0) - 1;

    vl_ResetGame();

    EXPECT_EQ(worldReady, 1);
    EXPECT_STREQ(generatedMapName, "sample");
    EXPECT_EQ(gameSerial, 1);
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_EQ(roundTimer, 5000);
    EXPECT_EQ(worldClock, WORLD_START_CLOCK);
    EXPECT_EQ(requestedGameMode, GAME_MODE_PRACTICE);
    EXPECT_EQ(players[7].inUse, 0);  // bots leave at every reset
    EXPECT_EQ(players[4].inUse, 1);
    EXPECT_EQ(players[4].commandWrite, 0);
    EXPECT_EQ(players[4].shopPurchases, 0);  // a new game, a new purchase limit
    EXPECT_EQ(players[4].corporation, 0);  // practice puts everyone in corporation 0
    EXPECT_EQ(corporations[1].missions[3].words[0], 0);
    EXPECT_EQ(stockRecords[2].totalShares, 140);  // counted before the move to 0
    EXPECT_EQ(humans[10].inUse, 0);
    EXPECT_EQ(fileContents[0].inUse, 1);  // record 0 stays reserved
    EXPECT_EQ(fileContents[5].inUse, 0);
    EXPECT_EQ(fileTradeProjects[2].inUse, 0);
    EXPECT_EQ(intelDocumentCount, 0);
    EXPECT_EQ(bulletCount, 0);
    EXPECT_EQ(movingHulls[17].inUse, 0);
    EXPECT_EQ(raceClock, 0);
    EXPECT_EQ(clientStepCount, 0);
    EXPECT_EQ(debrisCount, 0);
    EXPECT_EQ(settledCasingVertices.vertexCount, 0);
    EXPECT_EQ(settledCasingVertices.handedOverCount, 0);
    EXPECT_EQ(settledChipVertices.vertexCount, 0);
    EXPECT_EQ(casingVertexList.vertexCount, 0);
    EXPECT_EQ(chipVertexList.vertexCount, 0);
    EXPECT_EQ(feedMessages[chat].life, FEED_LIFE_LONG) << "a chat line stays";
    EXPECT_EQ(feedMessages[chat].textLength, 5);
    EXPECT_EQ(feedMessages[notice].life, 0);
    EXPECT_EQ(feedMessages[notice].textLength, 0);

    // The two practice players, at their places, in corporations 0 and 1.
    ASSERT_EQ(players[0].inUse, 1);
    ASSERT_EQ(players[1].inUse, 1);
    EXPECT_EQ(players[0].corporation, 0);
    EXPECT_EQ(players[1].corporation, 1);
    EXPECT_STREQ(players[1].name, "test");
    EXPECT_EQ(players[1].appearance[PLAYER_LOOK_UNIFORM_ON], 1);
    EXPECT_EQ(players[1].appearance[PLAYER_LOOK_CLOTHING], 6);
    EXPECT_EQ(players[1].appearance[PLAYER_LOOK_UNIFORM_COLOUR], 2);
    EXPECT_EQ(players[1].appearance[PLAYER_LOOK_GENDER], 1);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_CLOTHING], 1);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_UNIFORM_COLOUR], 1);
    EXPECT_EQ(players[1].routeCount, 1);
    const int h0 = players[0].humanIndex;
    const int h1 = players[1].humanIndex;
    ASSERT_GE(h0, 0);
    ASSERT_GE(h1, 0);
    EXPECT_EQ(humans[h0].playerIndex, 0);
    // Both bodies wear the uniform chosen after they were made.
    EXPECT_EQ(humans[h1].uniform, 1);
    EXPECT_EQ(humans[h1].outfit, 6);
    EXPECT_EQ(humans[h1].outfitColor, 2);
    EXPECT_EQ(humans[h1].gender, 1);
    EXPECT_EQ(humans[h0].outfit, 1);
    EXPECT_EQ(humans[h0].outfitColor, 1);
    // The sample city covers the fixed practice place: the layout stays
    // there, only brought down onto the road under it.
    const Vec3 shift = PracticeShift();
    EXPECT_EQ(shift.x, 0.0f);
    EXPECT_EQ(shift.z, 0.0f);
    EXPECT_FLOAT_EQ(shift.y, -1.0f);  // the road's top at 60, the layout one unit above it
    EXPECT_NEAR(humans[h0].bones[BONE_PELVIS].position.x, 1508.0f, 2.0f);
    EXPECT_NEAR(humans[h0].bones[BONE_PELVIS].position.z, 1480.0f, 2.0f);
    EXPECT_NEAR(humans[h1].bones[BONE_PELVIS].position.x, 1540.0f, 2.0f);
    EXPECT_NEAR(humans[h1].bones[BONE_PELVIS].position.z, 1474.0f, 2.0f);
    for (int c = 0; c < CORPORATION_COUNT; c++)
        EXPECT_EQ(corporations[c].doorOpen, c < 3 ? 1 : 0) << c;
    EXPECT_EQ(aiDriverCount, 128);  // the practice game's traffic
    EXPECT_EQ(CountVehiclesOfType(VEHICLE_TRAIN), 0);  // a city has no train stops
    ASSERT_GE(practiceVehicle, 0);
    EXPECT_EQ(vehicles[practiceVehicle].type, 6);

    // A second reset on the same map keeps the level and counts the serial.
    const int streets = streetCount;
    vl_ResetGame();
    EXPECT_EQ(gameSerial, 2);
    EXPECT_EQ(streetCount, streets);
    EXPECT_EQ(players[0].humanIndex, h0);  // the table was emptied and filled again
}

TEST_F(ResetTest, ThePracticeTableItemsComeSetUp)
{
    vl_SetupVehicleTypes();
    ASSERT_TRUE(StartPracticeOnSample(5000));
    std::vector<int> phones, walkies, stacks;
    int memo = -1, paper = -1;
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (!items[i].inUse)
            continue;
        switch (items[i].type) {
        case ITEM_CELL_PHONE: phones.push_back(i); break;
        case ITEM_WALKIE_TALKIE: walkies.push_back(i); break;
        case ITEM_CASH_STACK: stacks.push_back(i); break;
        case ITEM_MEMO: memo = i; break;
        case ITEM_NEWSPAPER: paper = i; break;
        default: break;
        }
    }
    ASSERT_EQ(phones.size(), 3u);
    const int numbers[] = {1111, 2222, 3333};
    const int states[] = {PHONE_IDLE, PHONE_DIALLING, PHONE_IDLE};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(items[phones[k]].phoneNumber, numbers[k]) << k;
        EXPECT_EQ(items[phones[k]].phoneState, states[k]) << k;
    }
    // The first two walkie-talkies on channel 0, the other three on 1.
    ASSERT_EQ(walkies.size(), 5u);
    const int channels[] = {0, 0, 1, 1, 1};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(items[walkies[k]].channel, channels[k]) << k;
    // Five stacks of the bills 1, 0, 0, 0, 2, 0, 0, 0, 6, 0.
    ASSERT_EQ(stacks.size(), 5u);
    for (int s : stacks) {
        EXPECT_EQ(items[s].cashBills, 0x6002001u);
        EXPECT_EQ(items[s].cashTop, 9);
    }
    ASSERT_NE(memo, -1);
    ASSERT_NE(paper, -1);
    const std::string memoText(reinterpret_cast<const char*>(items[memo].dataArea));
    EXPECT_EQ(memoText.size(), 191u);
    EXPECT_EQ(memoText.substr(0, 25), "TEST TEST TEST\nNEXT LINE\n");
    EXPECT_EQ(memoText.substr(memoText.size() - 15), "More stuffffff!");
    EXPECT_STREQ(reinterpret_cast<const char*>(items[paper].dataArea), serverInfoText);
    EXPECT_NE(serverInfoText[0], '\0');
}

TEST_F(ResetTest, APracticeResetOnTheTestCourseStopsATrainAtEveryStop)
{
    vl_SetupVehicleTypes();
    gameMode = GAME_MODE_PRACTICE;
    roundLength = 5000;
    Choose("test2");
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    ASSERT_GT(trackCheckpointCount, 0);
    EXPECT_EQ(CountVehiclesOfType(VEHICLE_TRAIN), trackCheckpointCount);
    for (int stop = 0; stop < trackCheckpointCount; stop++) {
        int found = 0;
        for (const Vehicle& v : vehicles)
            if (v.inUse && v.type == VEHICLE_TRAIN && v.trainStop == stop)
                found++;
        EXPECT_EQ(found, 1) << stop;
    }
}

TEST_F(ResetTest, PracticePlacesByMap)
{
    struct Case { const char* map; int i; Vec3 at; } cases[] = {
        {"sample", 0, {1508, 62, 1480}},
        {"sample", 1, {1540, 62, 1474}},
        {"test2", 0, {1088, 25.25f, 1072}},
        {"test2", 1, {1120, 25.25f, 1074}},
        {"versus", 0, {1508, 26, 1480}},
        {"data", 1, {1540, 26, 1474}},
    };
    for (const Case& c : cases) {
        Choose(c.map);
        const Vec3 at = PracticePlayerPosition(c.i);
        EXPECT_EQ(at.x, c.at.x) << c.map << c.i;
        EXPECT_EQ(at.y, c.at.y) << c.map << c.i;
        EXPECT_EQ(at.z, c.at.z) << c.map << c.i;
    }
}

TEST_F(ResetTest, AWeeklyRoundRestartsTheWeekAfterTheFifthRound)
{
    gameMode = GAME_MODE_ROUND;
    resetSettings.roundWeekly = 1;
    resetSettings.roundStartCash = 7000;
    resetSettings.roundTeamDamage = 50;
    roundNumber = 5;
    players[2].inUse = 1;
    players[2].shares = 30;
    players[2].corporation = 1;
    stockRecords[1].priceTimesTen = 1500;
    stockRecords[1].price = 150.0f;
    corporations[1].roundValue = 750;  // the last round's result is not the next one's
    players[2].commandWrite = players[2].commandRead = 4;  // nor its commands
    speechRange = 3;                                       // nor its speech range
    vl_ResetGame();
    EXPECT_EQ(speechRange, 1);
    EXPECT_EQ(corporations[1].roundValue, 0);
    EXPECT_EQ(players[2].commandWrite, 0);
    EXPECT_EQ(players[2].commandRead, 0);
    EXPECT_EQ(roundNumber, 1);
    EXPECT_EQ(weeklyRounds, 1);
    EXPECT_EQ(players[2].money, 7000);
    EXPECT_EQ(players[2].shares, 0);
    EXPECT_EQ(stockRecords[1].priceTimesTen, 1000);
    EXPECT_EQ(stockRecords[1].totalShares, 100);
    EXPECT_EQ(roundState, ROUND_STATE_WAITING);
    EXPECT_EQ(roundTimer, ROUND_WARMUP_TICKS);
    EXPECT_EQ(teamDamagePercent, 50);
    EXPECT_STREQ(mapName, "round");
    EXPECT_EQ(players[2].menu, PLAYER_MENU_TEAM_CHOICE);
    EXPECT_EQ(players[2].humanIndex, -1);  // team modes create no human here
}

// The admin reads at each new game what its counter is: the round of the
// week (its day) in weekly rounds, else only the host's game counter, and
// why it jumped when it was set by hand.
TEST_F(ResetTest, EachNewGameTellsTheLogWhatItsRoundCounterIs)
{
    struct Case {
        int weekly;
        int32_t before;
        const char* setBy;   // null: not set by hand
        const char* line;
    } cases[] = {
        {0, 5, "the first player joined an empty server",
         "game: new game (round mode, game counter 6; the counter was set to 5 before this reset: the first player "
         "joined an empty server)"},
        {0, 6, nullptr, "game: new game (round mode, game counter 7)"},
        {1, 2, nullptr, "game: new game (round mode, round 3 of the week, Wednesday)"},
        {1, 5, "an admin's /resetgame r",
         "game: new game (round mode, round 1 of the week, Monday: a new week, money, shares and share prices start "
         "again; the counter was set to 5 before this reset: an admin's /resetgame r)"},
    };
    gameMode = GAME_MODE_ROUND;
    for (const Case& c : cases) {
        resetSettings.roundWeekly = c.weekly;
        roundNumber = c.before;
        if (c.setBy != nullptr)
            NoteRoundCounterSet(c.setBy);
        CapturedLog captured;
        vl_ResetGame();
        const std::string log = captured.Text();
        EXPECT_EQ(CountInLog(log, std::string("] ") + c.line + "\r\n"), 1) << log;
        EXPECT_EQ(CountInLog(log, "game: new game"), 1) << log;
    }
}

// A weekly Round series from its first round: rounds 1 to 5 keep what the
// players earned, the sixth reset starts round 1 of a new week with the
// start cash for every player record (in use or not), no shares, empty
// saved inventories and the first three stocks back at their start; then
// the counting goes on. Without weekly rounds the counter only grows.
TEST_F(ResetTest, AWeeklyRoundSeriesPlaysFiveRoundsAWeek)
{
    gameMode = GAME_MODE_ROUND;
    resetSettings.roundWeekly = 1;
    resetSettings.roundStartCash = 6300;
    roundNumber = 0;
    players[2].inUse = 1;
    players[2].corporation = 1;
    // A round's earnings: money, shares, a saved inventory and stock prices
    // that differ from every start value.
    auto playRound = [](int round) {
        players[2].money = 9100 + 37 * round;
        players[2].shares = 4 + round;
        players[2].savedInventory[3][0] = 40 + round;
        players[170].money = 300 + round;  // a record not in use
        players[170].savedInventory[6][0] = 7;
        for (int i = 0; i < 6; i++) {
            stockRecords[i].priceTimesTen = 1230 + 10 * i + round;
            stockRecords[i].price = 123.0f + (float)i + 0.1f * (float)round;
        }
    };
    for (int round = 1; round <= 5; round++) {
        SCOPED_TRACE(round);
        vl_ResetGame();
        ASSERT_EQ(roundNumber, round);
        if (round > 1) {
            // Nothing of the last round was taken back.
            EXPECT_EQ(players[2].money, 9100 + 37 * (round - 1));
            EXPECT_EQ(players[2].shares, 4 + round - 1);
            EXPECT_EQ(players[2].savedInventory[3][0], 40 + round - 1);
            EXPECT_EQ(players[170].money, 300 + round - 1);
            EXPECT_EQ(stockRecords[1].priceTimesTen, 1240 + round - 1);
            EXPECT_EQ(stockRecords[1].totalShares, 100 + 4 + round - 1);
        }
        playRound(round);
    }
    vl_ResetGame();
    EXPECT_EQ(roundNumber, 1);
    for (int p : {2, 170, 255}) {
        EXPECT_EQ(players[p].money, 6300) << p;
        EXPECT_EQ(players[p].shares, 0) << p;
        for (int r = 0; r < PLAYER_SAVED_INVENTORY_RECORDS; r++)
            EXPECT_EQ(players[p].savedInventory[r][0], 0) << p << " " << r;
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(stockRecords[i].price, 100.0f) << i;
        EXPECT_EQ(stockRecords[i].priceTimesTen, 1000) << i;
        EXPECT_EQ(stockRecords[i].totalShares, 100) << i;
        EXPECT_EQ(stockRecords[i].openingPriceWhole, 100) << i;
    }
    // The other corporations' stocks carry over as in any round.
    for (int i = 3; i < 6; i++) {
        EXPECT_EQ(stockRecords[i].priceTimesTen, 1230 + 10 * i + 5) << i;
        EXPECT_EQ(stockRecords[i].totalShares, 100) << i;
    }
    // The new week counts on and keeps its earnings.
    playRound(1);
    vl_ResetGame();
    EXPECT_EQ(roundNumber, 2);
    EXPECT_EQ(players[2].money, 9100 + 37);
    EXPECT_EQ(players[2].shares, 5);

    // Not weekly: round 6 and on keep everything.
    resetSettings.roundWeekly = 0;
    roundNumber = 5;
    playRound(5);
    vl_ResetGame();
    EXPECT_EQ(weeklyRounds, 0);
    EXPECT_EQ(roundNumber, 6);
    EXPECT_EQ(players[2].money, 9100 + 37 * 5);
    EXPECT_EQ(players[2].shares, 9);
    EXPECT_EQ(stockRecords[1].priceTimesTen, 1245);
}

// A Versus week is five rounds too; its restart gives back the Versus
// start cash, empties the saved inventories and the team scores, and leaves
// shares and stocks alone.
TEST_F(ResetTest, AVersusWeekRestartsMoneyAndScoresButNotStocks)
{
    gameMode = GAME_MODE_VERSUS;
    resetSettings.versusStartCash = 850;
    std::snprintf(resetSettings.versusMaps[0], VERSUS_MAP_ENTRY_SIZE, "round");
    resetSettings.versusMapIndex = 0;
    roundNumber = 4;
    players[3].inUse = 1;
    players[3].corporation = 2;
    auto playRound = [] {
        players[3].money = 2210;
        players[3].shares = 6;
        players[3].savedInventory[5][0] = 12;
        players[3].savedInventory[5][1] = 77;
        versusScores[0] = 31;
        versusScores[1] = 44;
        stockRecords[2].priceTimesTen = 1370;
        stockRecords[2].price = 137.0f;
    };
    playRound();
    vl_ResetGame();
    EXPECT_EQ(roundNumber, 5);
    EXPECT_EQ(players[3].money, 2210);
    EXPECT_EQ(versusScores[1], 44);
    playRound();
    vl_ResetGame();
    EXPECT_EQ(roundNumber, 1);
    EXPECT_EQ(players[3].money, 850);
    EXPECT_EQ(players[200].money, 850);
    EXPECT_EQ(players[3].savedInventory[5][0], 0);
    EXPECT_EQ(players[3].savedInventory[5][1], 77);  // only the first word marks a record
    EXPECT_EQ(versusScores[0], 0);
    EXPECT_EQ(versusScores[1], 0);
    EXPECT_EQ(players[3].shares, 6);
    EXPECT_EQ(stockRecords[2].priceTimesTen, 1370);
    EXPECT_EQ(stockRecords[2].price, 137.0f);
    EXPECT_EQ(stockRecords[2].totalShares, 106);
}

TEST_F(ResetTest, AClientResetKeepsWhatTheServerSent)
{
    // The server's map, round counter, sun and clock stay until it sends new
    // ones; only the serial is taken over.
    isHost = 0;
    gameMode = GAME_MODE_ROUND;
    Choose("sample");
    roundNumber = 4;
    sunAngle = 0.731f;
    sunTilt = 1.217f;
    worldClock = 2519371;
    serverGameSerial = 9;
    vl_ResetGame();
    EXPECT_STREQ(mapName, "sample");
    EXPECT_EQ(roundNumber, 4);
    EXPECT_EQ(sunAngle, 0.731f);
    EXPECT_EQ(sunTilt, 1.217f);
    EXPECT_EQ(worldClock, 2519371);
    EXPECT_EQ(gameSerial, 9);
}

// The game-wide text: the first game of the program, hosted or joined,
// starts with it; a later game keeps the text the last one was given (the
// event player replaces it).
TEST_F(ResetTest, TheFirstGameStartsWithTheGameWideTextAndLaterGamesKeepTheirs)
{
    for (const int host : {1, 0}) {
        SCOPED_TRACE(host);
        isHost = host;
        gameSerial = 0;
        serverGameSerial = host ? 0 : 9;
        gameMode = GAME_MODE_ROUND;
        Choose("sample");
        gameWideText[0] = '\0';
        vl_ResetGame();
        EXPECT_STREQ(gameWideText, "Buy Stuff");
        std::snprintf(gameWideText, sizeof gameWideText, "%s", "Harbour sale at noon");
        serverGameSerial = host ? 0 : 10;
        vl_ResetGame();
        EXPECT_NE(gameSerial, 0);
        EXPECT_STREQ(gameWideText, "Harbour sale at noon");
    }
}

namespace {

std::vector<std::string> progressLines;

} // namespace

TEST_F(ResetTest, TheResetShowsThreeProgressScreensInOrder)
{
    progressLines.clear();
    resetProgressScreen = [](const char* text) { progressLines.push_back(text); };
    gameMode = GAME_MODE_ROUND;
    vl_ResetGame();
    const std::vector<std::string> expected = {"Generating...", "Generating level...", "Generating game..."};
    EXPECT_EQ(progressLines, expected);
}

namespace {

// One frame of a local player's practice game: the key events appended
// since the last frame through the local input step, then one game step
// 16 ms later.
void PlayPracticeFrame()
{
    UpdateLocalControls(0);
    keyEventFrameStart = keyEventWrite;
    vl_AdvanceScriptedClock(STEP_LENGTH_MS);
    RunGameTick(0);
}

float Horizontal(const Vec3& a, const Vec3& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
}

} // namespace

// The practice layout stands on the ground under it, not at the fixed
// place's height (above the sample city's road there the human would fall
// and the computer, which never falls, would hang out of reach). Then W held
// walks the human forward.
TEST_F(ResetTest, ThePracticeHumanStandsOnTheSampleCityAndWalksWithW)
{
    vl_SetupVehicleTypes();
    ASSERT_TRUE(StartPracticeOnSample(5000));
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    int computer = -1, table = -1;
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (items[i].inUse && items[i].type == ITEM_COMPUTER)
            computer = i;
        if (items[i].inUse && items[i].type == ITEM_TABLE)
            table = i;
    }
    ASSERT_GE(computer, 0);
    ASSERT_GE(table, 0);
    const Vec3 start = humans[h].bones[BONE_PELVIS].position;

    vl_UseScriptedClock(100000);
    keyEventFrameStart = keyEventWrite;
    constexpr int SETTLE_TICKS = 30;
    int footedAt = -1;
    for (int t = 0; t < SETTLE_TICKS; t++) {
        PlayPracticeFrame();
        if (footedAt == -1 && humans[h].footContact)
            footedAt = t;
    }
    EXPECT_GE(footedAt, 0);
    EXPECT_LT(footedAt, 5) << "the human falls before he stands";
    const Vec3 settled = humans[h].position;
    EXPECT_NEAR(settled.y, start.y, 0.5f);
    // The table stands on the ground and the computer on its top, both
    // within the reach of the human standing beside them.
    EXPECT_NEAR(items[table].position.y, settled.y - 1.0f, 0.25f);
    EXPECT_NEAR(items[computer].position.y, items[table].position.y + 1.25f, 0.25f);

    // Standing still he barely moves; W held walks him along his facing.
    for (int t = 0; t < SETTLE_TICKS; t++)
        PlayPracticeFrame();
    const Vec3 still = humans[h].position;
    const float drift = Horizontal(settled, still);
    EXPECT_LT(drift, 0.2f);
    const float yaw = humans[h].yaw;
    AppendKeyEvent(0, SCANCODE_W, 'w', 0);
    constexpr int WALK_TICKS = 120;
    for (int t = 0; t < WALK_TICKS; t++)
        PlayPracticeFrame();
    AppendKeyEvent(1, SCANCODE_W, 'w', 0);
    PlayPracticeFrame();
    const Vec3 walkedTo = humans[h].position;
    // Forward on the ground is (sin yaw, 0, -cos yaw).
    const float forward = (walkedTo.x - still.x) * std::sin(yaw) - (walkedTo.z - still.z) * std::cos(yaw);
    EXPECT_GT(forward, 3.0f);
    EXPECT_LT(std::fabs(Horizontal(still, walkedTo) - forward), 0.5f) << "he walked aside";
    EXPECT_EQ(humans[h].footContact, 1);
    EXPECT_EQ(humans[h].vehicleIndex, -1);
}

namespace {

// The game that "/savereplay" asked for is written by the next reset, which
// then tells the admins on their screens where it went (or why not), with
// the new game's first events.
TEST_F(ResetTest, ASavedReplayIsToldToTheAdmins)
{
    TempDir profile;
    const std::string before = profileDir;
    std::snprintf(profileDir, sizeof profileDir, "%s", profile.path().c_str());
    profile.write("replay001.vlp", "kept");
    ASSERT_NE(replayBuffer, nullptr);
    for (int i = 0; i < 64; i++)
        replayBuffer[i] = (uint8_t)(i * 7 + 3);
    replaySize = 64;
    replayPendingSaves = 1;
    ASSERT_TRUE(StartPracticeOnSample(5000));
    std::snprintf(profileDir, sizeof profileDir, "%s", before.c_str());

    EXPECT_EQ(ReadWholeFile(profile.file("replay001.vlp")), "kept");
    EXPECT_EQ(ReadWholeFile(profile.file("replay002.vlp")).size(), (size_t)(12 + 64));
    EXPECT_EQ(replayPendingSaves, 0);
    EXPECT_STREQ(replaySaveNote, "");
    int told = 0;
    for (int e = 0; e < gameEventWrite && e < GAME_EVENT_RING_SIZE; e++) {
        const GameEvent& event = gameEvents[e];
        if (event.type == EVENT_TEXT && event.args[1] == TEXT_CHANNEL_ADMIN &&
            std::string(event.text) == "Replay saved: replay002.vlp")
            told++;
    }
    EXPECT_EQ(told, 1);
}

}  // namespace

// The reset frees what lived with the last game's items and cars: the drives
// of its computers, the screen slots its items were drawn into, the traffic
// slots, the skid marks, the data-stream records, what the host's client
// records and the client's receive side hold of the replication, the engine
// loops, the talkers and the views. However many games a program plays,
// each starts with the tables as the first one did, and a new computer
// always gets a drive. Practice has a computer on the table; a World server's offices have
// computers of their own, whose drives are claimed again for every game; a
// Round server's mission disks have drives.
TEST_F(ResetTest, EveryGameStartsWithTheTablesOfTheFirst)
{
    vl_SetupVehicleTypes();
    vl_SetupItemTypes();
    struct Tables {
        int fileSystems = 0, screenSlots = 0, trafficSpawns = 0, dataStreams = 0;
        int32_t tireMarkWrite = 0, tireMarkRead = 0;
        // The host's record of its one client, the recorder's, the rings.
        int32_t streamWrite = 0, streamAck = 0, relevanceWrite = 0, slotsInUse = 0, sentBits = 0;
        int32_t recorderSlots = 0, snapshotTicks = 0;
        // The client's side, the sound and the views.
        int32_t receiverStreamWrite = 0, receiverSlots = 0, missedTicks = 0;
        int32_t engineSlots = 0, talkers = 0, followed = 0;
        float flash = 0;
        bool operator==(const Tables&) const = default;
    };
    auto tables = [] {
        Tables t;
        for (const FileSystem& f : fileSystems)
            t.fileSystems += f.inUse != 0;
        for (const ScreenSlot& s : screenSlots)
            t.screenSlots += s.inUse != 0;
        for (int32_t spawns : trafficSlots)
            t.trafficSpawns += spawns;
        for (const DataStream& d : dataStreams)
            t.dataStreams += d.inUse != 0;
        t.tireMarkWrite = tireMarkWrite;
        t.tireMarkRead = tireMarkRead;
        const ClientState& c = clientStates[0];
        t.streamWrite = c.streamWrite;
        t.streamAck = c.streamAck;
        t.relevanceWrite = c.relevanceWrite;
        for (const ReplicationSlot& s : c.slots)
            t.slotsInUse += s.inUse != 0;
        for (const ItemAck& a : c.itemAcks)
            t.sentBits += (a.streamSent[0] | a.streamSent[1]) != 0;
        for (const ReplicationSlot& s : clientStates[REPLAY_RECORDER_CLIENT].slots)
            t.recorderSlots += s.inUse != 0;
        for (const WorldSnapshot& w : worldSnapshots)
            t.snapshotTicks += w.tick != 0;
        for (const WorldSnapshot& w : receivedSnapshots)
            t.snapshotTicks += w.tick != 0;
        t.receiverStreamWrite = snapshotReceiver.streamWrite;
        for (const ReplicationSlot& s : snapshotReceiver.slots)
            t.receiverSlots += s.inUse != 0;
        for (int32_t arrived : receivedFlags)
            t.missedTicks += arrived == 0;
        t.engineSlots = engineSlotCount;
        for (const TalkerStream& k : talkerStreams)
            t.talkers += k.active != 0;
        t.followed = followedHuman;
        t.flash = damageFlash;
        return t;
    };
    auto computerDrive = [] {
        for (const Item& it : items)
            if (it.inUse && it.type == ITEM_COMPUTER)
                return it.fileSystem;
        return -2;
    };
    struct Case {
        int32_t mode;
        const char* map;
        bool computerItem;
    } cases[] = {
        {GAME_MODE_PRACTICE, "sample", true},
        {GAME_MODE_WORLD, "test2", false},
        {GAME_MODE_ROUND, "round", false},
    };
    for (const Case& c : cases) {
        gameMode = c.mode;
        roundLength = 5000;
        Choose(c.map);
        // One client is connected to this host all along.
        clientCount = 1;
        clientStates[0].playerIndex = 1;
        clientStates[0].port = 27015;
        vl_ResetGame();
        ASSERT_EQ(worldReady, 1) << c.map;
        if (c.mode == GAME_MODE_WORLD) {
            // The sample city's buildings have no computers: its first one
            // becomes an office of corporation 2 with three, for the games
            // played on the level as it is kept.
            ASSERT_GT(placedBuildingCount, 0);
            placedBuildings[0].kind = BUILDING_OFFICE;
            placedBuildings[0].corporation = 2;
            placedBuildings[0].computerCount = 3;
            vl_ResetGame();
        }
        const int32_t firstSerial = gameSerial;
        const Tables first = tables();
        if (c.mode == GAME_MODE_WORLD) {
            ASSERT_GE(first.fileSystems, 3) << "the office's computers have drives";
            EXPECT_EQ(corporations[2].officeFileSystemCount, 3);
        } else if (c.mode == GAME_MODE_PRACTICE) {
            ASSERT_GE(first.fileSystems, 1) << "the practice computer has a drive";
        }
        if (c.computerItem) {
            ASSERT_GE(computerDrive(), 0);
        }
        EXPECT_EQ(first.trafficSpawns, aiDriverCount) << c.map;
        for (int game = 2; game <= 16; game++) {
            // What the played game leaves: its items drawn into screen slots
            // by the frame step, skid marks laid, and the drive of a disk
            // found on the way.
            for (int k = 0; k < 11; k++) {
                ScreenSlot& slot = screenSlots[(k * 23 + game * 5) % SCREEN_SLOT_COUNT];
                slot.inUse = 1;
                slot.item = k * 3 + game;
                slot.itemType = ITEM_COMPUTER;
            }
            tireMarkWrite = (game * 997) % MAX_TIRE_MARKS;
            tireMarkRead = game * 13;
            fileSystems[MAX_FILE_SYSTEMS - game].inUse = 1;
            // Item blocks and screen lines sent to the client, some of them
            // still queued; what it was shown; its snapshots; the client's
            // own rings; engines and talkers heard; the view on a human.
            gameTick = 3000 + game * 71;
            for (int k = 0; k < 7; k++) {
                const int record = StreamItemBlock((k * 37 + game) % MAX_ITEMS, k, 40);
                ASSERT_GE(record, 0);
                ClientState& client = clientStates[0];
                client.streamQueue[client.streamWrite & STREAM_QUEUE_MASK] = record;
                client.streamWrite += 1;
                SetSentBit(client.itemAcks[(k * 37 + game) % MAX_ITEMS].streamSent, k);
            }
            clientStates[0].streamAck = 2;
            clientStates[0].slots[game].inUse = 1;
            clientStates[0].relevanceWrite = game * 3;
            clientStates[REPLAY_RECORDER_CLIENT].slots[game + 5].inUse = 1;
            worldSnapshots[game].tick = gameTick;
            receivedSnapshots[game * 2].tick = gameTick - 4;
            snapshotReceiver.streamWrite = game + 1;
            snapshotReceiver.slots[game * 3].inUse = 1;
            receivedFlags[game] = 0;
            engineSlotCount = 1 + game % 7;
            talkerStreams[game % TALKER_STREAMS].active = 1;
            followedHuman = game + 2;
            damageFlash = 0.625f;

            vl_ResetGame();
            EXPECT_EQ(gameSerial, firstSerial + game - 1);
            const Tables now = tables();
            EXPECT_EQ(now.fileSystems, first.fileSystems) << c.map << " game " << game;
            EXPECT_EQ(now.screenSlots, first.screenSlots) << c.map << " game " << game;
            EXPECT_EQ(now.trafficSpawns, first.trafficSpawns) << c.map << " game " << game;
            EXPECT_EQ(now.tireMarkWrite, first.tireMarkWrite) << c.map << " game " << game;
            EXPECT_EQ(now.tireMarkRead, first.tireMarkRead) << c.map << " game " << game;
            EXPECT_EQ(now.dataStreams, first.dataStreams) << c.map << " game " << game;
            EXPECT_EQ(now.streamWrite, first.streamWrite) << c.map << " game " << game;
            EXPECT_EQ(now.streamAck, first.streamAck) << c.map << " game " << game;
            EXPECT_EQ(now.relevanceWrite, first.relevanceWrite) << c.map << " game " << game;
            EXPECT_EQ(now.slotsInUse, first.slotsInUse) << c.map << " game " << game;
            EXPECT_EQ(now.sentBits, first.sentBits) << c.map << " game " << game;
            EXPECT_EQ(now.recorderSlots, first.recorderSlots) << c.map << " game " << game;
            EXPECT_EQ(now.snapshotTicks, first.snapshotTicks) << c.map << " game " << game;
            EXPECT_EQ(now.receiverStreamWrite, first.receiverStreamWrite) << c.map << " game " << game;
            EXPECT_EQ(now.receiverSlots, first.receiverSlots) << c.map << " game " << game;
            EXPECT_EQ(now.missedTicks, first.missedTicks) << c.map << " game " << game;
            EXPECT_EQ(now.engineSlots, first.engineSlots) << c.map << " game " << game;
            EXPECT_EQ(now.talkers, first.talkers) << c.map << " game " << game;
            EXPECT_EQ(now.followed, first.followed) << c.map << " game " << game;
            EXPECT_EQ(now.flash, first.flash) << c.map << " game " << game;
            // The client is still the host's: only the game's words went.
            EXPECT_EQ(clientStates[0].playerIndex, 1);
            EXPECT_EQ(clientStates[0].port, 27015);
            if (c.computerItem) {
                EXPECT_GE(computerDrive(), 0) << c.map << " game " << game;
            }
            if (c.mode == GAME_MODE_WORLD) {
                EXPECT_GE(placedBuildings[0].computers[2].fileSystem, 0) << "game " << game;
            }
            if (!(now == first))
                break;  // one game's failure tells it; the next ones repeat it
        }
    }
}

namespace {

int FirstComputer()
{
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_COMPUTER)
            return i;
    return -1;
}

// Hands the message written so far to the reader, as if it had arrived.
void DeliverWritten()
{
    const int32_t size = SentMessageSize();
    std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
    BeginReading(size);
    int32_t type = 0;
    ReadBits(&type, 8);
}

}  // namespace

// A host that was sending a computer's screen lines to a client starts the
// next game with an empty queue to it, so no record number of the ended
// game goes out again; the client that still held the ended game's line at
// a late tick takes the next game's line at the same record number, though
// the next game's ticks start again from 0.
TEST_F(ResetTest, AClientTakesTheNextGamesScreenLineAtARecordTheLastGameUsed)
{
    vl_SetupVehicleTypes();
    vl_SetupItemTypes();
    gameMode = GAME_MODE_PRACTICE;
    roundLength = 5000;
    Choose("sample");
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    const int computer = FirstComputer();
    ASSERT_GE(computer, 0) << "the practice table has a computer";

    // The host, late in the game: a line of the computer sent to its client
    // and queued twice more, the computer shown in a slot.
    clientCount = 1;
    ClientState* client = &clientStates[0];
    client->playerIndex = 3;
    client->address = 0x7F000001u;
    client->port = 27017;
    client->budgetShare = 9000;
    gameTick = 7013;
    std::snprintf(items[computer].screenText[0], ITEM_SCREEN_COLUMNS, "%s", "C:\\> dir old");
    const int line = StreamScreenLine(computer, 0);
    ASSERT_GE(line, 0);
    for (int k = 0; k < 3; k++)
        client->streamQueue[k] = line;
    client->streamWrite = 3;
    client->streamAck = 1;
    SetSentBit(client->itemAcks[computer].streamSent, 0);
    client->slots[5] = ReplicationSlot{1, (uint8_t)SLOT_KIND_ITEM, (int16_t)computer, 77};
    client->relevanceWrite = 12;
    const DataStream lastGamesLine = dataStreams[line];

    vl_ResetGame();
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(client->streamWrite, 0);
    EXPECT_EQ(client->streamAck, 0);
    EXPECT_EQ(SentBit(client->itemAcks[computer].streamSent, 0), 0);
    EXPECT_EQ(client->slots[5].inUse, 0);
    EXPECT_EQ(client->relevanceWrite, 0);
    EXPECT_EQ(client->playerIndex, 3);
    EXPECT_EQ(client->address, 0x7F000001u);
    EXPECT_EQ(client->port, 27017);
    EXPECT_EQ(client->budgetShare, 9000);
    for (const DataStream& d : dataStreams) {
        if (d.inUse) {
            EXPECT_LT(d.sequence, lastGamesLine.sequence) << "a record of the ended game is still in use";
        }
    }

    // The client, which held that line: it follows the host into the next
    // game, whose line at the same record number was made at tick 40.
    dataStreams[line] = lastGamesLine;
    dataStreams[line].applied = 1;
    isHost = 0;
    serverGameSerial = gameSerial + 1;
    vl_ResetGame();
    EXPECT_EQ(gameSerial, serverGameSerial);
    EXPECT_EQ(snapshotReceiver.streamWrite, 0);
    int missed = 0;
    for (int32_t arrived : receivedFlags)
        missed += arrived != 1;
    EXPECT_EQ(missed, 0);

    const DataStream held = dataStreams[line];
    DataStream next = lastGamesLine;
    next.sequence = 40;
    std::memcpy(next.data, "C:\\> dir new", 12);
    next.length = 12;
    dataStreams[line] = next;
    BeginMessage(5);
    WriteDataStream(line);
    DeliverWritten();
    dataStreams[line] = held;
    WireCoder wire = WireReader();
    ASSERT_EQ(ReadDataStream(&wire, line), 1);
    ApplyDataStreams();
    EXPECT_STREQ(items[computer].screenText[0], "C:\\> dir new");
}
