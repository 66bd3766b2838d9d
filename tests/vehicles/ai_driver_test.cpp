// The computer driver on a small grid city: speeds, lights, queues, cars
// ahead, crossing an Intersection and the stuck counter.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/game_state.h"
#include "traffic_city.h"
#include "vehicles/ai_driver.h"
#include "vehicles/traffic.h"
#include "vehicles/traffic_boxes.h"
#include "vehicles/vehicle.h"

namespace {

class AIDriverTest : public ::testing::Test {
protected:
    GridCity city;

    void SetUp() override
    {
        ResetEverything();
        city.Build();
    }
    void TearDown() override { ResetEverything(); }

    // Spawns a car on the street's first positive lane and gives it a route
    // to the goal; then stands it `gap` units before the stop line (the
    // distance from 4 units ahead of it to its lane's end), facing along.
    int CarBeforeStopLine(int street, int goal, int goalSide, float gap)
    {
        const int i = SpawnTrafficCar(0, 0, street, 0, 0, 0.0f);
        EXPECT_NE(i, -1);
        PlanDriverRoute(i, street, 0, goal, goalSide);
        AIDriver* d = &aiDrivers[i];
        const StreetLane& l = streets[street].lanes[d->lane];
        const Vec3& dir = streets[street].direction;
        const float back = gap + 4.0f;
        d->position = Vec3{l.end.x - dir.x * back, l.end.y, l.end.z - dir.z * back};
        d->heading = std::atan2(dir.z, dir.x);
        return i;
    }

    static void Step(int i)
    {
        UpdateTrafficCarBoxes();
        StepAIDriver(i);
    }
};

TEST_F(AIDriverTest, CruiseSpeedSpreadsByDriverIndex)
{
    for (int k = 0; k < 8; k++) {
        const int i = SpawnTrafficCar(0, 0, k, 0, 0, 0.0f);
        ASSERT_EQ(i, k);
    }
    for (int k = 0; k < 8; k++) {
        Step(k);
        EXPECT_FLOAT_EQ(aiDrivers[k].targetSpeed, 16.0f / 60.0f + (float)k / 120.0f) << k;
        EXPECT_EQ(aiDrivers[k].street, k);
    }
}

TEST_F(AIDriverTest, LightsStopCarsBeforeTheLineAndBotsIgnoreThem)
{
    struct Case {
        const char* what;
        int light;
        float gap;
        bool bot;
        float speed;
    };
    const float cruise = 16.0f / 60.0f;
    const Case cases[] = {
        {"green far", LIGHT_GO, 40.0f, false, cruise},
        {"red far: the stop speed is above cruise", LIGHT_STOP, 40.0f, false, cruise},
        {"red at 20", LIGHT_STOP, 20.0f, false, 16.0f / 120.0f},
        {"amber at 20", LIGHT_CHANGING, 20.0f, false, 16.0f / 120.0f},
        {"red at 10", LIGHT_STOP, 10.0f, false, 6.0f / 120.0f},
        {"red inside 6", LIGHT_STOP, 5.5f, false, 0.0f},
        {"green inside 6", LIGHT_GO, 5.5f, false, cruise},
        {"bot at red", LIGHT_STOP, 10.0f, true, cruise},
    };
    const int junction = city.g[1][0];
    for (const Case& c : cases) {
        aiDriverCount = 0;
        const int i = CarBeforeStopLine(city.alongX[0][0], city.alongX[1][0], 0, c.gap);
        aiDrivers[i].botDriven = c.bot ? 1 : 0;
        intersections[junction].lights[SIDE_NEG_X] = c.light;
        intersections[junction].turnLights[SIDE_NEG_X] = LIGHT_STOP;
        Step(i);
        EXPECT_NEAR(aiDrivers[i].targetSpeed, c.speed, 1e-6f) << c.what;
        EXPECT_EQ(aiDrivers[i].street, city.alongX[0][0]) << c.what;
    }
}

TEST_F(AIDriverTest, ACarTurningLeftObeysTheTurnLight)
{
    // Into g[1][1] from slot 2, out by slot 3 (alongZ[1][0] driven towards its end 0).
    const int junction = city.g[1][1];
    struct Case {
        int light, turnLight;
        float speed;
    };
    const Case cases[] = {
        {LIGHT_GO, LIGHT_STOP, 16.0f / 120.0f},
        {LIGHT_STOP, LIGHT_GO, 16.0f / 60.0f},
    };
    for (const Case& c : cases) {
        aiDriverCount = 0;
        const int i = CarBeforeStopLine(city.alongX[0][1], city.alongZ[1][0], 1, 20.0f);
        ASSERT_EQ(aiDrivers[i].route[1].turn, -1);
        intersections[junction].lights[SIDE_NEG_X] = c.light;
        intersections[junction].turnLights[SIDE_NEG_X] = c.turnLight;
        Step(i);
        EXPECT_NEAR(aiDrivers[i].targetSpeed, c.speed, 1e-6f);
        // The next lane is one of the two innermost of the side driven: side 1
        // of a 2 + 2 street is lanes 0..1, innermost 1, next to it 0.
        EXPECT_GE(aiDrivers[i].nextLane, 0);
        EXPECT_LE(aiDrivers[i].nextLane, 1);
    }
}

TEST_F(AIDriverTest, CarsAheadInTheLaneLimitTheSpeed)
{
    // Driver 0 on lane 2 of street 0 at along 10; driver 1 ahead in the same lane.
    streets[0].driverCount = 2;
    streets[0].drivers[0] = 0;
    streets[0].drivers[1] = 1;
    aiDriverCount = 2;
    aiDrivers[0].lane = 2;
    struct Case {
        const char* what;
        uint32_t callerMask;
        uint32_t otherMask;
        float front, back, speed;
        int against;
        float limit;
    };
    const Case cases[] = {
        {"2 units ahead at rest", 1u << 2, 1u << 2, 16.0f, 12.0f, 0.0f, 0, 0.0f},
        {"14 units ahead at 0.1", 1u << 2, 1u << 2, 28.0f, 24.0f, 0.1f, 0, 0.2f},
        {"1 unit ahead: never negative", 1u << 2, 1u << 2, 15.0f, 11.0f, 0.0f, 0, 0.0f},
        {"behind", 1u << 2, 1u << 2, 8.0f, 4.0f, 0.0f, 0, DRIVER_NO_LIMIT},
        {"other lane", 1u << 2, 1u << 3, 16.0f, 12.0f, 0.0f, 0, DRIVER_NO_LIMIT},
        {"caller's lane not asked", 1u << 3, 1u << 2, 16.0f, 12.0f, 0.0f, 0, DRIVER_NO_LIMIT},
        {"against: 2 units ahead at rest", 1u << 2, 1u << 2, 4.0f, 8.0f, 0.0f, 1, 0.0f},
        {"against: 14 ahead at 0.1", 1u << 2, 1u << 2, -8.0f, -4.0f, 0.1f, 1, 0.2f},
        {"against: behind", 1u << 2, 1u << 2, 16.0f, 20.0f, 0.0f, 1, DRIVER_NO_LIMIT},
    };
    for (const Case& c : cases) {
        aiDrivers[1].laneMask = c.otherMask;
        aiDrivers[1].frontAlong = c.front;
        aiDrivers[1].backAlong = c.back;
        aiDrivers[1].velocity = Vec3{0, 0, c.speed};
        EXPECT_NEAR(ObstacleSpeedLimit(0, 0, c.callerMask, 10.0f, c.against), c.limit, 1e-6f) << c.what;
    }
    // A lane index the street does not have sees nothing; nor does an empty street.
    aiDrivers[1].laneMask = ~0u;
    aiDrivers[1].frontAlong = 16.0f;
    aiDrivers[1].backAlong = 12.0f;
    aiDrivers[0].lane = streets[0].laneCount;
    EXPECT_EQ(ObstacleSpeedLimit(0, 0, ~0u, 10.0f, 0), DRIVER_NO_LIMIT);
    aiDrivers[0].lane = 2;
    EXPECT_EQ(ObstacleSpeedLimit(0, 1, ~0u, 10.0f, 0), DRIVER_NO_LIMIT);
    EXPECT_EQ(ObstacleSpeedLimit(0, -1, ~0u, 10.0f, 0), DRIVER_NO_LIMIT);
}

TEST_F(AIDriverTest, AFollowingCarBrakesBehindAStandingOneAndABotKeepsMoving)
{
    const int s = city.alongX[0][0];
    const int front = SpawnTrafficCar(0, 0, s, 0, 0, 0.5f);
    const int back = SpawnTrafficCar(0, 0, s, 0, 0, 0.5f);
    // The second car 6 units behind the first: its front 2 units from the
    // first's back.
    aiDrivers[back].position.x -= 6.0f;
    intersections[city.g[1][0]].lights[SIDE_NEG_X] = LIGHT_GO;
    Step(back);
    EXPECT_NEAR(aiDrivers[back].targetSpeed, 0.0f, 1e-5f);
    aiDrivers[back].botDriven = 1;
    Step(back);
    EXPECT_NEAR(aiDrivers[back].targetSpeed, 0.2f, 1e-6f);
    (void)front;
}

TEST_F(AIDriverTest, AStandingCarCountsStuckTicksThenRunsTheBackingCycle)
{
    const int i = SpawnTrafficCar(0, 0, city.alongX[0][0], 0, 0, 0.0f);
    intersections[city.g[1][0]].lights[SIDE_NEG_X] = LIGHT_GO;
    AIDriver* d = &aiDrivers[i];
    // First step: the wanted speed left by spawning is 0, so nothing counts.
    Step(i);
    EXPECT_EQ(d->stuckTicks, 0);
    for (int k = 1; k <= 179; k++)
        Step(i);
    EXPECT_EQ(d->stuckTicks, 179);
    // Moving again before 180 resets the count.
    d->velocity = Vec3{0.02f, 0, 0};
    Step(i);
    EXPECT_EQ(d->stuckTicks, 0);
    d->velocity = Vec3{0, 0, 0};
    for (int k = 0; k < 180; k++)
        Step(i);
    EXPECT_EQ(d->stuckTicks, 180);
    // From 180 on it counts whatever happens, and starts over after 319.
    d->velocity = Vec3{0.2f, 0, 0};
    for (int k = 180; k < 319; k++)
        Step(i);
    EXPECT_EQ(d->stuckTicks, 319);
    Step(i);
    EXPECT_EQ(d->stuckTicks, 0);
}

// On a street a running lane change advances its blend by an eighth of the
// speed, at most 1/120 a tick, and takes the new lane once the blend passes
// 1; the steering closes on the heading error, held within a quarter of pi,
// by at most a sixteenth of a radian a tick.
TEST_F(AIDriverTest, ALaneChangeBlendsByTheSpeedAndTheSteeringClosesOnItsClampedError)
{
    const int s = city.alongX[0][1];
    const int i = SpawnTrafficCar(0, 0, s, 0, 0, 0.0f);
    ASSERT_NE(i, -1);
    PlanDriverRoute(i, s, 0, city.alongX[1][1], 0);
    AIDriver* d = &aiDrivers[i];
    const StreetLane& first = streets[s].lanes[2];
    const Vec3& dir = streets[s].direction;
    auto standOnLane = [&](float heading) {
        d->position = Vec3{first.start.x + 2 * dir.x, first.start.y, first.start.z + 2 * dir.z};
        d->heading = heading;
    };
    struct Blend
    {
        float blend, speed;
        float blendAfter;
        int laneAfter;
    };
    const Blend blends[] = {
        {0.3f, 0.05f, 0.3f + 0.05f * 0.125f, 2},   // an eighth of the speed
        {0.3f, 0.2f, 0.3f + 1.0f / 120.0f, 2},     // at most 1/120
        {0.99f, 0.05f, 0.99f + 0.05f * 0.125f, 2}, // not past 1 yet
        {0.995f, 0.2f, 0.0f, 3},                    // past 1: on the new lane
    };
    for (const Blend& b : blends) {
        standOnLane(0.0f);
        d->lane = 2;
        d->targetLane = 3;
        d->laneBlend = b.blend;
        d->velocity = Vec3{b.speed * dir.x, 0.0f, b.speed * dir.z};
        Step(i);
        EXPECT_EQ(d->street, s);
        EXPECT_NEAR(d->laneBlend, b.blendAfter, 1e-6f) << b.blend << " " << b.speed;
        EXPECT_EQ(d->lane, b.laneAfter) << b.blend << " " << b.speed;
        EXPECT_EQ(d->targetLane, 3);
    }
    // Standing on the lane line turned 1.2 rad off it: the error is held at
    // a quarter of pi, and the steering moves a sixteenth at a time.
    const float along = std::atan2(dir.z, dir.x);
    struct Steer
    {
        float before, after;
    };
    const Steer steers[] = {{0.0f, -1.0f / 16.0f}, {-0.75f, -0.78539816f}, {0.5f, 0.5f - 1.0f / 16.0f}};
    for (const Steer& k : steers) {
        standOnLane(along + 1.2f);
        d->lane = d->targetLane = 2;
        d->laneBlend = 0;
        d->velocity = Vec3{0, 0, 0};
        d->steer = k.before;
        Step(i);
        EXPECT_NEAR(d->steer, k.after, 1e-6f) << k.before;
    }
}

TEST_F(AIDriverTest, ACarCrossesTheIntersectionOntoItsNextLane)
{
    const int s = city.alongX[0][0];
    const int next = city.alongZ[1][0];  // a left turn (+1) into slot 1 at g[1][0]
    const int i = CarBeforeStopLine(s, next, 0, 0.5f);
    intersections[city.g[1][0]].lights[SIDE_NEG_X] = LIGHT_GO;
    AIDriver* d = &aiDrivers[i];
    ASSERT_EQ(d->route[1].turn, 1);
    Step(i);
    EXPECT_EQ(d->street, -1);
    EXPECT_EQ(d->crossing, city.g[1][0]);
    // A turn keeps to one of the two outer lanes next to the outermost: side
    // 0 of a 2 + 2 street, lane 3 - r - 1 of 0..3 with r 0 or 1, within 2..3.
    EXPECT_GE(d->nextLane, 2);
    EXPECT_LE(d->nextLane, 3);
    // While crossing a turning car goes between 4/60 and 8/60.
    Step(i);
    EXPECT_GE(d->targetSpeed, 4.0f / 60.0f - 1e-6f);
    EXPECT_LE(d->targetSpeed, 8.0f / 60.0f + 1e-6f);
    EXPECT_EQ(d->street, -1);
    // Steering while crossing never moves by more than 0.25 per tick.
    const float before = d->steer;
    Step(i);
    EXPECT_LE(std::fabs(d->steer - before), 0.25f + 1e-6f);
    // Within 5 units of the next lane's start the car is on its next street.
    const StreetLane& l = streets[next].lanes[d->nextLane];
    d->position = Vec3{l.start.x, l.start.y, l.start.z - 4.5f};
    d->heading = 3.14159265f / 2.0f;
    const int lane = d->nextLane;
    Step(i);
    EXPECT_EQ(d->street, next);
    EXPECT_EQ(d->crossing, -1);
    EXPECT_EQ(d->routePosition, 1);
    EXPECT_EQ(d->lane, lane);
    EXPECT_EQ(d->targetLane, lane);
}

// Crossing, the wanted speed is the base speed times 2 (0.5 - w), w the
// steering change of the tick: 8/60 for a turn; straight on 16/60, or 0.4
// for a bot at the wheel except in Escort games.
TEST_F(AIDriverTest, TheCrossingSpeedByTurnDriverAndMode)
{
    struct Case
    {
        int goal;      // alongX[1][0] straight on, alongZ[1][0] a turn
        int bot;
        int32_t mode;
        float base;
    };
    const Case cases[] = {
        {city.alongX[1][0], 0, GAME_MODE_WORLD, 16.0f / 60.0f},
        {city.alongX[1][0], 1, GAME_MODE_WORLD, 0.4f},
        {city.alongX[1][0], 1, GAME_MODE_ESCORT, 16.0f / 60.0f},
        {city.alongZ[1][0], 1, GAME_MODE_WORLD, 8.0f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.goal << " " << c.bot << " " << c.mode);
        ResetEverything();
        city.Build();
        gameMode = c.mode;
        const int i = CarBeforeStopLine(city.alongX[0][0], c.goal, 0, 0.5f);
        intersections[city.g[1][0]].lights[SIDE_NEG_X] = LIGHT_GO;
        AIDriver* d = &aiDrivers[i];
        d->botDriven = c.bot;
        Step(i);
        ASSERT_EQ(d->crossing, city.g[1][0]);
        const float before = d->steer;
        Step(i);
        ASSERT_EQ(d->street, -1);
        const float w = std::fabs(d->steer - before);
        EXPECT_NEAR(d->targetSpeed, c.base * 2.0f * (0.5f - w), 1e-6f);
    }
}

TEST_F(AIDriverTest, AtTheRouteEndANewRouteIsPlannedFromTheStreet)
{
    const int s = city.alongX[0][0];
    const int i = SpawnTrafficCar(0, 0, s, 0, 0, 0.0f);
    AIDriver* d = &aiDrivers[i];
    d->routeLength = 1;
    d->routePosition = 0;
    d->crossing = 7;
    Step(i);
    EXPECT_EQ(d->crossing, -1);
    EXPECT_EQ(d->routePosition, 0);
    if (d->routeLength > 0) {
        EXPECT_EQ(d->route[0].street, s);
        EXPECT_EQ(d->route[0].side, 0);
    }
    // A route that ran out while crossing, on a level without the loop
    // streets, goes back to its street and plans a random route.
    d->street = -1;
    d->crossing = city.g[1][0];
    d->routeLength = 1;
    d->routePosition = 0;
    d->route[0] = RouteEntry{s, 0, 0};
    Step(i);
    EXPECT_EQ(d->street, s);
    EXPECT_EQ(d->crossing, -1);
}

} // namespace
