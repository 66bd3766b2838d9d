// Traffic lights, traffic car spawning, the kinematic model, nearness and the
// car boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "humans/human.h"
#include "rules/map_choice.h"
#include "sim/player.h"
#include "traffic_city.h"
#include "vehicles/traffic.h"
#include "vehicles/traffic_boxes.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float PI = 3.14159265358979f;

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }

    // An Intersection with the given streets by slot (only -1 or not matters).
    static int Junction(int s0, int s1, int s2, int s3)
    {
        const int i = intersectionCount++;
        const int slots[4] = {s0, s1, s2, s3};
        for (int k = 0; k < 4; k++)
            intersections[i].streets[k] = slots[k];
        return i;
    }

    // A player's living human whose pelvis stands at the point.
    static int PlaceHuman(int h, const Vec3& at, bool bot)
    {
        const int p = h;
        players[p].inUse = 1;
        players[p].isBot = bot ? 1 : 0;
        humans[h].inUse = 1;
        humans[h].playerIndex = p;
        humans[h].health = 100;
        humans[h].position = at;
        humans[h].bones[BONE_PELVIS].position = at;
        return h;
    }

    // A driver record by hand, standing still facing +x.
    static int PlaceCar(const Vec3& at, int state)
    {
        const int i = aiDriverCount++;
        AIDriver* d = &aiDrivers[i];
        *d = AIDriver{};
        d->position = at;
        d->humanIndex = -1;
        d->vehicleIndex = -1;
        d->street = -1;
        d->crossing = -1;
        d->streetUnder = -1;
        d->frontOffset = TRAFFIC_FRONT_OFFSET;
        d->rearOffset = TRAFFIC_REAR_OFFSET;
        d->probeDistance = TRAFFIC_WHEELBASE;
        d->state = state;
        d->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        return i;
    }
};

TEST_F(TrafficTest, FourWayLightsGiveEachApproach672GreenAnd128AmberTicks)
{
    const int j = Junction(0, 1, 2, 3);
    const Intersection& in = intersections[j];
    struct Step {
        int tick;      // calls made so far
        int phase;
        int lights[4];
        int turnLights[4];
    };
    const Step steps[] = {
        {1, 0, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {671, 0, {2, 0, 0, 0}, {2, 0, 0, 0}},
        {672, 0, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {799, 0, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {800, 1, {0, 2, 0, 0}, {0, 2, 0, 0}},
        {1471, 1, {0, 2, 0, 0}, {0, 2, 0, 0}},
        {1472, 1, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {1600, 2, {0, 0, 2, 0}, {0, 0, 2, 0}},
        {3200, 0, {2, 0, 0, 0}, {2, 0, 0, 0}},
    };
    int done = 0;
    for (const Step& s : steps) {
        while (done < s.tick) {
            UpdateTrafficLights();
            done++;
        }
        EXPECT_EQ(in.greenSide, s.phase) << "tick " << s.tick;
        EXPECT_EQ(in.phaseLength, LIGHT_PERIOD);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(in.lights[k], s.lights[k]) << "tick " << s.tick << " approach " << k;
            EXPECT_EQ(in.turnLights[k], s.turnLights[k]) << "tick " << s.tick << " approach " << k;
        }
    }
}

TEST_F(TrafficTest, MissingApproachesShareOrSkipOrDropTheLights)
{
    // Three-way: slot 1 missing. Phase 0 is followed by the missing slot, so
    // 0 and its opposite 2 are green together with red turn lights; the
    // phase then skips slot 1 to 2, where the turn light goes too.
    const int t = Junction(0, -1, 2, 3);
    UpdateTrafficLights();
    EXPECT_EQ(intersections[t].lights[0], 2);
    EXPECT_EQ(intersections[t].lights[2], 2);
    EXPECT_EQ(intersections[t].turnLights[0], 0);
    EXPECT_EQ(intersections[t].turnLights[2], 0);
    for (int k = 1; k < 672; k++)
        UpdateTrafficLights();
    EXPECT_EQ(intersections[t].lights[0], 1);
    EXPECT_EQ(intersections[t].lights[2], 1);
    for (int k = 672; k < 800; k++)
        UpdateTrafficLights();
    EXPECT_EQ(intersections[t].greenSide, 2);
    EXPECT_EQ(intersections[t].lights[2], 2);
    EXPECT_EQ(intersections[t].turnLights[2], 2);
    EXPECT_EQ(intersections[t].lights[0], 0);

    // Two missing approaches: green everywhere. A phase change skips at most
    // two missing slots: from 0 past 1 and 2 to the missing 3.
    ResetEverything();
    const int bend = Junction(0, -1, -1, -1);
    for (int k = 0; k < 800; k++)
        UpdateTrafficLights();
    EXPECT_EQ(intersections[bend].greenSide, 3);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(intersections[bend].lights[k], 2);
        EXPECT_EQ(intersections[bend].turnLights[k], 2);
    }
}

// Lights go out (all green) from the second missing approach on, whichever
// approaches are missing.
TEST_F(TrafficTest, TwoOrMoreMissingApproachesTurnEveryLightGreen)
{
    struct Case {
        int streets[4];
        bool allGreen;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, false},   {{0, -1, 2, 3}, false}, {{-1, 1, 2, 3}, false},
        {{0, 1, -1, -1}, true},  // a bend
        {{0, -1, 2, -1}, true},  // a straight road through
        {{-1, 1, -1, 3}, true},
        {{0, -1, -1, -1}, true}, // a dead end
    };
    for (const Case& c : cases) {
        ResetEverything();
        const int j = Junction(c.streets[0], c.streets[1], c.streets[2], c.streets[3]);
        UpdateTrafficLights();
        int green = 0;
        for (int k = 0; k < 4; k++)
            green += (intersections[j].lights[k] == LIGHT_GO) + (intersections[j].turnLights[k] == LIGHT_GO);
        EXPECT_EQ(green == 8, c.allGreen) << c.streets[0] << " " << c.streets[1] << " " << c.streets[2] << " "
                                          << c.streets[3];
    }
}

// On the round map the two loop streets never count anyone as near: a car
// there stays kinematic however close a player comes.
TEST_F(TrafficTest, OnTheRoundMapTheLoopStreetsCountNobodyNear)
{
    struct Case {
        int round;
        int street;
        int level;
    };
    const Case cases[] = {{1, 67, 0}, {1, 68, 0}, {1, 66, 2}, {1, 69, 2}, {0, 67, 2}, {0, 68, 2}};
    for (const Case& c : cases) {
        ResetEverything();
        streetCount = 70;
        for (int s = 0; s < 70; s++) {
            streets[s].boxMin = Vec3{1000, 1000, 1000};
            streets[s].boxMax = Vec3{1001, 1001, 1001};
            streets[s].direction = Vec3{1, 0, 0};
            streets[s].normal = Vec3{0, 0, 1};
            streets[s].intersectionA = -1;
        }
        streets[c.street].boxMin = Vec3{-10, -1, -10};
        streets[c.street].boxMax = Vec3{10, 1, 10};
        isRoundMap = c.round;
        const int car = PlaceCar(Vec3{0, 0, 0}, DRIVER_IDLE);
        PlaceHuman(5, Vec3{0, 0, 10}, false);
        UpdateTraffic();
        ASSERT_EQ(aiDrivers[car].streetUnder, c.street);
        EXPECT_EQ(aiDrivers[car].nearbyLevel, c.level) << "round " << c.round << " street " << c.street;
    }
}

// A car a human drove off (state 2), left with nobody near, goes back to
// traffic from the street it stands on: driving again, no bot at the wheel,
// a new route, and its vehicle and driver given up like any far car. Off
// every street it stays taken over.
TEST_F(TrafficTest, AFarCarAHumanDroveOffIsHandedBackToTraffic)
{
    for (const bool onStreet : {true, false}) {
        ResetEverything();
        GridCity city;
        city.Build();
        const int s = city.alongX[0][1];
        const int car = SpawnTrafficCar(0, 0, s, 0, 0, 0.5f);
        ASSERT_GE(car, 0);
        AIDriver* d = &aiDrivers[car];
        if (!onStreet)
            d->position = Vec3{-5000, 0, -5000};
        d->state = DRIVER_TAKEN_OVER;
        d->botDriven = 1;
        d->street = city.alongZ[2][1];   // where the human left the route
        d->routeLength = 0;
        humans[9].inUse = 1;
        humans[9].removeTimer = 3600;
        d->humanIndex = 9;
        UpdateTraffic();
        SCOPED_TRACE(onStreet ? "on a street" : "off every street");
        if (!onStreet) {
            EXPECT_EQ(d->state, DRIVER_TAKEN_OVER);
            EXPECT_EQ(d->botDriven, 1);
            EXPECT_EQ(humans[9].removeTimer, 3600) << "a bot's car is kept";
            continue;
        }
        EXPECT_EQ(d->streetUnder, s);
        EXPECT_EQ(d->state, DRIVER_DRIVING);
        EXPECT_EQ(d->botDriven, 0);
        EXPECT_EQ(d->street, s);
        EXPECT_EQ(d->crossing, -1);
        if (d->routeLength > 0) {
            EXPECT_EQ(d->route[0].street, s) << "planned from the street under the car";
        }
        EXPECT_EQ(humans[9].removeTimer, 0);
    }
}

TEST_F(TrafficTest, NearnessRisesInside96AndFallsBeyond100)
{
    const int car = PlaceCar(Vec3{0, 0, 0}, DRIVER_IDLE);
    struct Case {
        float distance;
        bool bot;
        int level;
    };
    const Case cases[] = {
        {95.9f, false, 2}, {96.5f, false, 1}, {99.9f, false, 1}, {100.1f, false, 0},
        {15.9f, true, 2},  {16.5f, true, 1},  {19.9f, true, 1},  {20.1f, true, 0},
    };
    for (const Case& c : cases) {
        humans[5] = Human{};
        players[5] = Player{};
        PlaceHuman(5, Vec3{0, c.distance * 0.6f, c.distance * 0.8f}, c.bot);
        UpdateTraffic();
        EXPECT_EQ(aiDrivers[car].nearbyLevel, c.level) << c.distance << (c.bot ? " bot" : "");
    }
    // Not counted: the car's own driver, a dead human, a human without a player.
    PlaceHuman(5, Vec3{1, 0, 0}, false);
    aiDrivers[car].humanIndex = 5;
    UpdateTraffic();
    EXPECT_EQ(aiDrivers[car].nearbyLevel, 0);
    aiDrivers[car].humanIndex = -1;
    humans[5].health = 0;
    UpdateTraffic();
    EXPECT_EQ(aiDrivers[car].nearbyLevel, 0);
    humans[5].health = 100;
    humans[5].playerIndex = -1;
    UpdateTraffic();
    EXPECT_EQ(aiDrivers[car].nearbyLevel, 0);
}

// Nearness is the full 3D distance whichever way the human stands from the
// car, among humans crowding the car's x or its z from further away.
TEST_F(TrafficTest, NearnessCountsTheDistanceOnEverySideAmongACrowd)
{
    const Vec3 at = {37.25f, 3.5f, -58.75f};
    struct Case {
        Vec3 offset;
        bool bot;
        int level;
    };
    const Case cases[] = {
        {{-95.0f, 0.0f, 0.0f}, false, 2},   {{95.5f, 0.0f, 0.0f}, false, 2},
        {{-99.0f, 0.0f, 0.0f}, false, 1},   {{99.5f, 0.0f, 0.0f}, false, 1},
        {{-100.5f, 0.0f, 0.0f}, false, 0},  {{60.0f, 50.0f, 50.0f}, false, 2},
        {{60.0f, 60.0f, 50.0f}, false, 1},  {{-70.0f, 10.0f, -72.0f}, false, 0},
        {{3.0f, -1.0f, -99.0f}, false, 1},  {{2.0f, 0.0f, 101.0f}, false, 0},
        {{-15.0f, 2.0f, 3.0f}, true, 2},    {{12.0f, 5.0f, -14.0f}, true, 1},
        {{-19.5f, 0.0f, 5.0f}, true, 0},    {{50.0f, 0.0f, 0.0f}, true, 0},
    };
    // Near on one axis only, or beyond the reach on x by little.
    const Vec3 crowd[] = {{150.0f, 0.0f, 3.0f}, {-130.0f, 1.0f, -2.0f}, {4.0f, 0.0f, 180.0f},
                          {-7.0f, 0.0f, -140.0f}, {100.25f, 0.0f, 0.5f}, {-75.0f, 0.0f, 75.0f}};
    for (const Case& c : cases) {
        ResetEverything();
        const int car = PlaceCar(at, DRIVER_IDLE);
        aiDrivers[car].vehicleType = -1;  // no Vehicle appears: the car stays a record
        for (int k = 0; k < 6; k++)
            PlaceHuman(k < 3 ? 2 + 5 * k : 40 + 3 * k, VecAdd(at, crowd[k]), false);
        PlaceHuman(21, VecAdd(at, c.offset), c.bot);
        UpdateTraffic();
        EXPECT_EQ(aiDrivers[car].nearbyLevel, c.level)
            << c.offset.x << "," << c.offset.y << "," << c.offset.z << (c.bot ? " bot" : "");
    }
}

// Many cars and many humans spread over the city: each car's level is the
// highest any counted human gives it, as the plain rule reckons it.
TEST_F(TrafficTest, NearnessOfManyCarsMatchesEveryHumanAgainstEveryCar)
{
    uint32_t seed = 2654435761u;
    auto next = [&seed](float span) {
        seed = seed * 1664525u + 1013904223u;
        return ((float)(seed >> 8) / 16777216.0f - 0.5f) * span;
    };
    for (int h = 0; h < 90; h++) {
        PlaceHuman(h * 2 + 1, Vec3{next(1600.0f), next(40.0f), next(1600.0f)}, h % 4 == 1);
        if (h % 9 == 4)
            humans[h * 2 + 1].health = 0;
    }
    for (int i = 0; i < 40; i++) {
        const int car = PlaceCar(Vec3{next(1600.0f), next(40.0f), next(1600.0f)}, DRIVER_IDLE);
        aiDrivers[car].vehicleType = -1;
        if (i % 5 == 2)
            aiDrivers[car].humanIndex = 2 * (i % 90) + 1;
        // Some cars have a human in the band between radius and reach.
        if (i % 4 == 0)
            PlaceHuman(200 + i / 4, VecAdd(aiDrivers[car].position, Vec3{58.75f, 1.25f, -78.25f}), false);
    }
    int expected[40];
    int counts[3] = {};
    for (int i = 0; i < 40; i++) {
        const AIDriver& d = aiDrivers[i];
        expected[i] = 0;
        for (int h = 0; h < MAX_HUMANS; h++) {
            const Human& hu = humans[h];
            if (!hu.inUse || hu.playerIndex < 0 || hu.health <= 0 || h == d.humanIndex)
                continue;
            const float radius = players[hu.playerIndex].isBot ? TRAFFIC_NEAR_RADIUS_BOT : TRAFFIC_NEAR_RADIUS;
            const float distance = VecLength(VecSub(d.position, hu.bones[BONE_PELVIS].position));
            const int level = distance < radius ? 2 : distance < radius + TRAFFIC_NEAR_MARGIN ? 1 : 0;
            expected[i] = expected[i] > level ? expected[i] : level;
        }
        counts[expected[i]]++;
    }
    // The spread gives every level to several cars.
    ASSERT_GE(counts[0], 3);
    ASSERT_GE(counts[1], 3);
    ASSERT_GE(counts[2], 3);
    UpdateTraffic();
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(aiDrivers[i].nearbyLevel, expected[i]) << "car " << i;
}

TEST_F(TrafficTest, KinematicCarsAccelerateBrakeAndStopDead)
{
    // Idle cars want speed 0: braking is at most 2/360 per tick.
    const int car = PlaceCar(Vec3{0, 0, 0}, DRIVER_IDLE);
    aiDrivers[car].velocity = Vec3{0.2f, 0, 0};
    UpdateTraffic();
    EXPECT_FLOAT_EQ(aiDrivers[car].velocity.x, 0.2f - 2.0f / 360.0f);
    EXPECT_FLOAT_EQ(aiDrivers[car].position.x, 0.2f - 2.0f / 360.0f);
    // Near the end the braking is 32 x speed / 360, and below 1/60 the car stops.
    aiDrivers[car].velocity = Vec3{0.03f, 0, 0};
    UpdateTraffic();
    EXPECT_FLOAT_EQ(aiDrivers[car].velocity.x, 0.03f - 32.0f * 0.03f / 360.0f);
    aiDrivers[car].velocity = Vec3{0.0175f, 0, 0};
    UpdateTraffic();
    EXPECT_EQ(aiDrivers[car].velocity.x, 0.0f);

    // A driving car (no streets, so its wanted speed stays) accelerates by
    // min(16 x gap, 1) / 720.
    aiDrivers[car].state = DRIVER_DRIVING;
    aiDrivers[car].targetSpeed = 0.25f;
    aiDrivers[car].velocity = Vec3{0, 0, 0};
    UpdateTraffic();
    EXPECT_FLOAT_EQ(aiDrivers[car].velocity.x, 1.0f / 720.0f);
    aiDrivers[car].velocity = Vec3{0.24f, 0, 0};
    UpdateTraffic();
    EXPECT_FLOAT_EQ(aiDrivers[car].velocity.x, 0.24f + 16.0f * 0.01f / 720.0f);
}

TEST_F(TrafficTest, KinematicCarsTurnByTheirSteeringAndFaceTheirHeading)
{
    const int car = PlaceCar(Vec3{0, 0, 0}, DRIVER_DRIVING);
    AIDriver* d = &aiDrivers[car];
    d->targetSpeed = 0.2f;
    d->velocity = Vec3{0.2f, 0, 0};
    d->steer = 0.1f;
    UpdateTraffic();
    const float turn = 0.2f / (3.0f / std::tan(0.1f));
    EXPECT_NEAR(d->heading, turn, 1e-6f);
    d->steer = -0.1f;
    d->heading = 0.5f;
    d->velocity = Vec3{0.2f * std::cos(0.5f), 0, 0.2f * std::sin(0.5f)};
    UpdateTraffic();
    EXPECT_NEAR(d->heading, 0.5f - turn, 1e-6f);
    // Forward is the negated third row, and it points along the heading.
    const float h = d->heading;
    EXPECT_NEAR(-d->rotation.m[6], std::cos(h), 1e-5f);
    EXPECT_NEAR(-d->rotation.m[8], std::sin(h), 1e-5f);
    EXPECT_NEAR(d->rotation.m[4], 1.0f, 1e-5f);
    EXPECT_GT(d->velocity.x, 0.0f);
    EXPECT_GT(d->velocity.z, 0.0f);
    // The heading stays within -pi..pi.
    d->heading = PI - 0.001f;
    d->steer = 0.5f;
    UpdateTraffic();
    EXPECT_LT(d->heading, 0.0f);
    EXPECT_GT(d->heading, -PI);
}

TEST_F(TrafficTest, AKinematicCarsRotationIsTheQuarterTurnThenItsHeadingBitForBit)
{
    // The rotation a kinematic car stands in: the identity turned a quarter
    // about its up row, then by the heading about the new up row. On flat
    // nothing the front probe hits nothing, so no pitch follows.
    const float headings[] = {0.37f, -2.71f, 1.9f, -0.05f, 3.1f, -1.4f};
    for (const float h : headings) {
        const int car = PlaceCar(Vec3{12.5f, 3.0f, -7.25f}, DRIVER_IDLE);
        AIDriver* d = &aiDrivers[car];
        d->heading = h;
        d->steer = 0.0f;
        d->velocity = Vec3{0, 0, 0};
        UpdateTraffic();
        ASSERT_EQ(d->heading, h);
        Mat3 expected = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        Vec3 axis = Mat3Row(expected, 1);
        ZDRotateAndNormalizeMat3(&expected, &axis, PI / 2.0f);
        axis = Mat3Row(expected, 1);
        ZDRotateAndNormalizeMat3(&expected, &axis, h);
        for (int k = 0; k < 9; k++)
            EXPECT_EQ(d->rotation.m[k], expected.m[k]) << h << " " << k;
        EXPECT_NEAR(-d->rotation.m[6], std::cos(h), 1e-5f) << h;
        EXPECT_NEAR(-d->rotation.m[8], std::sin(h), 1e-5f) << h;
        aiDriverCount = 0;
    }
}

TEST_F(TrafficTest, SpawnedCarsStandOnTheirLaneFacingTheirSide)
{
    GridCity city;
    city.Build();
    struct Case {
        int street;
        int side;
        int lane;
        int laneIndex;
        float heading;
    };
    // Two lanes each side: lanes 0, 1 negative (outer first), 2, 3 positive.
    const Case cases[] = {
        {city.alongX[0][0], 0, 0, 2, 0.0f},
        {city.alongX[0][0], 0, 1, 3, 0.0f},
        {city.alongX[0][0], 1, 0, 1, -PI},
        {city.alongX[0][0], 1, 1, 0, -PI},
        {city.alongZ[0][0], 0, 0, 2, PI / 2},
        {city.alongZ[0][0], 1, 0, 1, -PI / 2},
        {city.alongZ[0][0], 0, 5, 3, PI / 2},  // beyond the outermost: outermost
    };
    for (const Case& c : cases) {
        const int before = aiDriverCount;
        const int i = SpawnTrafficCar(0, 3, c.street, c.side, c.lane, 0.25f);
        ASSERT_EQ(i, before);
        EXPECT_EQ(aiDriverCount, before + 1);
        EXPECT_EQ(trafficSlots[i], 1);
        const AIDriver& d = aiDrivers[i];
        const Street& st = streets[c.street];
        const StreetLane& l = st.lanes[c.laneIndex];
        const Vec3 s = c.side == 0 ? l.start : l.end;
        const Vec3 e = c.side == 0 ? l.end : l.start;
        const float t = 0.25f;
        EXPECT_NEAR(d.position.x, s.x + (e.x - s.x) * t, 1e-3f) << i;
        EXPECT_NEAR(d.position.z, s.z + (e.z - s.z) * t, 1e-3f) << i;
        EXPECT_FLOAT_EQ(d.heading, c.heading) << i;
        EXPECT_EQ(d.lane, c.laneIndex) << i;
        EXPECT_EQ(d.targetLane, c.laneIndex) << i;
        EXPECT_EQ(d.state, DRIVER_DRIVING);
        EXPECT_EQ(d.colour, 3);
        EXPECT_EQ(d.street, c.street);
        EXPECT_EQ(d.crossing, -1);
        EXPECT_EQ(d.vehicleIndex, -1);
        EXPECT_EQ(d.humanIndex, -1);
        EXPECT_FLOAT_EQ(d.frontOffset, 3.5f);
        EXPECT_FLOAT_EQ(d.rearOffset, -0.5f);
        EXPECT_FLOAT_EQ(d.probeDistance, 3.0f);
        EXPECT_EQ(d.route[0].street, c.street);
        EXPECT_EQ(d.route[0].side, c.side);
        // Forward is the negated third row of the rotation.
        EXPECT_NEAR(-d.rotation.m[6], std::cos(c.heading), 1e-5f);
        EXPECT_NEAR(-d.rotation.m[8], std::sin(c.heading), 1e-5f);
    }
}

TEST_F(TrafficTest, SpawningRefusesAFullTableAStreetWithoutLanesAndBadArguments)
{
    GridCity city;
    city.Build();
    const int p = AddIntersection(200, 0, 0);
    const int q = AddIntersection(220, 0, 0);
    const int bare = CreateStreet(p, q, 0, 0);
    FinishCity();
    ASSERT_NE(bare, -1);
    EXPECT_EQ(SpawnTrafficCar(0, 0, bare, 0, 0, 0.5f), -1);
    EXPECT_EQ(SpawnTrafficCar(0, 0, streetCount, 0, 0, 0.5f), -1);
    EXPECT_EQ(SpawnTrafficCar(0, 0, -1, 0, 0, 0.5f), -1);
    EXPECT_EQ(SpawnTrafficCar(-1, 0, 0, 0, 0, 0.5f), -1);
    EXPECT_EQ(aiDriverCount, 0);
    aiDriverCount = MAX_AI_DRIVERS - 1;
    EXPECT_EQ(SpawnTrafficCar(0, 0, 0, 0, 0, 0.5f), MAX_AI_DRIVERS - 1);
    EXPECT_EQ(SpawnTrafficCar(0, 0, 0, 0, 0, 0.5f), -1);
    EXPECT_EQ(aiDriverCount, MAX_AI_DRIVERS);
    // A second car in a used index counts the slot up again.
    aiDriverCount = MAX_AI_DRIVERS - 1;
    SpawnTrafficCar(0, 0, 0, 0, 0, 0.5f);
    EXPECT_EQ(trafficSlots[MAX_AI_DRIVERS - 1], 2);
}

TEST_F(TrafficTest, CarBoxesFindTheirStreetReachAndLanes)
{
    GridCity city;
    city.Build();
    const int s = city.alongX[0][0];
    const Street& st = streets[s];
    const Vec3 origin = intersections[st.intersectionA].position;
    // A car on lane 2 (first positive lane) facing +x, and one facing -x.
    const Vec3 lane2 = st.lanes[2].start;
    const int a = PlaceCar(Vec3{lane2.x + 10, lane2.y, lane2.z}, DRIVER_IDLE);
    const int b = PlaceCar(Vec3{lane2.x + 20, lane2.y, lane2.z}, DRIVER_IDLE);
    aiDrivers[b].heading = PI;
    UpdateTrafficCarBoxes();
    const AIDriver& da = aiDrivers[a];
    EXPECT_EQ(da.streetUnder, s);
    EXPECT_NEAR(da.boxMin.x, lane2.x + 10 - 0.5f, 1e-4f);
    EXPECT_NEAR(da.boxMax.x, lane2.x + 10 + 3.5f, 1e-4f);
    EXPECT_NEAR(da.boxMin.z, lane2.z - 1.0f, 1e-4f);
    EXPECT_NEAR(da.boxMax.z, lane2.z + 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(da.boxMin.y, lane2.y);
    EXPECT_NEAR(da.frontAlong, lane2.x + 13.5f - origin.x, 1e-4f);
    EXPECT_NEAR(da.backAlong, lane2.x + 9.5f - origin.x, 1e-4f);
    EXPECT_NEAR(da.entryDistance[0], 9.5f, 1e-4f);
    EXPECT_NEAR(da.entryDistance[1], st.lanes[0].end.x - (lane2.x + 13.5f), 1e-4f);
    // Lane lines are 4 apart: the box reaches 1 unit each side of lane 2's
    // line, 3 units short of lanes 1 and 3.
    EXPECT_EQ(da.laneMask, 0b0100u);
    const AIDriver& db = aiDrivers[b];
    EXPECT_LT(db.frontAlong, db.backAlong);
    EXPECT_NEAR(db.frontAlong, lane2.x + 16.5f - origin.x, 1e-4f);
    ASSERT_EQ(st.driverCount, 2);
    EXPECT_EQ(st.drivers[0], a);
    EXPECT_EQ(st.drivers[1], b);

    // Off every street: no list, the measures kept.
    const float keptFront = da.frontAlong;
    aiDrivers[a].position = Vec3{-500, 0, -500};
    UpdateTrafficCarBoxes();
    EXPECT_EQ(da.streetUnder, -1);
    EXPECT_EQ(da.frontAlong, keptFront);
    EXPECT_EQ(da.laneMask, 0b0100u);
    EXPECT_EQ(st.driverCount, 1);

    // Exactly on the box face still counts.
    aiDrivers[a].position = Vec3{st.boxMin.x, st.boxMin.y, 0.5f * (st.boxMin.z + st.boxMax.z)};
    UpdateTrafficCarBoxes();
    EXPECT_EQ(da.streetUnder, s);

    streetCarCount = 0;
    AppendStreetCars(s);
    AppendStreetCars(-1);
    EXPECT_EQ(streetCarCount, 2);
    streetCarCount = MAX_STREET_CAR_LIST - 1;
    AppendStreetCars(s);
    EXPECT_EQ(streetCarCount, MAX_STREET_CAR_LIST);
}

TEST_F(TrafficTest, OverlappingStreetBoxesPreferTheCachedStreetThenTheHigherIndex)
{
    streetCount = 3;
    for (int s = 0; s < 3; s++) {
        streets[s].boxMin = Vec3{0, -1, 0};
        streets[s].boxMax = Vec3{10, 1, 10};
        streets[s].direction = Vec3{1, 0, 0};
        streets[s].normal = Vec3{0, 0, 1};
        streets[s].intersectionA = -1;
    }
    streets[2].boxMax.x = 5;
    const int car = PlaceCar(Vec3{2, 0, 2}, DRIVER_IDLE);
    UpdateTrafficCarBoxes();
    EXPECT_EQ(aiDrivers[car].streetUnder, 2);
    aiDrivers[car].position.x = 7;  // leaves street 2: highest left is 1
    UpdateTrafficCarBoxes();
    EXPECT_EQ(aiDrivers[car].streetUnder, 1);
    aiDrivers[car].position.x = 3;  // inside 2 again, but 1 is kept
    UpdateTrafficCarBoxes();
    EXPECT_EQ(aiDrivers[car].streetUnder, 1);
    // 300 cars on one street: the first 256 by index are listed.
    for (int k = 1; k < 300; k++)
        PlaceCar(Vec3{8, 0, 8}, DRIVER_IDLE);
    UpdateTrafficCarBoxes();
    EXPECT_EQ(streets[1].driverCount, MAX_STREET_DRIVERS);
    EXPECT_EQ(streets[1].drivers[255], 255);
}

} // namespace
