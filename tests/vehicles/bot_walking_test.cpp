// Bot walking routes on a small grid city: the street route toward a target
// Intersection, the next step at an Intersection, the walk to a vehicle's
// door; and a spawned bot getting its slot's patrol.
#include <gtest/gtest.h>

#include <cmath>

#include "humans/human.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "traffic_city.h"
#include "vehicles/bots.h"
#include "vehicles/vehicle.h"

namespace {

class BotWalkingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        city.Build();
        players[0].inUse = 1;
        players[0].isBot = 1;
    }
    void TearDown() override { ResetEverything(); }

    void Target(int intersection)
    {
        botMemory[0].walkTarget[0] = intersections[intersection].x;
        botMemory[0].walkTarget[1] = intersections[intersection].z;
    }

    struct Entry {
        int street, direction, side, turn;
    };
    static void ExpectRoute(const std::vector<Entry>& want)
    {
        ASSERT_EQ(players[0].botWaypointCount, (int)want.size());
        EXPECT_EQ(players[0].botWaypoint, 0);
        for (size_t k = 0; k < want.size(); k++) {
            const WalkStep& s = botMemory[0].walkSteps[k];
            EXPECT_EQ(s.street, want[k].street) << "entry " << k;
            EXPECT_EQ(s.direction, want[k].direction) << "entry " << k;
            EXPECT_EQ(s.side, want[k].side) << "entry " << k;
            EXPECT_EQ(s.turn, want[k].turn) << "entry " << k;
        }
    }

    GridCity city;
};

TEST_F(BotWalkingTest, ARouteWalksAlongXThenAlongZToItsTargetWithTheTurnOnTheCorner)
{
    Target(city.g[2][2]);
    BuildWalkingRoute(0, city.alongX[0][0], 0, 0);
    // Along x to the target's column, then a left turn (+1: from slot 0 to
    // slot 1) up it.
    ExpectRoute({{city.alongX[0][0], 0, 0, 0},
                 {city.alongX[1][0], 0, 0, 1},
                 {city.alongZ[2][0], 1, 0, 0},
                 {city.alongZ[2][1], 1, 0, 0}});
    EXPECT_EQ(botMemory[0].walkIntersection, city.g[2][2]);

    // Each point stands on the pavement at the far end of its street: the
    // first, walking +x, beside g[1][0] on the +z side (two lanes of 4 and
    // 2 more), short of the Intersection's middle.
    const Vec3 first = players[0].botWaypoints[0];
    const Vec3 middle = intersections[city.g[1][0]].position;
    EXPECT_FLOAT_EQ(first.z, middle.z + 10.0f);
    EXPECT_LT(first.x, middle.x);
    EXPECT_GT(first.x, middle.x - 20.0f);
    // The third walks +z up the avenue at x of g[2][*]: its pavement is on
    // the side of that street's normal (-x for a street along +z).
    const Vec3 third = players[0].botWaypoints[2];
    EXPECT_FLOAT_EQ(third.x, intersections[city.g[2][1]].position.x - 10.0f);
    EXPECT_LT(third.z, intersections[city.g[2][1]].position.z);
}

TEST_F(BotWalkingTest, ARouteWalkingBackTakesTheOtherSideOfEachStreet)
{
    // From g[2][2] back to g[0][0]: -x along row 2 to the column of the
    // target (x 0), then -z down it.
    Target(city.g[0][0]);
    BuildWalkingRoute(0, city.alongX[1][2], 2, 1);
    ExpectRoute({{city.alongX[1][2], 2, 1, 0},
                 {city.alongX[0][2], 2, 1, 1},
                 {city.alongZ[0][1], 3, 1, 0},
                 {city.alongZ[0][0], 3, 1, 0}});
    EXPECT_EQ(botMemory[0].walkIntersection, city.g[0][0]);
}

TEST_F(BotWalkingTest, ADeadEndStopsTheRouteRatherThanTurningBack)
{
    Target(city.g[0][2]);
    BuildWalkingRoute(0, city.deadEnd, 0, 0);
    // At the dead end the only street is the way back: nothing follows.
    ExpectRoute({{city.deadEnd, 0, 0, 0}});
    EXPECT_EQ(botMemory[0].walkIntersection, city.deadEndPoint);
}

TEST_F(BotWalkingTest, AnUnreachableTargetGivesABoundedChainOfJoinedStreets)
{
    // A lone Intersection with no street: the walker wanders, never on a
    // street that does not start where the last one ended.
    const int lone = AddIntersection(200, 0, 200);
    ASSERT_GE(lone, 0);
    Target(lone);
    BuildWalkingRoute(0, city.alongZ[0][0], 1, 0);
    const int count = players[0].botWaypointCount;
    EXPECT_GT(count, 1);
    EXPECT_LE(count, WALK_ROUTE_BUILD_LIMIT);
    int at = streets[city.alongZ[0][0]].intersectionB;
    for (int k = 1; k < count; k++) {
        const Street& s = streets[botMemory[0].walkSteps[k].street];
        ASSERT_TRUE(s.intersectionA == at || s.intersectionB == at) << "entry " << k;
        // The side says which end it leaves from.
        EXPECT_EQ(botMemory[0].walkSteps[k].side == 0 ? s.intersectionA : s.intersectionB, at) << "entry " << k;
        at = s.intersectionA == at ? s.intersectionB : s.intersectionA;
    }
}

TEST_F(BotWalkingTest, BadArgumentsLeaveTheRouteAlone)
{
    Target(city.g[2][2]);
    players[0].botWaypointCount = 3;
    BuildWalkingRoute(0, streetCount, 0, 0);
    BuildWalkingRoute(0, -1, 0, 0);
    BuildWalkingRoute(0, 0, 0, 2);
    BuildWalkingRoute(1, 0, 0, 0);  // not in use
    BuildWalkingRoute(MAX_PLAYERS, 0, 0, 0);
    ChooseWalkingStep(-1);
    EXPECT_EQ(players[0].botWaypointCount, 3);
    EXPECT_EQ(players[1].botWaypointCount, 0);
}

TEST_F(BotWalkingTest, TheNextStepHeadsForTheReferenceColumnThenTheTarget)
{
    // Walking +x into g[1][0], whose column is that of Intersection 4
    // (g[1][1]): toward a target up the column the walker turns left.
    ASSERT_EQ(city.g[1][1], WALK_STEP_COLUMN);
    Target(city.g[1][2]);
    BuildWalkingRoute(0, city.alongX[0][0], 0, 0);
    players[0].botWaypoint = 0;
    players[0].botWaypointCount = 1;
    ChooseWalkingStep(0);
    ASSERT_EQ(players[0].botWaypointCount, 2);
    const WalkStep& next = botMemory[0].walkSteps[1];
    EXPECT_EQ(next.street, city.alongZ[1][0]);
    EXPECT_EQ(next.direction, 0);
    EXPECT_EQ(next.side, 0);
    // Arrived by slot 2, leaving by slot 1: one less, a turn of +1.
    EXPECT_EQ(botMemory[0].walkSteps[0].turn, 1);
    EXPECT_EQ(botMemory[0].walkIntersection, city.g[1][0]);

    // On the target's row the walker heads along x toward it.
    Target(city.g[2][0]);
    players[0].botWaypoint = 0;
    players[0].botWaypointCount = 1;
    ChooseWalkingStep(0);
    ASSERT_EQ(players[0].botWaypointCount, 2);
    EXPECT_EQ(botMemory[0].walkSteps[1].street, city.alongX[1][0]);
    EXPECT_EQ(botMemory[0].walkSteps[1].direction, 0);
    EXPECT_EQ(botMemory[0].walkSteps[0].turn, 0);
}

TEST_F(BotWalkingTest, AtTheTargetANewOneIsDrawnAndADeadEndGivesNoStep)
{
    Target(city.g[1][0]);
    BuildWalkingRoute(0, city.alongX[0][0], 0, 0);
    ASSERT_EQ(players[0].botWaypointCount, 1);  // already there
    ChooseWalkingStep(0);
    // Some Intersection's cells, and a step out of g[1][0] on a street it has.
    bool known = false;
    for (int i = 0; i < intersectionCount; i++)
        known |= intersections[i].x == botMemory[0].walkTarget[0] && intersections[i].z == botMemory[0].walkTarget[1];
    EXPECT_TRUE(known);
    ASSERT_EQ(players[0].botWaypointCount, 2);
    const Street& s = streets[botMemory[0].walkSteps[1].street];
    EXPECT_TRUE(s.intersectionA == city.g[1][0] || s.intersectionB == city.g[1][0]);
    EXPECT_NE(botMemory[0].walkSteps[1].street, city.alongX[0][0]);

    // Into the dead end toward a target behind the walker: every exit leads
    // back into the same street, so the draws give up and nothing is added.
    Target(city.g[0][0]);
    BuildWalkingRoute(0, city.deadEnd, 0, 0);
    ChooseWalkingStep(0);
    EXPECT_EQ(players[0].botWaypointCount, 1);
}

TEST_F(BotWalkingTest, ABotWalksToItsVehiclesDoorGetsInAndOutAtTheRouteEnd)
{
    vehicles[3].inUse = 1;
    vehicles[3].position = {40, 0, 40};
    vehicles[3].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    humans[0].inUse = 1;
    humans[0].vehicleIndex = -1;
    humans[0].bones[BONE_PELVIS].position = {0, 0, 0};
    players[0].humanIndex = 0;
    botMemory[0].wantedVehicle = 3;

    // Far away: the route is the one point at the door, behind and to the left.
    WalkBotToVehicle(0, 0);
    ASSERT_EQ(players[0].botWaypointCount, 1);
    const Vec3 door = players[0].botWaypoints[0];
    EXPECT_FLOAT_EQ(door.x, 39.0f);
    EXPECT_FLOAT_EQ(door.z, 39.25f);
    EXPECT_EQ(botMemory[0].walkSteps[0].street, -1);
    EXPECT_EQ(players[0].controlFlags & PLAYER_CONTROL_USE, 0);

    // At the door: a route from street 0 is built and (almost always) the
    // use key pressed.
    humans[0].bones[BONE_PELVIS].position = {39.5f, 0, 39.25f};
    int pressed = 0;
    for (int k = 0; k < 64; k++) {
        players[0].controlFlags = 0;
        WalkBotToVehicle(0, 0);
        pressed += (players[0].controlFlags & PLAYER_CONTROL_USE) != 0;
        EXPECT_EQ(botMemory[0].walkSteps[0].street, 0);
    }
    EXPECT_GT(pressed, 32);
    EXPECT_LT(pressed, 64);

    // Seated: at the end of the route and standing still it gets out, and no
    // longer wants the vehicle; while the vehicle moves it stays.
    humans[0].vehicleIndex = 3;
    players[0].botWaypoint = players[0].botWaypointCount - 1;
    vehicles[3].velocity = {0.5f, 0, 0};
    players[0].controlFlags = 0;
    WalkBotToVehicle(0, 0);
    EXPECT_EQ(players[0].controlFlags & PLAYER_CONTROL_USE, 0);
    EXPECT_EQ(botMemory[0].wantedVehicle, -1);
    vehicles[3].velocity = {0.01f, 0, 0};
    WalkBotToVehicle(0, 0);
    EXPECT_NE(players[0].controlFlags & PLAYER_CONTROL_USE, 0);
}

TEST_F(BotWalkingTest, ASpawnedBotPatrolsItsSlotsWaypointsAndAChaserPursues)
{
    const Vec3 home{0, 0, 0};
    const int slot = CreateBotSpawnSlot(1, &home, 0.0f);
    ASSERT_GE(slot, 0);
    botSpawnSlots[slot].waypointCount = 3;
    for (int k = 0; k < 3; k++)
        botSpawnSlots[slot].waypoints[k] = Vec3{(float)k, 0, 2.0f * (float)k};
    players[0].inUse = 0;
    SpawnBot(slot);
    const int p = botSpawnSlots[slot].playerIndex;
    ASSERT_GE(p, 0);
    ASSERT_GE(botSpawnSlots[slot].humanIndex, 0);
    EXPECT_EQ(players[p].botWaypoint, 0);
    ASSERT_EQ(players[p].botWaypointCount, 3);
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(players[p].botWaypoints[k].x, (float)k);
        EXPECT_FLOAT_EQ(players[p].botWaypoints[k].z, 2.0f * (float)k);
    }
    EXPECT_EQ(players[p].botPursues, 1);
    EXPECT_EQ(botMemory[p].wantedVehicle, -1);

    // A guard (kind 0) does not pursue.
    const int guardSlot = CreateBotSpawnSlot(0, &home, 0.0f);
    SpawnBot(guardSlot);
    const int g = botSpawnSlots[guardSlot].playerIndex;
    ASSERT_GE(g, 0);
    EXPECT_EQ(players[g].botPursues, 0);
    EXPECT_EQ(players[g].botWaypointCount, 0);
}

} // namespace
