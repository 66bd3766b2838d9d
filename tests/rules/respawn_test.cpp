/*
 * Checks how a player without a body gets one, what cashing out pays, and how stored input reaches
 * the body. Each test writes the global tables directly, runs RespawnPlayer, CashOutPlayer or
 * UpdatePlayers, and reads the tables back. A humanIndex of -1 marks a player with no body; a
 * successful respawn replaces it with the index through which the body is then checked. Expected
 * positions are worked out here, from the office heading or by replaying the random draws.
 */
#include <cmath>

#include "foundation/game_random.h"
#include "player_rules_fixture.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/player_step.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/generate_world.h"

TEST_F(PlayerRulesTest, RespawnBesideTheOffice)
{
    // At heading 0 the cosine of the turned angle is about 0, so a wrong sign on a cosine term
    // would go unnoticed; the other two headings expose it.
    struct Case
    {
        float heading;
    } cases[] = {{0.0f}, {1.0f}, {-2.5f}};
    int p = 0;
    for (const Case& c : cases) {
        corporations[2].baseHeading = c.heading;
        corporations[2].respawnPoint = Vec3{500.0f, 40.0f, 700.0f};
        players[p].inUse = 1;
        players[p].humanIndex = -1;
        players[p].corporation = 2;
        players[p].menu = 1;
        const int before = gameEventWrite;
        RespawnPlayer(p);
        const int h = players[p].humanIndex;
        ASSERT_NE(h, -1);
        // The body faces a quarter turn past the office heading and stands 18 units along that
        // facing, 4 to the side and 0.5 below the respawn point. Heading 0 gives (504, 39.5, 718)
        // from (500, 40, 700).
        const double a = (double)c.heading + 3.14159265358979 / 2.0;
        const Vec3 at{(float)(500.0 + 18.0 * std::cos(a) + 4.0 * std::sin(a)), 39.5f,
                      (float)(700.0 + 18.0 * std::sin(a) - 4.0 * std::cos(a))};
        // The pelvis is derived from the body's own rotation, so a wrong rotation could pass the
        // position checks; the rotation is therefore compared separately.
        const Vec3 pelvis = PelvisFor(at, humans[h].bones[BONE_PELVIS].rotation);
        EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.x, pelvis.x, 1e-3);
        EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.y, pelvis.y, 1e-3);
        EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.z, pelvis.z, 1e-3);
        // Row 0 of the rotation is (cos a, 0, sin a).
        EXPECT_NEAR(humans[h].bones[BONE_PELVIS].rotation.m[0], std::cos(a), 1e-5);
        EXPECT_NEAR(humans[h].bones[BONE_PELVIS].rotation.m[2], std::sin(a), 1e-5);
        EXPECT_NEAR(humans[h].yaw, a, 1e-6);
        EXPECT_EQ(players[p].menu, 0);
        ASSERT_EQ(gameEventWrite, before + 2);
        EXPECT_EQ(gameEvents[before].type, EVENT_PLAYER_INFO);
        EXPECT_EQ(gameEvents[before + 1].type, EVENT_PLAYER_STATE);
        // The next heading takes a fresh player slot, since this one now has a body.
        p++;
    }
}

TEST_F(PlayerRulesTest, RespawnWithoutCorporationDrawsXThenZInTheSpawnArea)
{
    spawnArea.origin = Vec3{1000.0f, 20.0f, 2000.0f};
    spawnArea.size = Vec3{16.0f, 4.0f, 16.0f};
    players[5].inUse = 1;
    players[5].humanIndex = -1;
    players[5].corporation = CORPORATION_BOTS;
    vl_srand(2024);
    RespawnPlayer(5);
    // Seeding again replays the numbers the respawn drew, so its first two draws must be x and
    // then z.
    vl_srand(2024);
    const int rx = vl_rand() & 255;
    const int rz = vl_rand() & 255;
    const int h = players[5].humanIndex;
    ASSERT_NE(h, -1);
    // The largest draw, 255, adds 255 * 14 / 512, about 6.97, so the point stays in the lower half
    // of the 16-unit area on both axes. The height is the area's origin, without the office's 0.5
    // drop.
    const Vec3 at{1000.0f + (float)rx * 14.0f / 512.0f, 20.0f, 2000.0f + (float)rz * 14.0f / 512.0f};
    const Vec3 pelvis = PelvisFor(at, humans[h].bones[BONE_PELVIS].rotation);
    EXPECT_FLOAT_EQ(humans[h].bones[BONE_PELVIS].position.x, pelvis.x);
    EXPECT_FLOAT_EQ(humans[h].bones[BONE_PELVIS].position.y, pelvis.y);
    EXPECT_FLOAT_EQ(humans[h].bones[BONE_PELVIS].position.z, pelvis.z);
    EXPECT_FLOAT_EQ(humans[h].yaw, -3.14159265f / 2.0f);
}

TEST_F(PlayerRulesTest, ACriminalCannotRespawn)
{
    players[1].inUse = 1;
    players[1].humanIndex = -1;
    players[1].menu = 1;
    players[1].crimePoints = DEFAULT_CRIME_NO_SPAWN;
    RespawnPlayer(1);
    EXPECT_EQ(players[1].humanIndex, -1);
    // A refused respawn leaves the menu open, while a successful one closes it.
    EXPECT_EQ(players[1].menu, 1);
    // The limit itself already refuses; one point less is enough to spawn.
    players[1].crimePoints = DEFAULT_CRIME_NO_SPAWN - 1;
    RespawnPlayer(1);
    EXPECT_NE(players[1].humanIndex, -1);
}

TEST_F(PlayerRulesTest, CashOutPaysForSoundCarsOnly)
{
    const int h = MakePlayerHuman(0);
    players[0].money = 100;
    players[0].corporation = CORPORATION_NONE;
    vehicles[1].inUse = 1;
    vehicles[1].health = 10;
    vehicles[1].type = 6;
    vehicles[2].inUse = 1;
    vehicles[2].health = 0;
    vehicles[2].type = 6;
    int k = GiveItem(h, ITEM_KEY, 3);
    items[k].keyVehicle = 1;
    k = GiveItem(h, ITEM_KEY, 3);
    items[k].keyVehicle = 2;
    k = GiveItem(h, ITEM_KEY, 4);
    // This key's index matches neither car set up above and must add nothing, just like the key to
    // the wreck with health 0.
    items[k].keyVehicle = 9999;
    CashOutPlayer(0);
    EXPECT_EQ(players[0].money, 100 + GetBuiltInVehicleType(6)->price);
}

TEST_F(PlayerRulesTest, VersusPlayersCannotWalkDuringTheMoveDelay)
{
    const int h = MakePlayerHuman(0);
    gameMode = GAME_MODE_VERSUS;
    resetSettings.versusMoveDelay = 5;
    players[0].controlMode = 1;
    for (int k = 0; k < 6; k++)
        players[0].inputs[k] = 0.5f + (float)k;
    // The delay of 5 seconds lasts 300 ticks at 60 a second: tick 299 still holds axes 1 and 3 at
    // zero, while axis 0 and the look input pass through.
    roundElapsed = 299;
    UpdatePlayers();
    EXPECT_EQ(humans[h].controlAxes[1], 0.0f);
    EXPECT_EQ(humans[h].controlAxes[3], 0.0f);
    EXPECT_EQ(humans[h].controlAxes[0], 0.5f);
    EXPECT_EQ(humans[h].lookYawInput, 4.5f);
    roundElapsed = 300;
    UpdatePlayers();
    EXPECT_EQ(humans[h].controlAxes[1], 1.5f);
    EXPECT_EQ(humans[h].controlAxes[3], 3.5f);
    roundElapsed = 0;
}

// Each input word reaches its field of the human: on foot all of them with
// the mouse swing, seated the first eight; no word lands in another's field.
TEST_F(PlayerRulesTest, TheInputWordsReachTheHumansFields)
{
    const int h = MakePlayerHuman(0);
    gameMode = GAME_MODE_WORLD;
    for (int k = 0; k < PLAYER_INPUT_COUNT; k++)
        players[0].inputs[k] = 0.5f + (float)k;
    players[0].aimInputs[PLAYER_AIM_SWING_X] = 20.0f;
    players[0].aimInputs[PLAYER_AIM_SWING_Y] = 21.0f;
    players[0].controlMode = 1;
    UpdatePlayers();
    const Human& u = humans[h];
    EXPECT_EQ(u.controlAxes[0], 0.5f);
    EXPECT_EQ(u.controlAxes[3], 3.5f);
    EXPECT_EQ(u.lookYawInput, 4.5f);
    EXPECT_EQ(u.lookPitchInput, 5.5f);
    EXPECT_EQ(u.aimOffsetYaw, 6.5f);
    EXPECT_EQ(u.aimOffsetPitch, 7.5f);
    EXPECT_EQ(u.inputTurnAngle, 8.5f);
    EXPECT_EQ(u.mouseSway[0], 20.0f);
    EXPECT_EQ(u.mouseSway[1], 21.0f);

    humans[h].vehicleIndex = 3;
    // No input word equals -1, so the mark survives only if the seated update leaves the turn
    // angle alone; word 8 would have made it 18.5.
    humans[h].inputTurnAngle = -1.0f;
    players[0].controlMode = 2;
    // The new values differ from the first pass, so a field left stale would show: axis 1 must go
    // from 1.5 to 11.5.
    for (int k = 0; k < PLAYER_INPUT_COUNT; k++)
        players[0].inputs[k] = 10.5f + (float)k;
    UpdatePlayers();
    EXPECT_EQ(u.controlAxes[1], 11.5f);
    EXPECT_EQ(u.lookYawInput, 14.5f);
    EXPECT_EQ(u.aimOffsetPitch, 17.5f);
    EXPECT_EQ(u.inputTurnAngle, -1.0f);   // the heading is the seat's
    humans[h].vehicleIndex = -1;
}
