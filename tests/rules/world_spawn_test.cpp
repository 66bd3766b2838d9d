/*
 * Runs the level spawn, the replay writer and the copy of rule settings against the game's global
 * tables. Each test fills those globals, makes the call and reads the same globals back, and the
 * replay test also reads the written file. `gameMode` and `mapName` are set before
 * `SpawnGameObjects`, because its result depends on them: a world day restores saved players,
 * while the map "test2" moves the level start.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/rule_files.h"
#include "net/replays.h"
#include "player_rules_fixture.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_spawn.h"
#include "rules/inventory_save.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "world/test_track.h"
#include "world/world_memory.h"

TEST_F(PlayerRulesTest, AWorldDayBringsBackPlayersManagersAndDoors)
{
    gameMode = GAME_MODE_WORLD;
    std::snprintf(mapName, MAP_NAME_SIZE, "%s", "elsewhere");
    // Player 2 was saved standing with a cash stack; player 4 was saved in a
    // car whose record matches; player 6 has no saved place.
    Player* a = &players[2];
    a->inUse = 1;
    a->savedValid = 1;
    a->savedPosition = Vec3{300.0f, 30.0f, 400.0f};
    a->savedHeading = 1.25f;
    // -1 means saved on foot, so the spawn uses the saved position and heading.
    a->savedVehicle = -1;
    // Row 1 comes back as slot 1: element 0 is its count, element 1 the item type, and the 4 in
    // element 3 returns as the stack's `cashBills`.
    a->savedInventory[1][0] = 1;
    a->savedInventory[1][1] = ITEM_CASH_STACK;
    a->savedInventory[1][2] = 0;
    a->savedInventory[1][3] = 4;
    Player* b = &players[4];
    b->inUse = 1;
    b->savedValid = 1;
    b->savedPosition = Vec3{310.0f, 30.0f, 400.0f};
    // 17 is matched against `savedIndex` in the saved vehicle records; it is not the index the
    // remade car will have.
    b->savedVehicle = 17;
    b->savedSeat = 2;
    players[6].inUse = 1;
    players[6].humanIndex = -1;   // as the reset leaves every record
    savedVehicleCount = 1;
    savedVehicles[0].savedIndex = 17;
    savedVehicles[0].type = 0;
    savedVehicles[0].rotation = Identity();
    corporations[1].manager = 9;   // record 9 is not in use any more
    // Only events posted from this position on belong to the spawn.
    const int before = gameEventWrite;

    SpawnGameObjects();

    const int h = a->humanIndex;
    ASSERT_NE(h, -1);
    // The expected pelvis is worked out from the spawned rotation, so the position checks do not
    // depend on the heading, which the cosine check covers separately.
    const Vec3 pelvis = PelvisFor(Vec3{300.0f, 30.0f, 400.0f}, humans[h].bones[BONE_PELVIS].rotation);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.x, pelvis.x, 1e-4);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.z, pelvis.z, 1e-4);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].rotation.m[0], std::cos(1.25f), 1e-5);
    EXPECT_EQ(humans[h].yaw, 1.25f);
    EXPECT_EQ(humans[h].vehicleIndex, -1);
    ASSERT_EQ(humans[h].slots[1].count, 1);
    EXPECT_EQ(items[humans[h].slots[1].items[0]].cashBills, 4u);

    // The saved car was made again (the record holds what the creation
    // gave) and its passenger sits in that vehicle.
    ASSERT_NE(b->humanIndex, -1);
    EXPECT_EQ(humans[b->humanIndex].vehicleIndex, savedVehicles[0].newIndex);
    EXPECT_EQ(humans[b->humanIndex].seat, 2);
    EXPECT_EQ(players[6].humanIndex, -1);

    EXPECT_EQ(corporations[1].manager, -1);
    int doors = 0;
    for (int i = before; i < gameEventWrite; i++)
        if (gameEvents[i].type == EVENT_DOORS) {
            // Door events must come in corporation order, 0 first; events of other types may lie
            // between them.
            EXPECT_EQ(gameEvents[i].args[0], doors);
            doors++;
        }
    EXPECT_EQ(doors, CORPORATION_COUNT);
    for (int c = 0; c < CORPORATION_COUNT; c++)
        EXPECT_EQ(corporations[c].doorOpen, 1);
}

TEST_F(PlayerRulesTest, TheTestCourseMovesTheLevelStartToItsFifthStop)
{
    gameMode = GAME_MODE_ROUND;
    std::snprintf(mapName, MAP_NAME_SIZE, "%s", "test2");
    levelStartPoint = Vec3{1, 2, 3};
    SpawnGameObjects();
    // Index 4 is read next, so at least five stops must exist.
    ASSERT_GT(trackCheckpointCount, 4);
    EXPECT_EQ(levelStartPoint.x, trackCheckpoints[4].x + 16.0f);
    EXPECT_EQ(levelStartPoint.y, trackCheckpoints[4].y + 1.0f);
    EXPECT_EQ(levelStartPoint.z, trackCheckpoints[4].z);
    // Holds for a record that is free or has no human: this round spawn gives no body to a player
    // in use.
    for (int p = 0; p < MAX_PLAYERS; p++)
        EXPECT_EQ(players[p].humanIndex == -1 || !players[p].inUse, true);

    std::snprintf(mapName, MAP_NAME_SIZE, "%s", "round");
    levelStartPoint = Vec3{1, 2, 3};
    SpawnGameObjects();
    EXPECT_EQ(levelStartPoint.x, 1.0f);
}

TEST_F(PlayerRulesTest, APendingReplayGoesToTheFirstFreeNumber)
{
    // Numbers 1 to 4 are taken, so the first free one is 5.
    for (int n = 1; n <= 4; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "replay%03d.vlp", n);
        dir.write(name, "old");
    }
    std::vector<uint8_t> recorded(300);
    // The bytes wrap at 256, but as 7 is odd no value repeats within 256 bytes, so shifted data
    // would not compare equal.
    for (size_t i = 0; i < recorded.size(); i++)
        recorded[i] = (uint8_t)(i * 7);
    // The global buffer is about to point into a local vector, so the old pointer and capacity are
    // kept to be put back at the end.
    uint8_t* const savedBuffer = replayBuffer;
    const int32_t savedCapacity = replayCapacity;
    replayBuffer = recorded.data();
    replayCapacity = (int32_t)recorded.size();
    replaySize = 300;
    // Two saves are pending: the first call writes one, the oversized recording uses up the other.
    replayPendingSaves = 2;

    const std::string folder = dir.path() + "/";
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 5);
    EXPECT_EQ(replayPendingSaves, 1);
    std::ifstream in(dir.file("replay005.vlp"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 312u);
    // Three little-endian 32-bit values; the last is the recording's size, 0x2c + 1 * 256 = 300.
    // With these 12 bytes the file is 312 long.
    const uint8_t header[12] = {1, 0, 0, 0, 72, 0, 0, 0, 0x2c, 1, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 12), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, recorded.data(), 300), 0);

    // A recording larger than the buffer is not written, but still consumed.
    replaySize = 301;
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 0);
    EXPECT_EQ(replayPendingSaves, 0);
    // With nothing pending the result is also 0, so 0 alone does not tell whether a save was
    // consumed.
    EXPECT_EQ(WritePendingReplay(folder.c_str()), 0);

    replayBuffer = savedBuffer;
    replayCapacity = savedCapacity;
    replaySize = 0;
}

TEST_F(PlayerRulesTest, TheResetTakesTheRuleFilesValues)
{
    roundConfig.startcash = 2500;
    roundConfig.weekly = 1;
    roundConfig.teamdamage = 40;
    versusConfig.startcash = 900;
    versusConfig.teamdamage = 120;
    versusConfig.currentMap = 3;
    versusConfig.movedelay = 7;
    std::memset(versusConfig.mapNames[3], 'm', sizeof versusConfig.mapNames[3]);   // no terminator
    worldConfig.crimenospawn = 0;   // not read yet: the default stays
    CopyRuleSettingsToReset();
    EXPECT_EQ(resetSettings.roundStartCash, 2500);
    EXPECT_EQ(resetSettings.roundWeekly, 1);
    EXPECT_EQ(resetSettings.roundTeamDamage, 40);
    EXPECT_EQ(resetSettings.versusStartCash, 900);
    EXPECT_EQ(resetSettings.versusTeamDamage, 120);
    EXPECT_EQ(resetSettings.versusMapIndex, 3);
    EXPECT_EQ(resetSettings.versusMoveDelay, 7);
    EXPECT_EQ(resetSettings.worldCrimeNoSpawn, DEFAULT_CRIME_NO_SPAWN);
    // The copy cuts the unterminated name to leave room for a terminator, without which `strlen`
    // would run past the entry.
    EXPECT_EQ(std::strlen(resetSettings.versusMaps[3]), (size_t)VERSUS_MAP_ENTRY_SIZE - 1);
    // A nonzero value counts as read and replaces the default on the next copy.
    worldConfig.crimenospawn = 300;
    CopyRuleSettingsToReset();
    EXPECT_EQ(resetSettings.worldCrimeNoSpawn, 300);
}
