// The vehicle poses and boxes kept from the bodies, tire marks and the
// client-side extrapolation between snapshots (in an empty world: no ray
// finds ground).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "collision/hull_traces.h"
#include "collision/trace_ray.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "vehicle_fixture.h"
#include "vehicles/extrapolation.h"
#include "vehicles/tire_marks.h"
#include "vehicles/vehicle_bounds.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/hull_shape.h"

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
    // Ticks from a state message may lie at the ends of the range: the gap
    // wraps as the sequence comparisons take it, so the last pair is 1 tick.
    const Case cases[] = {{10, 8, 3.0f},          {10, 10, 6.0f},         {10, 12, 6.0f},
                          {10, -1, 6.0f / 11.0f}, {INT_MAX, INT_MIN, 6.0f}, {INT_MIN, INT_MAX, 6.0f}};
    for (const Case& c : cases) {
        const Vec3 v = SampleVelocity({7.0f, 0.0f, 0.0f}, c.lastTick, {1.0f, 0.0f, 0.0f}, c.previousTick);
        EXPECT_FLOAT_EQ(v.x, c.expectedX) << c.lastTick << " " << c.previousTick;
    }
}

// Samples three ticks apart that differ in every axis, by unlike amounts:
// (96.25, 201.5, -52.25) at tick 97 and (100, 200, -50) at tick 100 give
// the velocity (3.75, -1.5, 2.25) / 3 = (1.25, -0.5, 0.75) per tick, and
// five ticks on (game tick 105, no ground below) a vehicle and an item are
// carried to (106.25, 197.5, -46.25).
TEST_F(ExtrapolationTest, SamplesApartInEveryAxisGiveTheVelocityAndTheCarryOfEachAxis)
{
    const Vec3 at = {100.0f, 200.0f, -50.0f};
    const int v = vl_CreateVehicle(VEHICLE_METRO, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    Vehicle* r = &vehicles[v];
    r->latestSample = {100, {100.0f, 200.0f, -50.0f}};
    r->previousSample = {97, {96.25f, 201.5f, -52.25f}};
    items[9].inUse = 1;
    items[9].sampleTick = 100;
    items[9].samplePosition = {100.0f, 200.0f, -50.0f};
    items[9].previousSampleTick = 97;
    items[9].previousSamplePosition = {96.25f, 201.5f, -52.25f};
    gameTick = 105;
    ExtrapolateMovingObjects();
    EXPECT_FLOAT_EQ(r->velocity.x, 1.25f);
    EXPECT_FLOAT_EQ(r->velocity.y, -0.5f);
    EXPECT_FLOAT_EQ(r->velocity.z, 0.75f);
    for (const Vec3& p : {r->position, items[9].position}) {
        EXPECT_FLOAT_EQ(p.x, 106.25f);
        EXPECT_FLOAT_EQ(p.y, 197.5f);
        EXPECT_FLOAT_EQ(p.z, -46.25f);
    }
}

// The carry is bent along the ground and the buildings only: another moving
// vehicle's hull across the path (itself no more than a guess of where that
// vehicle is) leaves the carried car on its straight line.
TEST_F(ExtrapolationTest, AMovingHullAcrossThePathDoesNotBendTheCarry)
{
    const int shape = MAX_HULL_SHAPES - 1;
    ASSERT_EQ(hullShapes[shape].faceCount, 0);
    AddBoxToHull(shape, 0, 0, 0, 4, 4, 4);
    hullShapes[shape].bound = 3.5f;
    UseMovingHull(7);
    movingHulls[7].shape = shape;
    movingHulls[7].position = Vec3{103.1f, 199.3f, -48.1f};   // halfway along the carry
    movingHulls[7].velocity = Vec3{0, 0, 0};
    movingHulls[7].rotation = IDENTITY;
    const Vec3 from{100.0f, 201.0f, -50.0f}, through{106.25f, 197.5f, -46.25f};
    ASSERT_EQ(TraceRay(&from, &through, 1), 1);   // the hull is in the way

    const Vec3 at = {100.0f, 200.0f, -50.0f};
    const int v = vl_CreateVehicle(VEHICLE_METRO, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    Vehicle* r = &vehicles[v];
    r->latestSample = {100, {100.0f, 200.0f, -50.0f}};
    r->previousSample = {97, {96.25f, 201.5f, -52.25f}};
    gameTick = 105;
    ExtrapolateMovingObjects();
    EXPECT_FLOAT_EQ(r->position.x, 106.25f);
    EXPECT_FLOAT_EQ(r->position.y, 197.5f);
    EXPECT_FLOAT_EQ(r->position.z, -46.25f);
    movingHulls[7].inUse = 0;
    hullShapes[shape] = HullShape{};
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

// A state message can set the game tick to anything: a traffic car never
// sampled (tick -1) and an item sampled at the other end of the range lie
// more than 2^31 ticks behind it, which wraps to a sample ahead of the game
// tick, and a sample ahead is not carried at all.
TEST_F(ExtrapolationTest, SamplesMoreThanHalfTheTickRangeBehindStayWhereTheyAre)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleType = VEHICLE_METRO;
    d->sampleTick = NO_SAMPLE_TICK;
    d->samplePosition = {10.0f, 300.0f, 10.0f};
    d->previousSampleTick = INT_MIN;
    d->previousSamplePosition = {9.0f, 300.0f, 10.0f};
    items[9].inUse = 1;
    items[9].sampleTick = -5;
    items[9].samplePosition = {100.0f, 300.0f, 0.0f};
    items[9].previousSampleTick = -7;
    items[9].previousSamplePosition = {98.0f, 300.0f, 0.0f};
    gameTick = INT_MAX;
    ExtrapolateMovingObjects();
    EXPECT_EQ(d->position.x, 10.0f);
    EXPECT_EQ(items[9].position.x, 100.0f);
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

#include "world/land.h"
#include "world/world_memory.h"

namespace {

// Flat terrain at height 0 over the whole land.
class FlatGroundTest : public CodeBuiltVehicleTest {
protected:
    void SetUp() override
    {
        CodeBuiltVehicleTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }
    void TearDown() override
    {
        ResetWorldMemory();
        CodeBuiltVehicleTest::TearDown();
    }
};

TEST_F(FlatGroundTest, TrafficCarsRideOnTheGroundAndVehiclesSlideAlongIt)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleType = VEHICLE_METRO;
    d->sampleTick = 10;
    d->samplePosition = {100.0f, 1.0f, 100.0f};
    d->previousSampleTick = 9;
    d->previousSamplePosition = {100.0f, 1.0f, 100.0f};

    const Vec3 at = {120.0f, 0.5f, 100.0f};
    const int v = vl_CreateVehicle(VEHICLE_METRO, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    vehicles[v].latestSample = {10, {120.0f, 0.5f, 100.0f}};
    vehicles[v].previousSample = {9, {119.0f, 1.5f, 100.0f}};  // one across, one down per tick
    gameTick = 11;
    ExtrapolateMovingObjects();

    const VehicleTypeWheel& w = vehicleTypes[VEHICLE_METRO].body.wheels[0];
    EXPECT_FLOAT_EQ(d->position.y, 0.875f * w.radius - w.position.y);
    EXPECT_NEAR(d->rotation.m[4], 1.0f, 1e-5f);  // level ground: no pitch
    // The motion into the ground is removed; the velocity keeps the sample's.
    EXPECT_FLOAT_EQ(vehicles[v].position.x, 121.0f);
    EXPECT_FLOAT_EQ(vehicles[v].position.y, 0.5f);
    EXPECT_EQ(vehicles[v].velocity.y, -1.0f);
}

TEST_F(FlatGroundTest, TireMarkCornersLieJustAboveTheGround)
{
    vehicles[1].inUse = 1;
    vehicles[1].wheelCount = 1;
    VehicleWheel* w = &vehicles[1].wheels[0];
    w->position = {101.0f, 0.5f, 100.0f};
    w->previousPosition = {100.0f, 0.5f, 100.0f};
    w->skid = 0.5f;
    AddTireMarks();
    ASSERT_EQ(tireMarkWrite, 1);
    for (int k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(tireMarks[0].corners[k].y, 0.03125f) << k;
}

}  // namespace

#include "items/item_types.h"
#include "models/item_sets.h"
#include "world/block_map.h"

namespace {

class VehicleItemSetTest : public CodeBuiltVehicleTest {
protected:
    void SetUp() override
    {
        CodeBuiltVehicleTest::SetUp();
        TempDir empty;
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(chdir(empty.path().c_str()), 0);
        vl_SetupItemTypes();
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin = {0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        itemSetCount = 2;
        itemSets[1].entryCount = 2;
        for (int e = 0; e < 2; e++) {
            itemSets[1].entries[e].typeIndex = ITEM_BOX;
            itemSets[1].entries[e].position = {(float)e, 0.5f, 0.0f};
            itemSets[1].entries[e].orientation = IDENTITY;
        }
        SetItemSetCell(0, 5, 2, 7, 1);
        SetItemSetSpawnMask(0, 5, 2, 7, 2);  // entry 1 is in the world already
    }
    void TearDown() override
    {
        ResetBlockMaps();
        ResetItemSets();
        ResetItemTypeTable();
        CodeBuiltVehicleTest::TearDown();
    }
};

TEST_F(VehicleItemSetTest, ACarMakesTheMissingItemSetItemsOfItsCellsAsleep)
{
    // Cell (5, 2, 7) spans x 20..24, y 8..12, z 28..32.
    const Vec3 at = {22.0f, 10.0f, 30.0f};
    const int v = vl_CreateVehicle(VEHICLE_METRO, &at, nullptr, &IDENTITY, 1);
    ASSERT_GE(v, 0);
    UpdateVehicleBounds();
    ASSERT_LE(vehicles[v].cellMin[0], 5);
    ASSERT_GE(vehicles[v].cellMax[2], 7);
    int made = -1, count = 0;
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (items[i].inUse) {
            made = i;
            count++;
        }
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(items[made].setEntry, 0);
    EXPECT_EQ(items[made].asleep, 1);
    EXPECT_EQ(items[made].stepped, 1);
    EXPECT_EQ(GetItemSetSpawnMask(0, 5, 2, 7), 3);
    // The next step finds both entries present and makes nothing.
    UpdateVehicleBounds();
    count = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        count += items[i].inUse != 0;
    EXPECT_EQ(count, 1);
}

}  // namespace

class HumanExtrapolationTest : public CodeBuiltVehicleTest {
protected:
    // A standing human 3 whose pelvis faces a quarter turn, every bone in its
    // parent's frame except the waist and the left upper arm, both turned a
    // quarter about their own x axis.
    Human* MakeHuman()
    {
        SetupBoneTemplates();
        Human* h = &humans[3];
        h->inUse = 1;
        h->vehicleIndex = -1;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            h->bones[b].relativeRotation = IDENTITY;
            h->bones[b].rotation = IDENTITY;
            h->bones[b].position = {-1.0f, -1.0f, -1.0f};
        }
        h->bones[0].rotation = QUARTER;
        h->bones[BONE_WAIST].relativeRotation = ABOUT_X;
        h->bones[BONE_LEFT_UPPER_ARM].relativeRotation = ABOUT_X;
        h->netTick = 100;
        h->netPosition = {10.0f, 1.0f, 20.0f};
        h->netPreviousTick = 98;
        h->netPreviousPosition = {8.0f, 1.0f, 20.0f};
        return h;
    }
    static constexpr Mat3 ABOUT_X = {{1, 0, 0, 0, 0, 1, 0, -1, 0}};
};

TEST_F(HumanExtrapolationTest, PelvisIsCarriedAndTheBonesHangFromIt)
{
    Human* h = MakeHuman();
    gameTick = 104;
    ExtrapolateMovingObjects();
    const Vec3 p = h->bones[0].position;
    EXPECT_FLOAT_EQ(p.x, 14.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 20.0f);
    // The waist's rotation is its own turn applied before the pelvis's.
    const Mat3 waist = {{0, 0, -1, 1, 0, 0, 0, -1, 0}};
    for (int i = 0; i < 9; i++)
        EXPECT_FLOAT_EQ(h->bones[BONE_WAIST].rotation.m[i], waist.m[i]) << i;
    struct Case {
        int bone;
        Vec3 fromPelvis;
    };
    const Case cases[] = {
        {BONE_WAIST, {0.125f, 0.125f, 0.0f}},
        {BONE_CHEST, {0.375f, 0.125f, 0.0f}},
        // The joint point lies in the chest's frame, the rest of the offset in
        // the arm's own.
        {BONE_LEFT_UPPER_ARM, {0.4375f, 0.2890625f, 0.1875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        const Vec3 b = h->bones[c.bone].position;
        EXPECT_NEAR(b.x - p.x, c.fromPelvis.x, 1e-5f);
        EXPECT_NEAR(b.y - p.y, c.fromPelvis.y, 1e-5f);
        EXPECT_NEAR(b.z - p.z, c.fromPelvis.z, 1e-5f);
    }
    // A leg chain with no turn of its own lies at its rest offset turned with
    // the pelvis.
    Vec3 foot;
    const Vec3 rest = BoneRestOffset(HUMAN_BONE_COUNT - 1);
    ZDMultiplyVec3Mat3(&foot, &rest, &QUARTER);
    EXPECT_NEAR(h->bones[HUMAN_BONE_COUNT - 1].position.x - p.x, foot.x, 1e-5f);
    EXPECT_NEAR(h->bones[HUMAN_BONE_COUNT - 1].position.y - p.y, foot.y, 1e-5f);
    EXPECT_NEAR(h->bones[HUMAN_BONE_COUNT - 1].position.z - p.z, foot.z, 1e-5f);
}

TEST_F(HumanExtrapolationTest, CarryStopsAt64TicksAndACurrentSampleStaysPut)
{
    Human* h = MakeHuman();
    gameTick = 300;
    ExtrapolateMovingObjects();
    EXPECT_FLOAT_EQ(h->bones[0].position.x, 74.0f);

    h = MakeHuman();
    gameTick = 100;
    ExtrapolateMovingObjects();
    EXPECT_EQ(h->bones[0].position.x, -1.0f);
    EXPECT_EQ(h->bones[BONE_WAIST].position.x, -1.0f);

    // Shown to the client but not sampled yet: nothing to carry it from.
    h = MakeHuman();
    h->netTick = NO_SAMPLE_TICK;
    h->netPreviousTick = NO_SAMPLE_TICK;
    gameTick = 104;
    ExtrapolateMovingObjects();
    EXPECT_EQ(h->bones[0].position.x, -1.0f);
    EXPECT_EQ(h->bones[BONE_WAIST].position.x, -1.0f);
}

TEST_F(HumanExtrapolationTest, ASeatedHumanKeepsItsLegs)
{
    Human* h = MakeHuman();
    h->vehicleIndex = 0;
    gameTick = 101;
    ExtrapolateMovingObjects();
    EXPECT_FLOAT_EQ(h->bones[0].position.x, 11.0f);
    EXPECT_NE(h->bones[BONE_RIGHT_HAND].position.x, -1.0f);
    for (int b = BONE_LEFT_THIGH; b < HUMAN_BONE_COUNT; b++)
        EXPECT_EQ(h->bones[b].position.x, -1.0f) << b;
}
