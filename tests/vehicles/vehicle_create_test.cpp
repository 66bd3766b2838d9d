// Vehicle creation: the fields each type's record starts with, the rigid
// bodies and joints it owns, the creation event, full tables, and the trains
// of the test track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/vec3_ops.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "vehicle_fixture.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Drives vl_CreateVehicle and SpawnTrains and reads the results from the shared tables: vehicle
// records, rigid bodies, joints, the event queue and the creation hook. Most tests go through
// Create, which supplies a default place, rotation and spawn kind, then look up the record by the
// index it returns, or expect -1 for a refusal. BodiesInUse and JointsInUse count occupied slots,
// which shows what a creation took and what a refused one gave back. Expectations of a fixed index
// or event number hold only if the tables start empty, so a test that creates vehicles in a loop
// clears them in each round.
const Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Adds up the comparison rather than the field, so a slot counts once whatever non-zero value its
// inUse holds.
int BodiesInUse()
{
    int n = 0;
    for (const RigidBody& b : rigidBodies)
        n += b.inUse != 0;
    return n;
}

int JointsInUse()
{
    int n = 0;
    for (const Joint& j : joints)
        n += j.inUse != 0;
    return n;
}

// Returns the new record's index, or -1 when creation is refused. A null velocity means the
// vehicle starts at rest. The default spawn kind is 3 rather than 0, so finding it in the record
// shows that it was copied and not merely cleared.
int Create(int type, const Vec3& at = {10.0f, 2.0f, -4.0f}, const Vec3* velocity = nullptr,
           const Mat3& rotation = IDENTITY, int spawnKind = 3)
{
    return vl_CreateVehicle(type, &at, velocity, &rotation, spawnKind);
}

using VehicleCreateTest = CodeBuiltVehicleTest;

TEST_F(VehicleCreateTest, EachTypeStartsWithItsClassEngineListsAndBodies)
{
    struct Case {
        int type;
        int32_t vehicleClass;
        float enginePower;
        int parts, wheels, seats;
        int driven0, driven1;
        int bodies, joints;
    };
    // Bodies are one for the vehicle, one per wheel and any extras. Six wheels give 1 + 6 = 7.
    // Type 12 has no wheels but a second body held by two joints, so 2 and 2; type 13 has 1 + 4
    // wheels + 2 more = 7 bodies and 4 joints. The driven wheel numbers are filled in even for
    // type 12, which has no wheels to drive.
    const Case cases[] = {
        {1, 1, 213.0f, 20, 4, 4, 2, 3, 5, 0},          {2, 1, 213.0f * 0.4375f, 18, 4, 2, 2, 3, 5, 0},
        {10, 1, 213.0f, 22, 6, 2, 2, 3, 7, 0},         {11, 0, 0.0f, 10, 4, 0, 2, 3, 5, 0},
        {12, 2, 0.0f, 20, 0, 4, 2, 3, 2, 2},           {13, 0, 0.0f, 20, 4, 0, 2, 3, 7, 4},
        {15, 1, 213.0f * 0.875f, 20, 4, 4, 0, 1, 5, 0}, {5, 1, 213.0f * 1.5f, 20, 4, 2, 2, 3, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // With the previous row's vehicle gone, the new one must land in record 0 and the body and
        // joint counts cover it alone. The types are then set up from an empty folder, so no model
        // file can change the figures.
        ClearVehicleWorld();
        TempDir empty;
        SetUpVehicleTypesIn(empty.path());
        const int v = Create(c.type);
        ASSERT_EQ(v, 0);
        const Vehicle& r = vehicles[v];
        EXPECT_EQ(r.inUse, 1);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.vehicleClass, c.vehicleClass);
        EXPECT_EQ(r.health, 100);
        // ExpireVehicles does not count this value down, so a new vehicle stays until something
        // sets a shorter lifetime.
        EXPECT_EQ(r.lifetime, 0xFFFF);
        EXPECT_EQ(r.controlFlags, 4);
        EXPECT_EQ(r.spawnKind, 3);
        EXPECT_EQ(r.aiDriver, -1);
        EXPECT_EQ(r.driverPlayer, -1);
        EXPECT_EQ(r.ownerPlayer, -1);
        EXPECT_EQ(r.engineVoice, -1);
        EXPECT_FLOAT_EQ(r.enginePower, c.enginePower);
        EXPECT_EQ(r.engineInertia, 12.0f);
        EXPECT_EQ(r.clutchEngineFactor, 200.0f);
        EXPECT_EQ(r.torqueDivisor, 0.005f);
        EXPECT_EQ(r.partCount, c.parts);
        EXPECT_EQ(r.wheelCount, c.wheels);
        EXPECT_EQ(r.seatCount, c.seats);
        EXPECT_EQ(r.drivenWheelCount, 2);
        EXPECT_EQ(r.drivenWheels[0], c.driven0);
        EXPECT_EQ(r.drivenWheels[1], c.driven1);
        // Unused links must be -1, because 0 is the index of a real vehicle.
        for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
            EXPECT_EQ(r.linkedVehicles[k], -1);
        EXPECT_EQ(BodiesInUse(), c.bodies);
        EXPECT_EQ(JointsInUse(), c.joints);
        for (int p = 0; p < r.partCount; p++)
            EXPECT_EQ(r.parts[p].hitPoints, 8);
        for (int w = 0; w < r.wheelCount; w++) {
            EXPECT_EQ(r.wheels[w].hitPoints, 8);
            EXPECT_EQ(r.wheels[w].contactMargin, 0.125f);
            // Wheels and the main body carry different kinds, which is how a body found in the
            // table can be told apart as one or the other.
            EXPECT_EQ(rigidBodies[r.wheels[w].bodyIndex].kind, BODY_VEHICLE_PART);
        }
        EXPECT_EQ(rigidBodies[r.bodyIndex].kind, BODY_VEHICLE);
        EXPECT_EQ(rigidBodies[r.bodyIndex].mass, vehicleTypes[c.type].mass);
    }
}

// A created Limo carries its type's parts: the toughness that a hit is
// taken against and which parts are panes that can be shot off.
TEST_F(VehicleCreateTest, ALimosPartsKeepTheirToughnessAndPanes)
{
    ClearVehicleWorld();
    TempDir empty;
    SetUpVehicleTypesIn(empty.path());
    const int v = Create(VEHICLE_LIMO);
    ASSERT_EQ(v, 0);
    const Vehicle& r = vehicles[v];
    // The nine-entry tables below are read at p - 13, so the count has to be asserted first: part
    // 21 reads entry 8, and a part 22 would read past the end.
    ASSERT_EQ(r.partCount, 22);
    // Parts 13..21: side panes front, middle, rear (left), the windscreen,
    // side panes (right), the rear window and the roof.
    const float toughness[9] = {0, 6, 0, 6, 0, 6, 0, 0, 1};
    const int32_t breakable[9] = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    // Parts 0 to 12 share one answer, toughness 1 and not breakable. From 13 on the tables decide;
    // the roof, entry 8, is the one part there that does not break.
    for (int p = 0; p < r.partCount; p++) {
        EXPECT_EQ(r.parts[p].toughness, p < 13 ? 1.0f : toughness[p - 13]) << "part " << p;
        EXPECT_EQ(r.parts[p].breakable, p < 13 ? 0 : breakable[p - 13]) << "part " << p;
    }
    EXPECT_EQ(r.parts[14].cornerLinks[3], 12);
    EXPECT_EQ(r.parts[18].cornerFractions[2], 0.375f);
}

// Uses a turned vehicle because with the identity rotation a missing or transposed turn would go
// unnoticed.
TEST_F(VehicleCreateTest, BodyAndWheelsArePlacedByTheTurnedMassCentreAndRestPlaces)
{
    // A quarter turn about y: body x goes to world -z, body z to world x.
    const Mat3 turn = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    const Vec3 at = {5.0f, 1.0f, 7.0f};
    const int v = Create(VEHICLE_TOWN_CAR_2, at, nullptr, turn);
    ASSERT_GE(v, 0);
    const VehicleType& t = vehicleTypes[VEHICLE_TOWN_CAR_2];
    const Vec3 mc = t.body.massCentre;
    // The body sits at its mass centre, not at the point given to Create. The offset is turned
    // first: its z part adds to world x and its x part is taken from world z, so an offset of (1,
    // 0, 2) would move the body from (5, 1, 7) to (7, 1, 6).
    const Vec3 centre = {at.x + mc.z, at.y + mc.y, at.z - mc.x};
    const RigidBody& body = rigidBodies[vehicles[v].bodyIndex];
    EXPECT_FLOAT_EQ(body.position.x, centre.x);
    EXPECT_FLOAT_EQ(body.position.y, centre.y);
    EXPECT_FLOAT_EQ(body.position.z, centre.z);
    EXPECT_EQ(body.inertia[0], t.body.inertia.x);
    EXPECT_EQ(body.inertia[2], t.body.inertia.z);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const VehicleWheel& wheel = vehicles[v].wheels[w];
        const Vec3 r = t.body.wheels[w].restPosition;
        // The record keeps the rest place in the vehicle's own axes; only the wheel's position is
        // turned into the world.
        EXPECT_EQ(wheel.restPosition.z, r.z);
        // Wheels are measured from the mass centre, not from the creation point, and go through
        // the same turn as the centre itself.
        EXPECT_FLOAT_EQ(wheel.position.x, centre.x + r.z);
        EXPECT_FLOAT_EQ(wheel.position.y, centre.y + r.y);
        EXPECT_FLOAT_EQ(wheel.position.z, centre.z - r.x);
        const RigidBody& wb = rigidBodies[wheel.bodyIndex];
        EXPECT_EQ(wb.position.x, wheel.position.x);
        EXPECT_EQ(wb.mass, 12.0f);
        // A solid wheel of radius 0.375 and width 0.25.
        EXPECT_FLOAT_EQ(wb.inertia[0], 0.0703125f);
        // The figures leave out the mass of 12. About the axle, x, it is r² / 2 = 0.140625 / 2 =
        // 0.0703125; across it, (3r² + w²) / 12 = (0.421875 + 0.0625) / 12 = 0.040364583.
        EXPECT_FLOAT_EQ(wb.inertia[1], 0.040364583f);
        EXPECT_FLOAT_EQ(wb.inertia[2], 0.040364583f);
    }
}

// Each hanging body is checked twice, by its own position and by the anchor of the joint that
// holds it. If the two disagreed, the joint would start out stretched.
TEST_F(VehicleCreateTest, HelicopterRotorAndTrainBogiesHangFromTheBody)
{
    const Vec3 at = {0.0f, 10.0f, 0.0f};
    const int heli = Create(VEHICLE_HELICOPTER, at);
    ASSERT_GE(heli, 0);
    const Vehicle& h = vehicles[heli];
    // Offsets are taken from the body's actual position, since the mass centre may not lie at the
    // creation point.
    const Vec3 centre = rigidBodies[h.bodyIndex].position;
    const RigidBody& rotor = rigidBodies[h.rotorBody];
    EXPECT_EQ(rotor.mass, 160.0f);
    EXPECT_FLOAT_EQ(rotor.position.y, centre.y + 1.5f);
    // These fit a disc turning about y, again without the mass: radius 4 gives 16 / 2 = 8 about
    // the axis, and thickness 0.25 gives (48 + 0.0625) / 12 = 4.0052085 across it.
    EXPECT_EQ(rotor.inertia[0], 4.0052085f);
    EXPECT_EQ(rotor.inertia[1], 8.0f);
    EXPECT_EQ(rotor.coefficients[0], 4.0f);
    EXPECT_EQ(rotor.coefficients[1], 0.125f);
    EXPECT_EQ(rotor.coefficients[2], 4.0f);
    EXPECT_EQ(joints[h.rotorJoint].kind, JOINT_POINT);
    EXPECT_EQ(joints[h.rotorJoint].anchorA.y, 1.5f);
    EXPECT_EQ(joints[h.rotorLink].kind, JOINT_ROTATION_LINK);

    const int train = Create(VEHICLE_TRAIN, at);
    ASSERT_GE(train, 0);
    const Vehicle& t = vehicles[train];
    const Vec3 tc = rigidBodies[t.bodyIndex].position;
    const RigidBody& front = rigidBodies[t.frontBogieBody];
    const RigidBody& rear = rigidBodies[t.rearBogieBody];
    EXPECT_EQ(front.mass, 80000.0f);
    EXPECT_FLOAT_EQ(front.position.y, tc.y - 1.0f);
    // The front bogie lies towards -z, the rear one towards +z, each 6 from the body, matching the
    // anchors checked below.
    EXPECT_FLOAT_EQ(front.position.z, tc.z - 6.0f);
    EXPECT_FLOAT_EQ(rear.position.y, tc.y - 1.25f);  // a quarter below its anchor
    EXPECT_FLOAT_EQ(rear.position.z, tc.z + 6.0f);
    EXPECT_EQ(joints[t.frontBogieJoint].anchorA.z, -6.0f);
    EXPECT_EQ(joints[t.rearBogieJoint].anchorA.z, 6.0f);
    EXPECT_EQ(joints[t.frontBogieLink].kind, JOINT_ROTATION_LINK);
    EXPECT_EQ(joints[t.rearBogieLink].kind, JOINT_ROTATION_LINK);
    // A car has none of these.
    const int car = Create(VEHICLE_METRO);
    // One or two words from each group, rotor and bogies. They must be -1, as 0 would point at a
    // real body or joint.
    for (int32_t word : {vehicles[car].rotorBody, vehicles[car].rotorLink, vehicles[car].frontBogieBody,
                         vehicles[car].rearBogieLink})
        EXPECT_EQ(word, -1);
}

// A part created at rest under a moving body would be jerked along by its joint on the first step,
// so the rotor has to start with the body's velocity.
TEST_F(VehicleCreateTest, VelocityIsSharedByEveryBodyOrLeftAtRest)
{
    const Vec3 moving = {0.25f, 0.0f, -0.5f};
    const int a = Create(VEHICLE_HELICOPTER, {0, 5, 0}, &moving);
    const int b = Create(VEHICLE_TRAIN, {40, 5, 0});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(vehicles[a].velocity.z, -0.5f);
    EXPECT_EQ(vehicles[a].previousVelocity.x, 0.25f);
    for (int body : {vehicles[a].bodyIndex, vehicles[a].rotorBody})
        EXPECT_EQ(rigidBodies[body].velocity.z, -0.5f);
    EXPECT_EQ(vehicles[b].velocity.x, 0.0f);
    // One body of each sort the train owns: the main body, a bogie and the last wheel.
    for (int body : {vehicles[b].bodyIndex, vehicles[b].frontBogieBody, vehicles[b].wheels[3].bodyIndex})
        EXPECT_EQ(rigidBodies[body].velocity.x, 0.0f);
}

TEST_F(VehicleCreateTest, ARecordReusedCarriesNothingOfItsLastVehicle)
{
    const int v = Create(VEHICLE_LIMO);
    Vehicle* r = &vehicles[v];
    // Values a creation would not give, so a field left uncleared shows up below.
    r->physicsNodeCount = 5;
    r->jointCount = 3;
    r->partBroken[4] = 1;
    r->steer = 0.5f;
    r->throttle = 1.0f;
    r->gear = 3;
    r->crashValue = 2.0f;
    r->inUse = 0;  // freed without clean-up, as a reset does
    // Getting the same index back is what makes the test meaningful: the checks through r then
    // read the new vehicle in the old record.
    ASSERT_EQ(Create(VEHICLE_METRO), v);
    EXPECT_EQ(r->physicsNodeCount, 0);
    EXPECT_EQ(r->jointCount, 0);
    EXPECT_EQ(r->partBroken[4], 0);
    EXPECT_EQ(r->steer, 0.0f);
    EXPECT_EQ(r->throttle, 0.0f);
    EXPECT_EQ(r->gear, 0);
    EXPECT_EQ(r->crashValue, 0.0f);
    // The start value is 4, not 0, so clearing the record alone is not enough; creation has to set
    // this field afterwards.
    EXPECT_EQ(r->controlFlags, 4);
}

TEST_F(VehicleCreateTest, AFullTableTakesTheOneFreeRecordThenRefuses)
{
    // Only the flags are set; these records own no bodies, so the body count below reflects real
    // creations alone.
    for (int i = 0; i < MAX_VEHICLES; i++)
        vehicles[i].inUse = 1;
    vehicles[300].inUse = 0;
    EXPECT_EQ(Create(VEHICLE_METRO), 300);
    // Taken after the successful creation, so the comparison covers the refused one alone.
    const int bodies = BodiesInUse();
    const int32_t write = gameEventWrite;
    EXPECT_EQ(Create(VEHICLE_METRO), -1);
    EXPECT_EQ(BodiesInUse(), bodies);
    EXPECT_EQ(gameEventWrite, write);
}

TEST_F(VehicleCreateTest, UndefinedTypesAreRefused)
{
    // The values just outside the range at both ends, one far outside, and 14, which lies inside
    // the range but has no definition. A range check alone would let 14 through.
    for (int type : {-1, 14, VEHICLE_TYPE_COUNT, 1000}) {
        EXPECT_EQ(Create(type), -1) << type;
        EXPECT_EQ(vehicles[0].inUse, 0);
    }
    EXPECT_EQ(BodiesInUse(), 0);
    // Index 0 also shows that the refusals used up no record.
    EXPECT_EQ(Create(VEHICLE_PICKUP), 0);  // the chat command's type exists
}

TEST_F(VehicleCreateTest, RunningOutOfBodiesOrJointsLeavesNothingBehind)
{
    // Leave room for fewer bodies than each type needs: body + 6 wheels for
    // the truck, body + wheels + two bogies for the train, body + rotor for
    // the helicopter.
    struct Case {
        int type;
        int freeBodies;
        int freeJoints;
    };
    // Each row fails at a different stage. The truck needs 7 bodies and gets none, then one too
    // few. The train needs 7 and gets 6, the helicopter 2 and gets 1. The last two rows have
    // bodies enough but are one joint short, 3 of 4 and 1 of 2, so bodies already taken must be
    // given back.
    const Case cases[] = {{VEHICLE_TRUCK, 0, MAX_JOINTS}, {VEHICLE_TRUCK, 6, MAX_JOINTS},
                          {VEHICLE_TRAIN, 6, MAX_JOINTS}, {VEHICLE_HELICOPTER, 1, MAX_JOINTS},
                          {VEHICLE_TRAIN, 8, 3},          {VEHICLE_HELICOPTER, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.freeBodies << " " << c.freeJoints);
        ResetRigidBodies();
        ResetJointTables();
        // Slots from freeBodies up are marked as taken, leaving exactly that many free at the
        // start of the table.
        for (int b = c.freeBodies; b < MAX_RIGID_BODIES; b++)
            rigidBodies[b].inUse = 1;
        for (int j = c.freeJoints; j < MAX_JOINTS; j++)
            joints[j].inUse = 1;
        // The flags above were set by hand, so the joint code has to look for its free slots again
        // before it is used.
        RescanFreeJoints();
        // Creation events come only from the host. As a client the unchanged event count below
        // would prove nothing.
        isHost = 1;
        const int32_t write = gameEventWrite;
        EXPECT_EQ(Create(c.type), -1);
        // Slots that were free before the attempt must be free again, whichever stage it failed
        // at.
        for (int b = 0; b < c.freeBodies; b++)
            EXPECT_EQ(rigidBodies[b].inUse, 0) << b;
        for (int j = 0; j < c.freeJoints && j < MAX_JOINTS; j++)
            EXPECT_EQ(joints[j].inUse, 0) << j;
        EXPECT_EQ(vehicles[0].inUse, 0);
        EXPECT_EQ(gameEventWrite, write);
    }
}

TEST_F(VehicleCreateTest, OnlyTheHostWritesTheCreationEventAndTheHookSeesEveryVehicle)
{
    // The hook lambda captures nothing, so what it writes to must be static. The counter is then
    // reset by hand, since a static keeps its value if the test is repeated.
    static int hooked[4];
    static int hookCount;
    hookCount = 0;
    vehicleCreationHook = [](int v) { hooked[hookCount++] = v; };
    isHost = 0;
    gameTick = 77;
    ASSERT_EQ(Create(VEHICLE_METRO), 0);
    EXPECT_EQ(gameEventWrite, 0);
    isHost = 1;
    // Spawn kind 5 differs from Create's default, so args[2] shows that the caller's value reached
    // the event.
    ASSERT_EQ(Create(VEHICLE_TRUCK, {0, 0, 0}, nullptr, IDENTITY, 5), 1);
    ASSERT_EQ(gameEventWrite, 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_VEHICLE_CREATED);
    EXPECT_EQ(e.tick, 77);
    EXPECT_EQ(e.args[0], 1);
    EXPECT_EQ(e.args[1], VEHICLE_TRUCK);
    EXPECT_EQ(e.args[2], 5);
    // Two calls for one event: the hook ran for the client's vehicle as well.
    ASSERT_EQ(hookCount, 2);
    EXPECT_EQ(hooked[0], 0);
    EXPECT_EQ(hooked[1], 1);
}

// Checks the empty track, a normal track and a full vehicle table in turn; the last part relies on
// the two trains made before it.
TEST_F(VehicleCreateTest, TrainsStandAtEveryCheckpointTurnedToItsHeading)
{
    SpawnTrains();  // no checkpoints: no trains
    EXPECT_EQ(vehicles[0].inUse, 0);

    trackCheckpointCount = 2;
    trackCheckpoints[0] = {10.0f, 1.0f, 20.0f, 0.0f, 0.0f};
    // The fourth number is the heading in radians, here a quarter turn; the first checkpoint has
    // heading 0 and so gives an unturned train.
    trackCheckpoints[1] = {-30.0f, 4.0f, 5.0f, 1.5707964f, 0.0f};
    EXPECT_EQ(SpawnTrains(), 0);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Vehicle& t = vehicles[i];
        ASSERT_EQ(t.inUse, 1);
        EXPECT_EQ(t.type, VEHICLE_TRAIN);
        EXPECT_EQ(t.spawnKind, 1);
        EXPECT_EQ(t.trainStop, i);
        EXPECT_EQ(t.position.x, trackCheckpoints[i].x);
        // Trains are placed 2 above their checkpoint: 1 becomes 3 and 4 becomes 6.
        EXPECT_EQ(t.position.y, trackCheckpoints[i].y + 2.0f);
        EXPECT_EQ(t.velocity.x, 0.0f);
    }
    EXPECT_EQ(vehicles[0].rotation.m[0], 1.0f);
    // A quarter turn about the vertical moves the third row off +z.
    EXPECT_NEAR(std::fabs(vehicles[1].rotation.m[8]), 0.0f, 1e-6f);
    // Entries 6 and 8 are the x and z of the third row. The absolute value leaves open which way
    // the quarter turn goes.
    EXPECT_NEAR(std::fabs(vehicles[1].rotation.m[6]), 1.0f, 1e-6f);

    // A full table: nothing changes, no trainStop is written.
    for (int i = 2; i < MAX_VEHICLES; i++)
        vehicles[i].inUse = 1;
    // A marker value. With no record free, creation returns -1, and SpawnTrains must notice that
    // before using it as an index to store the stop.
    vehicles[0].trainStop = 9;
    SpawnTrains();
    EXPECT_EQ(vehicles[0].trainStop, 9);
    EXPECT_EQ(vehicles[1].trainStop, 1);
}

}  // namespace
