// The vehicle stage of the physics step: crash damage and the crash-sound
// accumulator, the fall-out height, drag in air and water, the per-class
// controllers it runs, and the coupled body of the pickup type.
#include <gtest/gtest.h>

#include <cmath>

#include "items/item.h"
#include "items/item_types.h"
#include "sim/convex_hulls.h"
#include "sim/item_grid.h"
#include "sim/joint.h"
#include "vehicle_physics_fixture.h"
#include "vehicles/vehicle_model.h"
#include "world/block_map.h"
#include "world/block_types.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class VehicleStepTest : public VehiclePhysicsTest
{
protected:
    void TearDown() override
    {
        if (groundMade)
            ResetWorldMemory();
        ResetBlockMaps();
        ResetItemGrid();
        VehiclePhysicsTest::TearDown();
    }
    // Terrain at height 0 everywhere.
    void FlatGround()
    {
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        groundMade = true;
    }
    bool groundMade = false;

    // Gives the model of a type a box of half size 1 whose six faces are
    // listed in both windings, so that a segment crossing a face from either
    // side hits it.
    static void BoxModel(int type)
    {
        VehicleModel* m = &vehicleModels[type];
        m->centredVertexCount = 8;
        for (int i = 0; i < 8; i++)
            m->centredVertices[i] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        m->polygonCount = 12;
        for (int f = 0; f < 6; f++) {
            for (int w = 0; w < 2; w++) {
                VehicleModelPolygon* p = &m->polygons[2 * f + w];
                p->cornerCount = 4;
                for (int c = 0; c < 4; c++)
                    p->corners[c] = w == 0 ? faces[f][c] : faces[f][3 - c];
            }
        }
    }
    // Vehicle n of the type with a body at x, 10 units up, and its box.
    Vehicle* BoxCar(int n, int type, float x)
    {
        Vehicle* v = Bare(n, type, 0);
        v->position = {x, 10.0f, 0.0f};
        const float inertia[3] = {1, 1, 1};
        v->bodyIndex = Body(v->position, 1000.0f, inertia);
        const float box[6] = {x - 1.0f, 9.0f, -1.0f, x + 1.0f, 11.0f, 1.0f};
        for (int k = 0; k < 6; k++)
            v->bounds[k] = box[k];
        for (int k = 0; k < 3; k++) {
            v->cellMin[k] = (int32_t)(box[k] * 0.25f);
            v->cellMax[k] = (int32_t)(box[3 + k] * 0.25f);
        }
        return v;
    }
    // Body contacts made with body a as their first body.
    static int ContactsFrom(int body)
    {
        int count = 0;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].kind == JOINT_BODY_CONTACT && jointRows[j].indexA == body)
                count++;
        return count;
    }
};

TEST_F(VehicleStepTest, CrashAccumulatorAndSounds)
{
    struct Case
    {
        int type;
        float change;       // velocity change this tick
        float accumulator;  // before
        float after;
        int sounds;
        float volume;
        int health;  // after the tick, from 100
    };
    const Case cases[] = {
        {1, 0.11666667f, 0.0f, 0.875f, 0, 0.0f, 100},  // at the threshold: accumulated, no damage
        {1, 0.2f, 0.0f, 1.5f, 0, 0.0f, 78},             // 10 + 60 x 0.2 = 22 points
        {1, 0.2f, 1.0f, 0.5f, 1, 1.25f, 78},            // 2.5 plays at half volume, then loses 2
        {1, 0.5f, 0.0f, 3.75f - 2.0f, 1, 1.875f, 60},   // 40 points
        {1, 0.05f, 0.0f, 0.375f, 0, 0.0f, 100},
        {1, 0.0f, 0.6f, 0.0f, 1, 0.3f, 100},            // quiet: flushes with one sound
        {1, 0.0f, 0.5f, 0.0f, 0, 0.0f, 100},            // 0.5 is not above the flush level
        {1, 0.033333335f, 0.6f, 0.0f, 1, 0.3f, 100},    // exactly 1/30 counts as quiet
        {14, 0.5f, 0.6f, 0.6f, 0, 0.0f, 100},           // type 14 never crashes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.change << " " << c.accumulator);
        ResetSimState();
        ResetVehicleTables();
        isHost = 1;
        Vehicle* v = Bare(0, c.type, 0);
        v->position = {5, 6, 7};
        v->previousVelocity = {0, 0, 0};
        v->velocity = {c.change, 0, 0};
        v->crashValue = c.accumulator;
        const int32_t before = gameEventWrite;
        StepVehicles();
        EXPECT_NEAR(v->crashValue, c.after, 1e-6f);
        EXPECT_EQ(v->health, c.health);
        ExpectVecNear(v->previousVelocity, v->velocity, 0.0f);
        ASSERT_EQ(gameEventWrite - before, c.sounds);
        if (c.sounds) {
            EXPECT_EQ(LastEvent().type, EVENT_SOUND);
            EXPECT_EQ(LastEvent().args[0], vehicleSounds.crash);
            EXPECT_NEAR(EventWordFloat(LastEvent().args[4]), c.volume, 1e-6f);
            const float pitch = EventWordFloat(LastEvent().args[5]);
            EXPECT_GE(pitch, 0.875f);
            EXPECT_LE(pitch, 0.875f + 255.0f / 1024.0f);
            ExpectVecNear(LastEvent().pointA, {5, 6, 7}, 0.0f);
        }
    }
}

TEST_F(VehicleStepTest, ACrashOnAClientChangesTheAccumulatorWithoutEvents)
{
    isHost = 0;
    Vehicle* v = Bare(0, 1, 0);
    v->velocity = {0.2f, 0, 0};
    v->crashValue = 1.0f;
    const int32_t before = gameEventWrite;
    StepVehicles();
    EXPECT_NEAR(v->crashValue, 0.5f, 1e-6f);
    EXPECT_EQ(gameEventWrite, before);
}

TEST_F(VehicleStepTest, AVehicleBelowTheFallOutHeightExpires)
{
    Vehicle* low = Bare(0, 1, 0);
    low->position = {0, -32.5f, 0};
    Vehicle* edge = Bare(1, 1, 0);
    edge->position = {0, -32.0f, 0};
    StepVehicles();
    EXPECT_EQ(low->lifetime, 0);
    EXPECT_EQ(edge->lifetime, VEHICLE_LIFETIME_PERMANENT);
}

TEST_F(VehicleStepTest, DragPerAxisInAirAndWaterIsLimitedToAnEighthOfTheSpeed)
{
    struct Case
    {
        int axis;
        float speed;
        float y;  // body height; the water is at 23
        float after;
    };
    const Case cases[] = {
        {0, 1.0f, 30.0f, 1.0f - 0.0015f},
        {1, 1.0f, 30.0f, 1.0f - 0.003f},
        {2, 1.0f, 30.0f, 1.0f - 0.000375f},
        {0, 1.0f, 23.0f, 0.875f},             // at the water level: water drag, limited
        {0, 0.2f, 20.0f, 0.188f},
        {2, 0.2f, 20.0f, 0.197f},
        {0, 10.0f, 30.0f, 9.85f},
        {1, 10.0f, 30.0f, 9.7f},
        {1, 40.0f, 30.0f, 35.2f},             // 4.8 asked, 5 allowed
        {1, 50.0f, 30.0f, 43.75f},            // 7.5 asked, limited to 6.25
        {0, -10.0f, 30.0f, -9.85f},
        {0, 0.0f, 30.0f, 0.0f},
    };
    const float saved = waterLevel;
    waterLevel = 23.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.speed << " " << c.y);
        ResetSimState();
        const float inertia[3] = {1, 1, 1};
        const int b = Body({0, c.y, 0}, 1000.0f, inertia);
        float* v = &rigidBodies[b].velocity.x;
        v[c.axis] = c.speed;
        ApplyVehicleDrag(b);
        EXPECT_NEAR(v[c.axis], c.after, 1e-4f);
        for (int k = 0; k < 3; k++) {
            if (k != c.axis) {
                EXPECT_EQ(v[k], 0.0f);
            }
        }
    }
    waterLevel = saved;
}

TEST_F(VehicleStepTest, DragFollowsTheBodyAxes)
{
    const float saved = waterLevel;
    waterLevel = 23.0f;
    const float inertia[3] = {1, 1, 1};
    const int b = Body({0, 30, 0}, 1000.0f, inertia);
    // The body turned a quarter about y: its length axis lies along world x.
    Mat3* r = &rigidBodies[b].rotation;
    const Vec3 up = {0, 1, 0};
    ZDRotateMat3(r, &up, 1.5707964f);
    rigidBodies[b].velocity = {1, 0, 0};
    ApplyVehicleDrag(b);
    EXPECT_NEAR(rigidBodies[b].velocity.x, 1.0f - 0.000375f, 1e-6f);
    waterLevel = saved;
}

TEST_F(VehicleStepTest, TheStepRunsEachClassController)
{
    Vehicle* car = Bare(0, 1, 1);
    car->shiftPlane = 0.0f;
    car->shiftLever = -1.0f;
    Vehicle* heli = Bare(1, 12, 2);
    heli->engineRevs = 100;
    Vehicle* trailer = Bare(2, 11, 0);
    trailer->shiftPlane = 0.0f;
    trailer->shiftLever = -1.0f;
    Vehicle* train = Bare(3, 13, 0);
    train->position = {0, 0, 5000};
    train->velocity = {0, 0, -0.1f};
    train->previousVelocity = train->velocity;
    StepVehicles();
    EXPECT_EQ(car->gear, 1);
    EXPECT_EQ(heli->engineRevs, 90);     // no pilot: runs down
    EXPECT_EQ(trailer->gear, 0);         // class 0 has no gearbox
    EXPECT_EQ(train->engineRevs, 720);   // 7200 x 0.1
}

TEST_F(VehicleStepTest, ThePickupsCoupledBodyIsKeptUpright)
{
    Vehicle* v = Bare(0, 17, 1);
    const float inertia[3] = {1, 1, 1};
    v->bodyIndex = Body({0, 10, 0}, 1000.0f, inertia);
    v->linkBody = Body({0, 12, 0}, 100.0f, inertia);
    v->linkJoint = LinkBodyRotations(v->bodyIndex, v->linkBody);
    ASSERT_GE(v->linkJoint, 0);
    v->linkCount = 1;
    Mat3* tilted = &rigidBodies[v->linkBody].rotation;
    const Vec3 x = {1, 0, 0};
    ZDRotateMat3(tilted, &x, 0.5f);
    const Vec3 u = Mat3Row(*tilted, 1);
    StepVehicles();
    const JointRow& row = jointRows[v->linkJoint];
    ExpectVecNear(row.direction, VecScale(VecCross(u, Vec3{0, 1, 0}), 1.0f / 16.0f), 1e-6f);
    EXPECT_EQ(row.axisDriveOn, 1);
    ExpectVecNear(row.axisDrive, {0, 1, 0}, 0.0f);
    // Without a link nothing is aimed.
    jointRows[v->linkJoint].axisDriveOn = 0;
    v->linkCount = 0;
    StepVehicles();
    EXPECT_EQ(jointRows[v->linkJoint].axisDriveOn, 0);
}

TEST_F(VehicleStepTest, OverlappingVehiclesProbeEachOtherExceptCoupledPairsAndTheTruckIntoItsTrailer)
{
    struct Case
    {
        int typeA, typeB;
        float bx;        // b's position; a stands at 0
        int coupled;     // 1: a names b, 2: b names a
        int classB;
        int fromA, fromB;  // contacts a makes probing b, and b probing a
    };
    const Case cases[] = {
        {1, 1, 1.5f, 0, 0, 4, 4},   // a's four corners at x = 1 lie inside b, and the reverse
        {1, 1, 1.5f, 1, 0, 0, 0},   // coupled either way: no contacts
        {1, 1, 1.5f, 2, 0, 0, 0},
        {10, 11, 1.5f, 0, 0, 0, 4}, // the truck does not probe its trailer...
        {11, 10, 1.5f, 0, 0, 4, 0}, // ...but the trailer probes the truck
        {1, 1, 1.5f, 0, 3, 0, 0},   // class 3 takes no part
        {1, 1, 3.5f, 0, 0, 0, 0},   // boxes apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeA << " " << c.typeB << " " << c.bx << " " << c.coupled << " "
                                        << c.classB);
        ResetSimState();
        ResetVehicleTables();
        FlatGround();
        BoxModel(c.typeA);
        BoxModel(c.typeB);
        Vehicle* a = BoxCar(0, c.typeA, 0.0f);
        Vehicle* b = BoxCar(1, c.typeB, c.bx);
        b->vehicleClass = c.classB;
        if (c.coupled == 1)
            a->linkedVehicles[3] = 1;
        if (c.coupled == 2)
            b->linkedVehicles[0] = 0;
        StepVehicles();
        EXPECT_EQ(ContactsFrom(a->bodyIndex), c.fromA);
        EXPECT_EQ(ContactsFrom(b->bodyIndex), c.fromB);
        ResetWorldMemory();
        groundMade = false;
    }
}

TEST_F(VehicleStepTest, AWheelOnTheGroundGetsAContactAtEachEndOfItsAxle)
{
    FlatGround();
    Vehicle* v = WithWheels(0, 1, 1);
    v->vehicleClass = 0;
    const int w = v->wheels[0].bodyIndex;
    rigidBodies[w].position = {0.0f, 0.3f, 0.0f};  // 0.075 into the ground
    v->wheels[0].spin = 0.25f;
    v->wheels[0].angle = 1.0f;
    rigidBodies[w].velocity = {0.5f, 0.0f, 0.0f};
    rigidBodies[w].scrape = 3.0f;
    CollideVehicleWheel(0, 0);
    int contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (!joints[j].inUse || joints[j].kind != JOINT_WORLD_CONTACT)
            continue;
        contacts++;
        EXPECT_EQ(jointRows[j].indexA, w);
        EXPECT_NEAR(jointRows[j].armA.y, -0.3f, 1e-5f);
        EXPECT_NEAR(std::fabs(jointRows[j].armA.x), 0.125f, 1e-5f);  // the axle's two ends
        ExpectVecNear(jointRows[j].direction, {0, 1, 0}, 1e-6f);
        EXPECT_NEAR(jointRows[j].bias, (0.375f - 0.3f) / 32.0f, 1e-6f);
        EXPECT_FLOAT_EQ(jointRows[j].friction, 1.2f);
        EXPECT_FLOAT_EQ(jointRows[j].gain, 1.0f / 8.0f);
    }
    EXPECT_EQ(contacts, 2);

    // The step copies the wheel's state and advances its angle by the spin.
    ResetJointTables();
    StepVehicles();
    EXPECT_FLOAT_EQ(v->wheels[0].angle, 1.25f);
    EXPECT_EQ(v->wheels[0].skid, 1.0f);
    ExpectVecNear(v->wheels[0].position, rigidBodies[w].position, 0.0f);
    ExpectVecNear(v->wheels[0].velocity, {0.5f, 0.0f, 0.0f}, 0.0f);
    // The body sits at the origin with its mount 0.25 below: the wheel at
    // 0.3 is 0.55 above its mount.
    EXPECT_NEAR(v->wheels[0].travel, 0.55f, 1e-5f);

    // Lifted clear of the ground, no contact.
    ResetJointTables();
    rigidBodies[w].position = {0.0f, 0.5f, 0.0f};
    CollideVehicleWheel(0, 0);
    for (int j = 0; j < MAX_JOINTS; j++)
        EXPECT_FALSE(joints[j].inUse);
}

TEST_F(VehicleStepTest, HullProbesOfPointsBelowTheGroundMakeCappedContacts)
{
    FlatGround();
    BoxModel(1);
    Vehicle* v = BoxCar(0, 1, 0.0f);
    v->position = {0.0f, 0.9f, 0.0f};  // the lower corners 0.1 into the ground
    rigidBodies[v->bodyIndex].position = {0.0f, 1.0f, 0.0f};
    StepVehicles();
    int contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (!joints[j].inUse || joints[j].kind != JOINT_WORLD_CONTACT)
            continue;
        contacts++;
        const JointRow& row = jointRows[j];
        EXPECT_EQ(row.indexA, v->bodyIndex);
        // From the body's centre, which lies 0.1 above the vehicle position.
        EXPECT_NEAR(row.armA.y, -1.0f, 1e-4f);
        EXPECT_NEAR(row.bias, 0.1f / 64.0f, 1e-6f);
        EXPECT_FLOAT_EQ(row.friction, 0.6f);
        EXPECT_FLOAT_EQ(row.gain, 1.0f / 32.0f);
    }
    EXPECT_EQ(contacts, 4);

    // Deeper than 0.125 the depth is capped.
    ResetJointTables();
    v->position = {0.0f, 0.5f, 0.0f};
    StepVehicles();
    contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (!joints[j].inUse || joints[j].kind != JOINT_WORLD_CONTACT)
            continue;
        contacts++;
        EXPECT_NEAR(jointRows[j].bias, 0.125f / 64.0f, 1e-7f);
    }
    EXPECT_EQ(contacts, 4);
}

// The box model's faces as the type's collision faces (outward winding).
void BoxCollisionFaces(int type)
{
    VehicleModel* m = &vehicleModels[type];
    m->collisionVertexCount = 8;
    for (int i = 0; i < 8; i++)
        m->collisionVertices[i] = m->centredVertices[i];
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    m->collisionFaceCount = 6;
    for (int f = 0; f < 6; f++) {
        m->collisionFaces[f].cornerCount = 4;
        for (int c = 0; c < 4; c++)
            m->collisionFaces[f].corners[c] = faces[f][c];
        m->collisionNormals[f] = normals[f];
    }
    const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    m->collisionEdgeCount = 12;
    for (int e = 0; e < 12; e++) {
        m->collisionEdges[e][0] = edges[e][0];
        m->collisionEdges[e][1] = edges[e][1];
    }
}

TEST_F(VehicleStepTest, AVehicleTouchingAnItemMakesContactsAndWakesIt)
{
    FlatGround();
    vl_SetupItemTypes();
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 16, 4, 16, 4.0f);  // the item grid files items under map 0's cells
    ASSERT_EQ(InitItemGridMemory(), 1);
    BoxModel(1);
    BoxCollisionFaces(1);
    BoxCar(0, 1, 20.0f);
    // A box item overlapping the vehicle's side, and one well away.
    const Mat3 r = IdentityRotation();
    const Vec3 near = {21.0f, 10.0f, 0.0f};
    const Vec3 far = {30.0f, 10.0f, 0.0f};
    const int touching = vl_CreateItem(ITEM_BOX, &near, nullptr, &r);
    const int apart = vl_CreateItem(ITEM_BOX, &far, nullptr, &r);
    ASSERT_GE(touching, 0);
    ASSERT_GE(apart, 0);
    items[touching].stepped = items[apart].stepped = 1;
    SyncItemBodies();
    RebuildItemGrid();
    for (const int k : {touching, apart}) {
        items[k].asleep = 1;
        items[k].stillTicks = 40;
    }
    StepVehicles();
    EXPECT_EQ(items[touching].asleep, 0);
    EXPECT_EQ(items[touching].stillTicks, 0);
    EXPECT_EQ(items[apart].asleep, 1);
    EXPECT_EQ(items[apart].stillTicks, 40);
    int contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        if (joints[j].inUse && joints[j].kind == JOINT_BODY_CONTACT)
            contacts++;
    EXPECT_GT(contacts, 0);
}

// The pickup (type 17) meets an item whose type has a hull with its model's
// hull; every other pairing goes through the collision meshes. Here only
// the pickup's hull has a shape (no vehicle has a collision mesh), so only
// the pickup against a hull item touches.
TEST_F(VehicleStepTest, ThePickupMeetsItemsOfAHullTypeWithItsHullAndNoOtherPairing)
{
    FlatGround();
    vl_SetupItemTypes();
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 16, 4, 16, 4.0f);
    ASSERT_EQ(InitItemGridMemory(), 1);
    // The pickup's hull: a box of half size 1 around the body.
    EmptyHullBuilder();
    const int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int i = 0; i < 8; i++) {
        const Vec3 corner = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
        AddHullVertex(&corner);
    }
    for (const auto& f : faces)
        AddHullFace(4, f);
    ASSERT_EQ(FinishHull(&vehicleModels[VEHICLE_PICKUP].subBodyHull), 1);
    itemTypes[ITEM_BOTTLE].hasHull = 0;
    struct Case
    {
        int vehicleType;
        int itemType;
        float x;
        bool touches;
    };
    const Case cases[] = {
        {VEHICLE_PICKUP, ITEM_BOX, 20.0f, true},
        {1, ITEM_BOX, 40.0f, false},               // a car uses its (empty) mesh
        {VEHICLE_PICKUP, ITEM_BOTTLE, 60.0f, false}, // no hull: the (empty) mesh
    };
    const Mat3 r = IdentityRotation();
    int item[3];
    for (int k = 0; k < 3; k++) {
        BoxCar(k, cases[k].vehicleType, cases[k].x);
        const Vec3 at = {cases[k].x + 1.0f, 10.0f, 0.0f};
        item[k] = vl_CreateItem(cases[k].itemType, &at, nullptr, &r);
        ASSERT_GE(item[k], 0);
        items[item[k]].stepped = 1;
    }
    SyncItemBodies();
    RebuildItemGrid();
    for (int k = 0; k < 3; k++) {
        items[item[k]].asleep = 1;
        items[item[k]].stillTicks = 40;
    }
    StepVehicles();
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        int contacts = 0;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].kind == JOINT_BODY_CONTACT &&
                (jointRows[j].indexA == vehicles[k].bodyIndex || jointRows[j].indexB == vehicles[k].bodyIndex))
                contacts++;
        EXPECT_EQ(contacts > 0, cases[k].touches);
        EXPECT_EQ(items[item[k]].asleep, cases[k].touches ? 0 : 1);
        EXPECT_EQ(items[item[k]].stillTicks, cases[k].touches ? 0 : 40);
    }
}

// A body turned off every axis (rows (2, -1, 2) / 3, (2, 2, -1) / 3,
// (-1, 2, 2) / 3) at (30, 20, -10), wheel 0 resting at (-0.75, -0.25, -1.25)
// with its mount 0.125 higher: the mount is the body's point (-0.75,
// -0.125, -1.25). The wheel stands at (-0.45, 0.275, -1.45) in the body's
// rows, placed by hand: 0.4 above its mount along the body's up, whatever
// it is off sideways.
TEST_F(VehicleStepTest, TheSpringTravelOfATurnedBodyIsMeasuredAlongItsOwnUp)
{
    Vehicle* v = WithWheels(0, 1, 1);
    v->vehicleClass = 0;
    RigidBody& body = rigidBodies[v->bodyIndex];
    body.position = {30.0f, 20.0f, -10.0f};
    body.rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
    v->position = body.position;
    v->rotation = body.rotation;
    v->wheels[0].heightOffset = 0.125f;
    rigidBodies[v->wheels[0].bodyIndex].position = {30.0f + 1.1f / 3, 20.0f - 1.9f / 3, -10.0f - 4.075f / 3};
    StepVehicles();
    EXPECT_NEAR(v->wheels[0].travel, 0.4f, 1e-5f);
}

} // namespace

// Box a at x 0 probes box b standing beside it: the segment from a's centre
// to each of its four corners at x 1 enters b's near face at x = bx - 1. The
// contact sits there, pushes a back along -x by the corner's depth past the
// face (held at 0.125), and carries the pair coefficients 0.4, 1/64, 1/32.
TEST_F(VehicleStepTest, APairContactStandsWhereTheProbeEntersTheOtherWithItsDepthHeldAtAnEighth)
{
    struct Case
    {
        float bx;
        float depth;   // before the 1/64 scale
    };
    const Case cases[] = {
        {1.9f, 0.1f},     // the face at 0.9: the corner lies 0.1 past it
        {1.5f, 0.125f},   // the face at 0.5: 0.5 past it, held at 0.125
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bx);
        ResetSimState();
        ResetVehicleTables();
        FlatGround();
        BoxModel(1);
        Vehicle* a = BoxCar(0, 1, 0.0f);
        Vehicle* b = BoxCar(1, 1, c.bx);
        StepVehicles();
        const float face = c.bx - 1.0f;
        int seen = 0;
        for (int j = 0; j < MAX_JOINTS; j++) {
            // b's own probes into a are the mirror image; only a's are read.
            if (!joints[j].inUse || joints[j].kind != JOINT_BODY_CONTACT || jointRows[j].indexA != a->bodyIndex)
                continue;
            const JointRow& row = jointRows[j];
            seen++;
            EXPECT_EQ(row.indexB, b->bodyIndex);
            // The entry point on the segment to a corner (1, +-1, +-1).
            EXPECT_NEAR(row.armA.x, face, 1e-5f);
            EXPECT_NEAR(std::fabs(row.armA.y), face, 1e-5f);
            EXPECT_NEAR(std::fabs(row.armA.z), face, 1e-5f);
            EXPECT_NEAR(row.armB.x, face - c.bx, 1e-5f);
            EXPECT_NEAR(row.armB.y, row.armA.y, 1e-5f);
            EXPECT_NEAR(row.armB.z, row.armA.z, 1e-5f);
            EXPECT_NEAR(row.direction.x, -1.0f, 1e-5f);
            EXPECT_NEAR(row.direction.y, 0.0f, 1e-5f);
            EXPECT_NEAR(row.direction.z, 0.0f, 1e-5f);
            EXPECT_NEAR(row.bias, c.depth / 64.0f, 1e-7f);
            EXPECT_FLOAT_EQ(row.friction, 0.4f);
            EXPECT_FLOAT_EQ(row.gain, 1.0f / 32.0f);
        }
        EXPECT_EQ(seen, 4);
        ResetWorldMemory();
        groundMade = false;
    }
}

// A hull probe that ends behind the parts of a prop breaks the first part in
// its way, as a bullet does. The prop at cell (30, 2, 30) of a 4-unit map
// has its parts one behind the other across the probe along -z (part p at
// depth 0.2 + 0.04 p of the cell), so the part with the highest number is
// met first. Only parts 0..7 have a broken bit in the prop word: bits 24-25
// are its quarter turns, so a higher part is left whole and the word as it
// was.
TEST_F(VehicleStepTest, AHullProbeBreaksOnlyThePropPartsTheWordHasBitsFor)
{
    FlatGround();
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 2, 1, 2, 4.0f);
    static BlockTypePart parts[13];
    for (int p = 0; p < 13; p++) {
        const float z = 0.2f + 0.04f * (float)p;
        parts[p] = BlockTypePart{{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}};
    }
    BlockType& bt = blockTypes[9];
    const BlockType saved = bt;
    bt = BlockType{};
    bt.parts = parts;
    const CellValue plain = CELL_KIND_BLOCK | 9;
    // One quarter turn: bit 24, which the trace reads as part 8's broken bit,
    // so no case below meets part 8 of this word.
    const CellValue turned = plain | 0x01000000u;
    VehicleModel* m = &vehicleModels[1];
    m->centredVertexCount = 1;
    m->centredVertices[0] = {0.0f, 0.0f, -5.5f};
    Vehicle* v = Bare(0, 1, 0);
    v->position = {122.0f, 10.0f, 126.0f};
    const float inertia[3] = {1, 1, 1};
    v->bodyIndex = Body(v->position, 1000.0f, inertia);
    struct Case
    {
        CellValue prop;
        int part;  // the part met first: the last of the type's parts
        bool breaks;
    };
    const Case cases[] = {
        {plain, 0, true}, {turned, 3, true}, {plain, 7, true}, {turned, 7, true},
        {plain, 8, false}, {plain, 9, false}, {turned, 9, false}, {plain, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " prop " << std::hex << c.prop);
        bt.partCount = c.part + 1;
        SetPropCell(0, 30, 2, 30, c.prop);
        ASSERT_EQ(GetPropCell(0, 30, 2, 30), c.prop);
        ResetJointTables();
        const int32_t before = gameEventWrite;
        StepVehicles();
        EXPECT_EQ(gameEventWrite - before, c.breaks ? 1 : 0);
        if (c.breaks) {
            EXPECT_EQ(LastEvent().type, EVENT_PROP_HIT);
            EXPECT_EQ(LastEvent().args[3], c.part);
        }
        const CellValue after = GetPropCell(0, 30, 2, 30);
        EXPECT_EQ(after, c.breaks ? c.prop | (0x10000u << c.part) : c.prop);
        EXPECT_EQ(after & 0xFF00FFFFu, c.prop & 0xFF00FFFFu);
    }
    bt = saved;
}
