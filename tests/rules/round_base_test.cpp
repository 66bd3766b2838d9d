// A Round game on the sample round map, played from the warm-up on through
// the real game step: the round's set-up puts each team's members in front
// of their corporation's office, where they stand on the ground and stay
// on their feet.
#include <cmath>

#include "foundation/clock.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item_types.h"
#include "reset_fixture.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"

namespace {

constexpr int TEAMS = 3;
// How long the members are watched once they stand at their bases: four
// seconds of game steps, long enough for a body dropped from any height
// onto the ground to have landed and for one knocked over to lie.
constexpr int WATCH_STEPS = 240;
// A body whose pelvis's up axis leans further than this lies ("Hold CTRL
// to stand up").
constexpr float UPRIGHT = 0.7f;

void Step()
{
    vl_AdvanceScriptedClock(STEP_LENGTH_MS);
    RunGameTick(0);
}

}  // namespace

TEST_F(ResetTest, RoundMembersStandAtTheirBasesAfterTheSetUp)
{
    vl_SetupItemTypes();
    vl_SetupVehicleTypes();
    gameMode = GAME_MODE_ROUND;
    roundLength = 5000;
    Choose("round");
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    vl_UseScriptedClock(100000);
    // One ready member for each of the three corporations: the wait is cut
    // and the set-up puts them at their bases on the next steps.
    for (int team = 0; team < TEAMS; team++) {
        Player& p = players[team];
        p.inUse = 1;
        p.isBot = 0;
        p.humanIndex = -1;
        p.accountIndex = -1;
        p.corporation = team;
        p.ready = 1;
    }
    for (int t = 0; t < 10 && players[TEAMS - 1].humanIndex < 0; t++)
        Step();
    ASSERT_EQ(roundState, ROUND_STATE_WAITING);

    Vec3 start[TEAMS];
    for (int team = 0; team < TEAMS; team++) {
        const int h = players[team].humanIndex;
        ASSERT_GE(h, 0) << "team " << team << " has no body";
        const Vec3 at = corporations[team].respawnPoint;
        start[team] = humans[h].bones[BONE_PELVIS].position;
        EXPECT_LE(std::fabs(start[team].x - at.x), 3.0f) << "team " << team;
        EXPECT_LE(std::fabs(start[team].z - at.z), 3.0f) << "team " << team;
        EXPECT_NEAR(start[team].y, at.y - 0.25f, 0.01f) << "team " << team;
    }
    int lowestUp[TEAMS] = {};
    float leastUp[TEAMS] = {1.0f, 1.0f, 1.0f};
    for (int t = 0; t < WATCH_STEPS; t++) {
        Step();
        for (int team = 0; team < TEAMS; team++) {
            const float up = humans[players[team].humanIndex].bones[BONE_PELVIS].rotation.m[4];
            if (up < leastUp[team]) {
                leastUp[team] = up;
                lowestUp[team] = t;
            }
        }
    }
    for (int team = 0; team < TEAMS; team++) {
        const Human& h = humans[players[team].humanIndex];
        EXPECT_GE(leastUp[team], UPRIGHT) << "team " << team << " lay on the ground at step " << lowestUp[team];
        EXPECT_EQ(h.footContact, 1) << "team " << team;
        EXPECT_EQ(h.moveMode, MOVE_SUPPORTED) << "team " << team;
        // On the ground in front of the office, not fallen to another level.
        EXPECT_NEAR(h.bones[BONE_PELVIS].position.y, start[team].y, 1.0f) << "team " << team;
        EXPECT_GT(h.health, 0) << "team " << team;
        // The team's car stands on the same ground at its parking slot.
        const ParkingSlot& slot = corporations[team].parkingSlots[0];
        EXPECT_EQ(slot.inUse, 1) << "team " << team;
        int cars = 0;
        for (const Vehicle& v : vehicles)
            if (v.inUse && std::fabs(v.position.x - slot.position.x) < 4.0f &&
                std::fabs(v.position.z - slot.position.z) < 4.0f && std::fabs(v.position.y - slot.position.y) < 2.0f) {
                cars++;
                EXPECT_GT(v.rotation.m[4], 0.95f) << "team " << team << "'s car stands tilted";
            }
        EXPECT_EQ(cars, 1) << "team " << team << "'s car is not at its parking slot";
    }
}
