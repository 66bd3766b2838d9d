// The vehicle poses and boxes kept from the bodies, tire marks and the
// client-side extrapolation between snapshots (in an empty world: no ray
// finds ground).
#include <gtest/gtest.h>

#include <cmath>

#include "items/item.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "vehicle_fixture.h"
#include "vehicles/extrapolation.h"
#include "vehicles/tire_marks.h"
#include "vehicles/vehicle_bounds.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

const Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
// A quarter turn about y: body x to world -z, body z to world x.
const Mat3 QUARTER = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};

using VehicleBoundsTest = CodeBuiltVehicleTest;

TEST_F(VehicleBoundsTest, PoseFollowsTheBodyMovedByTheOriginOffset)
{
    const Vec3 at = {10.0f, 2.0f, 30.0f};
    const int v = vl_CreateVehicle(VEHICLE_TRUCK, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    RigidBody* b = &rigidBodies[vehicles[v].bodyIndex];
    b->position = {100.0f, 5.0f, -20.0f};
    b->rotation = QUARTER;
    b->velocity = {0.25f, 0.0f, 0.0f};
    b->angularVelocity = {0.0f, 0.125f, 0.0f};
    UpdateVehicleBounds();
    const Vehicle& r = vehicles[v];
    const Vec3 o = vehicleTypes[VEHICLE_TRUCK].body.originOffset;
    EXPECT_EQ(r.previousPosition.x, 10.0f);
    EXPECT_EQ(r.previousRotation.m[0], 1.0f);
    EXPECT_FLOAT_EQ(r.position.x, 100.0f + o.z);
    EXPECT_FLOAT_EQ(r.position.y, 5.0f + o.y);
    EXPECT_FLOAT_EQ(r.position.z, -20.0f - o.x);
    EXPECT_EQ(r.rotation.m[2], -1.0f);
    EXPECT_EQ(r.velocity.x, 0.25f);
    EXPECT_EQ(r.angularVelocity.y, 0.125f);
    EXPECT_NE(o.z, 0.0f);  // the truck's heavy frame lies off its nodes' mean
}

TEST_F(VehicleBoundsTest, BoxCoversTheBodyNodesTurnedWithTheVehicleAndGivesTruncatedCells)
{
    // The Trailer's nodes span x -1.125..1.125, y -0.5..3, z -7.25..8.
    const VehicleTypeBody& body = vehicleTypes[VEHICLE_TRAILER].body;
    const Vec3 g = body.centroid;
    const Vec3 at = {-6.0f, 1.0f, 20.0f};
    const int v = vl_CreateVehicle(VEHICLE_TRAILER, &at, nullptr, &QUARTER, 1);
    ASSERT_GE(v, 0);
    Vehicle* r = &vehicles[v];
    r->position = at;
    r->rotation = QUARTER;
    ComputeVehicleBox(v);
    EXPECT_FLOAT_EQ(r->bounds[0], at.x + (-7.25f - g.z));
    EXPECT_FLOAT_EQ(r->bounds[3], at.x + (8.0f - g.z));
    EXPECT_FLOAT_EQ(r->bounds[1], at.y + (-0.5f - g.y));
    EXPECT_FLOAT_EQ(r->bounds[4], at.y + (3.0f - g.y));
    EXPECT_FLOAT_EQ(r->bounds[2], at.z - (1.125f - g.x));
    EXPECT_FLOAT_EQ(r->bounds[5], at.z - (-1.125f - g.x));
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(r->cellMin[k], (int32_t)(r->bounds[k] * 0.25f));
        EXPECT_EQ(r->cellMax[k], (int32_t)(r->bounds[k + 3] * 0.25f));
    }
    // x from about -14.7 to 0.6: cells -3 to 0 (toward zero on both sides).
    EXPECT_EQ(r->cellMin[0], -3);
    EXPECT_EQ(r->cellMax[0], 0);
}

TEST_F(VehicleBoundsTest, ATypeWithoutPointsKeepsTheEmptyBoxAndRange)
{
    vehicles[3].inUse = 1;
    vehicles[3].type = 14;
    vehicles[3].bodyIndex = -1;
    vehicles[3].position = {5.0f, 5.0f, 5.0f};
    UpdateVehicleBounds();
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(vehicles[3].bounds[k], 65536.0f);
        EXPECT_EQ(vehicles[3].bounds[k + 3], -65536.0f);
        EXPECT_EQ(vehicles[3].cellMin[k], 16384);
        EXPECT_EQ(vehicles[3].cellMax[k], -16384);
    }
    EXPECT_EQ(vehicles[3].previousPosition.x, 5.0f);
}

class TireMarkTest : public ::testing::Test {
protected:
    void SetUp() override { ClearVehicleWorld(); }
    void TearDown() override { ClearVehicleWorld(); }

    VehicleWheel* Wheel(const Vec3& now, const Vec3& before, float skid, float previousSkid)
    {
        vehicles[2].inUse = 1;
        vehicles[2].wheelCount = 1;
        VehicleWheel* w = &vehicles[2].wheels[0];
        w->position = now;
        w->previousPosition = before;
        w->skid = skid;
        w->previousSkid = previousSkid;
        return w;
    }
};

TEST_F(TireMarkTest, ASlidingWheelLaysAQuadAcrossItsPathAndUpdatesItsPreviousValues)
{
    VehicleWheel* w = Wheel({5.0f, 50.0f, 2.0f}, {3.0f, 50.0f, 2.0f}, 0.5f, 0.25f);
    AddTireMarks();
    ASSERT_EQ(tireMarkWrite, 1);
    EXPECT_EQ(tireMarkRead, 0);
    // Moving along +x: the side offset is 0.0625 along +z.
    const TireMarkCorner* c = tireMarks[0].corners;
    const float expected[4][4] = {{5.0f, 50.0f, 1.9375f, 4.0f},
                                  {5.0f, 50.0f, 2.0625f, 4.0f},
                                  {3.0f, 50.0f, 2.0625f, 2.0f},
                                  {3.0f, 50.0f, 1.9375f, 2.0f}};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c[k].x, expected[k][0]);
        EXPECT_EQ(c[k].y, expected[k][1]);  // no ground below: height kept
        EXPECT_EQ(c[k].z, expected[k][2]);
        EXPECT_EQ(c[k].intensity, expected[k][3]);
    }
    EXPECT_EQ(w->previousPosition.x, 5.0f);
    EXPECT_EQ(w->previousSkid, 0.5f);
}

TEST_F(TireMarkTest, TheThresholdIsExclusiveAndAStandingWheelGivesAPointQuad)
{
    VehicleWheel* w = Wheel({1.0f, 40.0f, 1.0f}, {0.0f, 40.0f, 0.0f}, 0.03125f, 0.0f);
    AddTireMarks();
    EXPECT_EQ(tireMarkWrite, 0);
    EXPECT_EQ(w->previousPosition.x, 1.0f);
    EXPECT_EQ(w->previousSkid, 0.03125f);

    w->skid = 0.25f;
    AddTireMarks();  // slides without moving
    ASSERT_EQ(tireMarkWrite, 1);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(tireMarks[0].corners[k].x, 1.0f);
        EXPECT_EQ(tireMarks[0].corners[k].z, 1.0f);
    }
}

TEST_F(TireMarkTest, AFullRingDropsItsOldestMark)
{
    Wheel({1.0f, 40.0f, 1.0f}, {0.0f, 40.0f, 0.0f}, 0.5f, 0.5f);
    tireMarkWrite = MAX_TIRE_MARKS - 1;
    tireMarkRead = 0;
    AddTireMarks();
    EXPECT_EQ(tireMarkWrite, 0);
    EXPECT_EQ(tireMarkRead, 1);
    vehicles[2].wheels[0].skid = 0.5f;
    AddTireMarks();
    EXPECT_EQ(tireMarkWrite, 1);
    EXPECT_EQ(tireMarkRead, 2);
}

using ExtrapolationTest = CodeBuiltVehicleTest;

TEST_F(ExtrapolationTest, SampleVelocityDividesByThePositiveTickGapOnly)
{
    struct Case {
        int lastTick, previousTick;
        float expectedX;
    };
    const Case cases[] = {{10, 8, 3.0f}, {10, 10, 6.0f}, {10, 12, 6.0f}, {10, -1, 6.0f / 11.0f}};
    for (const Case& c : cases) {
        const Vec3 v = SampleVelocity({7.0f, 0.0f, 0.0f}, c.lastTick, {1.0f, 0.0f, 0.0f}, c.previousTick);
        EXPECT_FLOAT_EQ(v.x, c.expectedX) << c.lastTick << " " << c.previousTick;
    }
}

TEST_F(ExtrapolationTest, VehiclesAndItemsAreCarriedAtMost64TicksPastTheirLastSample)
{
    struct Case {
        int32_t gameTick;
        float expectedX;  // last x 100, velocity 1 per tick
    };
    const Case cases[] = {{100, 100.0f}, {90, 100.0f}, {110, 110.0f}, {164, 164.0f}, {500, 164.0f}};
    const Vec3 at = {100.0f, 200.0f, 0.0f};
    const int v = vl_CreateVehicle(VEHICLE_METRO, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    Vehicle* r = &vehicles[v];
    items[9].inUse = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameTick);
        gameTick = c.gameTick;
        r->position = {-1.0f, -1.0f, -1.0f};
        r->velocity = {};
        r->latestSample = {100, {100.0f, 200.0f, 0.0f}};
        r->previousSample = {96, {96.0f, 200.0f, 0.0f}};
        items[9].position = {-1.0f, -1.0f, -1.0f};
        items[9].sampleTick = 100;
        items[9].samplePosition = {100.0f, 300.0f, 0.0f};
        items[9].previousSampleTick = 98;
        items[9].previousSamplePosition = {98.0f, 300.0f, 0.0f};
        ExtrapolateMovingObjects();
        EXPECT_EQ(r->velocity.x, 1.0f);  // set also when nothing moves
        if (c.gameTick > 100) {
            EXPECT_FLOAT_EQ(r->position.x, c.expectedX);
            EXPECT_FLOAT_EQ(items[9].position.x, c.expectedX);
        } else {
            EXPECT_EQ(r->position.x, -1.0f);
            EXPECT_EQ(items[9].position.x, -1.0f);
        }
    }
    // A missing sample leaves a vehicle and an item alone.
    gameTick = 120;
    r->previousSample.tick = -1;
    r->velocity = {};
    items[9].previousSampleTick = -1;
    items[9].position = {-1.0f, -1.0f, -1.0f};
    ExtrapolateMovingObjects();
    EXPECT_EQ(r->velocity.x, 0.0f);
    EXPECT_EQ(items[9].position.x, -1.0f);
}

TEST_F(ExtrapolationTest, TrafficCarsMoveAndFaceTheirHeading)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleType = VEHICLE_METRO;
    d->heading = 0.7f;
    d->sampleTick = 50;
    d->samplePosition = {10.0f, 300.0f, 10.0f};
    d->previousSampleTick = 48;
    d->previousSamplePosition = {9.0f, 300.0f, 10.0f};
    gameTick = 54;
    ExtrapolateMovingObjects();
    EXPECT_EQ(d->probeDistance, 3.0f);
    EXPECT_FLOAT_EQ(d->position.x, 12.0f);
    EXPECT_EQ(d->position.y, 300.0f);  // no ground found
    // Forward (the negated third row) is (cos h, 0, sin h).
    EXPECT_NEAR(-d->rotation.m[6], std::cos(0.7f), 1e-5f);
    EXPECT_NEAR(-d->rotation.m[7], 0.0f, 1e-5f);
    EXPECT_NEAR(-d->rotation.m[8], std::sin(0.7f), 1e-5f);
    EXPECT_NEAR(d->rotation.m[4], 1.0f, 1e-5f);
}

}  // namespace
