// Cars whose bodies are built in code (no model file) collide as model-based
// ones do: their body nodes probe the world and other vehicles, and their
// solid parts are faces that other vehicles' probes and the traces meet.
#include <gtest/gtest.h>

#include <cmath>

#include "collision/trace.h"
#include "collision/vehicle_traces.h"
#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "sim/game_state.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "support/temp_dir.h"
#include "vehicle_fixture.h"
#include "vehicles/vehicle_physics.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/block_map.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

constexpr CellValue SOLID_CUBE = CELL_KIND_CUBE | 0xFFFu;
constexpr int CAR = VEHICLE_TOWN_CAR_2;

class CodeBuiltCollisionTest : public CodeBuiltDrivingTest
{
protected:
    void SetUp() override
    {
        CodeBuiltDrivingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitBlockWorldMemory(), 1);
    }
    void TearDown() override
    {
        ResetBlockMaps();
        CodeBuiltDrivingTest::TearDown();
    }

    static int Car(const Vec3& at)
    {
        const Mat3 r = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        return vl_CreateVehicle(CAR, &at, nullptr, &r, 1);
    }

    // One physics step with the car's driver inputs (automatic, forward).
    static void Step(int n, float pedal)
    {
        Vehicle* v = &vehicles[n];
        v->shiftPlane = 2.0f;
        v->shiftLever = -1.0f;
        v->throttle = pedal;
        v->controlFlags = 0;
        StepPhysics();
        gameTick++;
    }

    static Vec3 BodyVelocity(int n) { return rigidBodies[vehicles[n].bodyIndex].velocity; }
};

TEST_F(CodeBuiltCollisionTest, EveryBodyNodeIsAProbePointAndEverySolidFaceLooksOutward)
{
    for (int type : {VEHICLE_TOWN_CAR_2, VEHICLE_METRO, VEHICLE_LIMO, VEHICLE_TRUCK, VEHICLE_TRAILER, 17}) {
        const VehicleType& t = vehicleTypes[type];
        const VehicleModel& m = vehicleModels[type];
        ASSERT_FALSE(t.hasModelFile) << "type " << type;
        ASSERT_EQ(m.centredVertexCount, t.body.nodeCount) << "type " << type;
        for (int i = 0; i < m.centredVertexCount; i++) {
            const Vec3 want = VecSub(t.body.nodes[i].position, t.body.centroid);
            EXPECT_FLOAT_EQ(m.centredVertices[i].x, want.x);
            EXPECT_FLOAT_EQ(m.centredVertices[i].y, want.y);
            EXPECT_FLOAT_EQ(m.centredVertices[i].z, want.z);
        }
        ASSERT_GT(m.polygonCount, 0) << "type " << type;
        EXPECT_EQ(m.polygonCount, t.collisionFaceCount) << "type " << type;
        EXPECT_EQ(m.collisionFaceCount, m.polygonCount);
        EXPECT_EQ(m.collisionVertexCount, m.centredVertexCount);
        for (int f = 0; f < m.polygonCount; f++) {
            const VehicleModelPolygon& p = m.polygons[f];
            Vec3 middle = {0, 0, 0};
            for (int c = 0; c < p.cornerCount; c++)
                middle = VecAdd(middle, m.centredVertices[p.corners[c]]);
            const Vec3& a = m.centredVertices[p.corners[0]];
            const Vec3 n = VecCross(VecSub(m.centredVertices[p.corners[2]], a), VecSub(m.centredVertices[p.corners[1]], a));
            // The traces hit a face from the side its normal faces.
            EXPECT_GE(VecDot(n, middle), 0.0f) << "type " << type << " face " << f;
            EXPECT_FLOAT_EQ(VecDot(m.collisionNormals[f], middle) >= 0.0f, 1.0f);
        }
    }
}

TEST_F(CodeBuiltCollisionTest, ARayFromOutsideMeetsTheCarsSideAndABulletPathThroughItIsTraced)
{
    const int n = Car({100.0f, 1.0f, 100.0f});
    ASSERT_GE(n, 0);
    StepPhysics();  // bounds from the body
    const Vehicle& v = vehicles[n];
    const Vec3 from = {v.position.x - 20.0f, v.position.y, v.position.z};
    const Vec3 to = {v.position.x + 20.0f, v.position.y, v.position.z};
    ASSERT_EQ(TraceVehicleParts(n, &from, &to), 1);
    // The left side, facing the ray.
    EXPECT_LT(traceHit.point.x, v.position.x);
    EXPECT_LT(traceHit.normal.x, -0.5f);
    ASSERT_EQ(TraceVehicle(n, &from, &to, 0), 1);
    EXPECT_LT(traceHit.point.x, v.position.x);
    // From inside outward nothing is met: the faces are one-sided.
    EXPECT_EQ(TraceVehicleParts(n, &v.position, &to), 0);
}

TEST_F(CodeBuiltCollisionTest, ACarDrivenAtABeamAboveItsWheelsIsStoppedByItsBody)
{
    // Block map 0 starts 1.25 above the ground: its first row of cells is a
    // beam the wheels pass under and the body does not.
    const Vec3 origin = {80.0f, 1.25f, 80.0f};
    InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
    for (int x = 0; x < 12; x++)
        StoreCell(0, x, 0, 10, SOLID_CUBE);  // z 120..124
    const float beamFar = 124.0f;

    const int n = Car({100.0f, 1.0f, 140.0f});
    ASSERT_GE(n, 0);
    for (int t = 0; t < 60; t++)
        Step(n, 0.0f);
    ASSERT_GT(vehicles[n].position.z, 135.0f);

    // Full throttle toward -z for long enough to cross the beam many times
    // over.
    float nearest = 1e9f;
    for (int t = 0; t < 900; t++) {
        Step(n, 1.0f);
        nearest = std::fmin(nearest, vehicles[n].position.z);
    }
    EXPECT_GT(nearest, beamFar) << "the car went through the beam";
    EXPECT_LT(nearest, 135.0f) << "the car never got going";
    EXPECT_GT(vehicles[n].position.y, 0.0f);
}

TEST_F(CodeBuiltCollisionTest, ACarDrivenIntoAStandingCarPushesItInsteadOfPassingThrough)
{
    const int parked = Car({100.0f, 1.0f, 110.0f});
    const int driven = Car({100.0f, 1.0f, 130.0f});
    ASSERT_GE(parked, 0);
    ASSERT_GE(driven, 0);
    // Both settle: the parked one keeps its hand brake, the driven one gets
    // the throttle after.
    auto step = [&](float pedal) {
        Vehicle* d = &vehicles[driven];
        d->shiftPlane = 2.0f;
        d->shiftLever = -1.0f;
        d->throttle = pedal;
        d->controlFlags = 0;
        vehicles[parked].throttle = 0.0f;
        vehicles[parked].controlFlags = CONTROL_HAND_BRAKE;
        StepPhysics();
        gameTick++;
    };
    for (int t = 0; t < 60; t++)
        step(0.0f);
    const float parkedStart = vehicles[parked].position.z;
    ASSERT_GT(vehicles[driven].position.z - parkedStart, 15.0f);

    float closest = 1e9f;
    for (int t = 0; t < 900; t++) {
        step(1.0f);
        closest = std::fmin(closest, vehicles[driven].position.z - vehicles[parked].position.z);
    }
    // The driven car stays behind the parked one (a car is about 4 long)
    // and has shoved it along -z.
    EXPECT_GT(closest, 2.0f) << "the cars went through each other";
    EXPECT_LT(vehicles[parked].position.z, parkedStart - 1.0f);
    EXPECT_GT(vehicles[driven].position.z, vehicles[parked].position.z);
}

} // namespace
