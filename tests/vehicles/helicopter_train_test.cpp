// The helicopter's rotor ramp, pilot rule, rotor link and blade lift, and
// the train's target speeds, standing mark, stop wait and drive.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "humans/human.h"
#include "sim/joint.h"
#include "vehicle_physics_fixture.h"
#include "world/test_track.h"
#include "world/track_store.h"

namespace {

class HelicopterTest : public VehiclePhysicsTest
{
protected:
    Vehicle* Helicopter()
    {
        Vehicle* v = Bare(0, 12, 2);
        const float hullInertia[3] = {3000.0f, 3000.0f, 3000.0f};
        const float rotorInertia[3] = {4.0052085f, 8.0f, 4.0052085f};
        v->bodyIndex = Body({0, 10, 0}, 2000.0f, hullInertia);
        v->rotorBody = Body({0, 11.5f, 0}, 160.0f, rotorInertia);
        v->rotorLink = LinkBodyRotations(v->bodyIndex, v->rotorBody);
        EXPECT_GE(v->rotorLink, 0);
        return v;
    }
    void Seat(int human, int vehicle, int seat)
    {
        humans[human].inUse = 1;
        humans[human].vehicleIndex = vehicle;
        humans[human].seat = seat;
    }
};

TEST_F(HelicopterTest, ThePilotSpinsTheRotorUpIn200TicksAndItRunsDownIn200)
{
    Vehicle* v = Helicopter();
    Seat(0, 0, 0);
    for (int t = 1; t <= 200; t++) {
        UpdateHelicopter(0);
        if (t == 199) {
            EXPECT_EQ(v->engineRevs, 1990);
        }
    }
    EXPECT_EQ(v->engineRevs, 2000);
    UpdateHelicopter(0);
    EXPECT_EQ(v->engineRevs, 2000);
    humans[0].inUse = 0;
    for (int t = 1; t <= 200; t++) {
        UpdateHelicopter(0);
        if (t == 199) {
            EXPECT_EQ(v->engineRevs, 10);
        }
    }
    EXPECT_EQ(v->engineRevs, 0);
    UpdateHelicopter(0);
    EXPECT_EQ(v->engineRevs, 0);
    // From 1995 (not a multiple of 10) the rotor jumps to full speed.
    Seat(0, 0, 0);
    v->engineRevs = 1995;
    UpdateHelicopter(0);
    EXPECT_EQ(v->engineRevs, 2000);
}

TEST_F(HelicopterTest, OnlyALivingUnlockedHelicopterWithSomeoneInSeat0IsPiloted)
{
    struct Case
    {
        int seat;
        int vehicle;
        int health;
        int keyLocked;
        bool piloted;
    };
    const Case cases[] = {{0, 0, 100, 0, true}, {1, 0, 100, 0, false}, {0, 3, 100, 0, false},
                          {0, 0, 0, 0, false},  {0, 0, 100, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seat << " " << c.vehicle << " " << c.health << " " << c.keyLocked);
        ResetSimState();
        ResetVehicleTables();
        humans[0] = Human{};
        Vehicle* v = Helicopter();
        v->health = c.health;
        v->keyLocked = c.keyLocked;
        v->engineRevs = 500;
        Seat(0, c.vehicle, c.seat);
        const float before = rigidBodies[v->rotorBody].velocity.y;
        UpdateHelicopter(0);
        EXPECT_EQ(v->engineRevs, c.piloted ? 510 : 490);
        // No pilot, no lift.
        EXPECT_EQ(rigidBodies[v->rotorBody].velocity.y > before, c.piloted);
        humans[0] = Human{};
    }
}

TEST_F(HelicopterTest, ALevelRotorAtRestLiftsEvenlyWithoutTorque)
{
    Vehicle* v = Helicopter();
    Seat(0, 0, 0);
    UpdateHelicopter(0);
    const RigidBody& rotor = rigidBodies[v->rotorBody];
    // theta = 0.14726216 on every element: |a|^2 = (4 sin theta)^2, lift
    // along the rotor's up axis with (R1 . ah) = -1.
    const float a = 4.0f * std::sin(0.14726216f);
    const float lift = a * a * -1.0f * -0.0024414062f;
    EXPECT_NEAR(rotor.velocity.y, 16.0f * lift, 1e-6f);
    EXPECT_NEAR(rotor.velocity.x, 0.0f, 1e-7f);
    EXPECT_NEAR(rotor.velocity.z, 0.0f, 1e-7f);
    ExpectVecNear(rotor.angularMomentum, {0, 0, 0}, 1e-6f);
    // More collective, more lift.
    const float single = rotor.velocity.y;
    rigidBodies[v->rotorBody].velocity = {0, 0, 0};
    v->throttle = 1.0f;
    UpdateHelicopter(0);
    EXPECT_GT(rigidBodies[v->rotorBody].velocity.y, single);
}

TEST_F(HelicopterTest, PitchAndRollTiltTheRotorAboutTheirOwnAxes)
{
    // Pitch raises the blades' angle where they point along -x (the element
    // at angle 0) and lowers it opposite: the uneven lift turns the rotor
    // about z. Roll does the same between the elements along -z and +z,
    // turning it about x.
    struct Case
    {
        float pitch, roll;
        float sx, sz;  // expected signs of the turn about x and z
    };
    const Case cases[] = {{1.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 1.0f, 0.0f},
                          {0.0f, -1.0f, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.roll);
        ResetSimState();
        ResetVehicleTables();
        humans[0] = Human{};
        Vehicle* v = Helicopter();
        Seat(0, 0, 0);
        v->shiftLever = c.pitch;
        v->shiftPlane = c.roll;
        UpdateHelicopter(0);
        const Vec3 L = rigidBodies[v->rotorBody].angularMomentum;
        EXPECT_NEAR(L.y, 0.0f, 1e-7f);
        for (const auto& [value, sign] : {std::pair{L.x, c.sx}, std::pair{L.z, c.sz}}) {
            if (sign == 0.0f) {
                EXPECT_NEAR(value, 0.0f, 1e-7f);
            } else {
                EXPECT_GT(value * sign, 1e-5f);
            }
        }
        humans[0] = Human{};
    }
}

TEST_F(HelicopterTest, YawInputTurnsTheRotorAboutTheHullsUpAxis)
{
    Vehicle* v = Helicopter();
    Seat(0, 0, 0);
    v->steer = 0.9f;
    UpdateHelicopter(0);
    EXPECT_NEAR(rigidBodies[v->rotorBody].angularMomentum.y, 0.9f / 225.0f, 1e-6f);
    v->steer = -0.9f;
    rigidBodies[v->rotorBody].angularMomentum = {0, 0, 0};
    UpdateHelicopter(0);
    EXPECT_NEAR(rigidBodies[v->rotorBody].angularMomentum.y, -0.9f / 225.0f, 1e-6f);
}

TEST_F(HelicopterTest, TheRotorLinkAxisIsZeroWhenAlignedAndFollowsATilt)
{
    Vehicle* v = Helicopter();
    UpdateHelicopter(0);
    ExpectVecNear(jointRows[v->rotorLink].direction, {0, 0, 0}, 0.0f);

    // Rotor tilted about z by 0.2: the axis carries the angle.
    Mat3* r = &rigidBodies[v->rotorBody].rotation;
    const Vec3 z = {0, 0, 1};
    ZDRotateMat3(r, &z, 0.2f);
    UpdateHelicopter(0);
    const Vec3 d = jointRows[v->rotorLink].direction;
    EXPECT_NEAR(VecLength(d), 0.2f, 1e-4f);
    EXPECT_NEAR(std::fabs(d.z), 0.2f, 1e-4f);
}

TEST_F(HelicopterTest, Wheel0sRotorAngleStaysWrappedAndWheel1Trails)
{
    Vehicle* v = Helicopter();
    Seat(0, 0, 0);
    for (int t = 0; t < 400; t++) {
        UpdateHelicopter(0);
        ASSERT_LE(v->wheels[0].angle, 3.1415927f);
        ASSERT_GE(v->wheels[0].angle, -3.1415927f);
    }
    // At full speed wheel 0 turns 2 x 2000 x pi/3600 per tick.
    const float before = v->wheels[0].angle;
    UpdateHelicopter(0);
    float step = v->wheels[0].angle - before;
    if (step < 0.0f)
        step += 2.0f * 3.1415927f;
    EXPECT_NEAR(step, 2.0f * 2000.0f * 0.0008726646f, 1e-4f);
}

// [SECTION] Train

class TrainTest : public VehiclePhysicsTest
{
protected:
    void SetUp() override
    {
        VehiclePhysicsTest::SetUp();
        ResetTrackPieces();
        trackCheckpointCount = 2;
        trackCheckpoints[0] = TrackCheckpoint{0, 0, 0, 0, 0};
        trackCheckpoints[1] = TrackCheckpoint{1000, 0, 0, 0, 0};
    }
    void TearDown() override
    {
        ResetTrackPieces();
        trackCheckpointCount = 0;
        VehiclePhysicsTest::TearDown();
    }
    // A train standing d units along its row 2 from stop 0; a body when a
    // test needs the drive.
    Vehicle* Train(float d, bool body)
    {
        Vehicle* v = Bare(0, 13, 0);
        v->position = {0, 0, d};
        v->trackPiece = -1;
        if (body) {
            const float inertia[3] = {1, 1, 1};
            v->bodyIndex = Body(v->position, 100000.0f, inertia);
        }
        return v;
    }
};

TEST_F(TrainTest, TargetSpeedNearTheStopAndCruising)
{
    struct Case
    {
        float d;
        float target;
    };
    const Case cases[] = {{16.0f, 0.029166667f}, {15.9f, 0.0f}, {-40.0f, 0.0f},
                          {255.0f, 255.0f * 0.0018229167f}, {257.0f, 0.46666667f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Train(c.d, false);
        EXPECT_NEAR(TrainTargetSpeed(0), c.target, 1e-6f);
    }
}

TEST_F(TrainTest, TheSlowestOfThreePiecesLowersTheCruise)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    trackPieces[4].speedFactor = 1.0f;
    trackPieces[5].speedFactor = 0.5f;
    trackPieces[6].speedFactor = 1.0f;
    trackPieces[5].prevPiece = 4;
    trackPieces[5].nextPiece = 6;
    trackPieces[4].nextPiece = 5;
    trackPieces[4].prevPiece = 6;
    Vehicle* v = Train(500.0f, false);
    v->trackPiece = 5;
    EXPECT_NEAR(TrainTargetSpeed(0), 0.11666667f, 1e-7f);
    v->trackPiece = 4;  // its neighbour 5 lowers it too
    EXPECT_NEAR(TrainTargetSpeed(0), 0.11666667f, 1e-7f);
    v->trackPiece = -1;
    EXPECT_NEAR(TrainTargetSpeed(0), 0.46666667f, 1e-7f);
}

TEST_F(TrainTest, AStandingTrainWaits900TicksThenHeadsForTheNextStop)
{
    Vehicle* v = Train(0.0f, true);
    for (int t = 1; t < 900; t++)
        StepTrainDrive(0);
    EXPECT_EQ(v->stopWait, 899);
    EXPECT_EQ(v->trainStop, 0);
    StepTrainDrive(0);
    EXPECT_EQ(v->trainStop, 1);
    EXPECT_EQ(v->stopWait, 0);
    // The last stop wraps to the first.
    v->trainStop = 1;
    v->position = {1000, 0, 0};
    v->stopWait = 899;
    StepTrainDrive(0);
    EXPECT_EQ(v->trainStop, 0);

    // Moving near the stop resets the wait; standing 300 units away never
    // counts.
    v->position = {0, 0, 0};
    v->stopWait = 500;
    v->velocity = {0, 0, -0.1f};
    StepTrainDrive(0);
    EXPECT_EQ(v->stopWait, 0);
    v->velocity = {0, 0, 0};
    v->position = {0, 0, 300};
    for (int t = 0; t < 1000; t++)
        StepTrainDrive(0);
    EXPECT_EQ(v->stopWait, 0);
    EXPECT_EQ(v->trainStop, 0);
}

TEST_F(TrainTest, ThePartMarkFollowsTheSpeedWithOneEventPerChange)
{
    Vehicle* v = Train(500.0f, false);
    const int32_t before = gameEventWrite;
    v->velocity = {0, 0, -0.04f};
    StepTrainDrive(0);
    EXPECT_EQ(v->partBroken[3], 0);
    EXPECT_EQ(gameEventWrite, before);
    v->velocity = {0, 0, -0.03f};
    StepTrainDrive(0);
    EXPECT_EQ(v->partBroken[3], 1);
    ASSERT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(LastEvent().type, EVENT_VEHICLE_CHANGE);
    EXPECT_EQ(LastEvent().args[1], VEHICLE_CHANGE_PART_BROKEN);
    EXPECT_EQ(LastEvent().args[2], 3);
    v->velocity = {0, 0, 0};
    StepTrainDrive(0);
    StepTrainDrive(0);
    EXPECT_EQ(gameEventWrite, before + 1);
    v->velocity = {0, 0, -0.2f};
    StepTrainDrive(0);
    EXPECT_EQ(v->partBroken[3], 0);
    ASSERT_EQ(gameEventWrite, before + 2);
    EXPECT_EQ(LastEvent().args[1], VEHICLE_CHANGE_PART_FLAG_CLEAR);
    EXPECT_EQ(v->engineRevs, (int)(7200.0f * 0.2f));
}

TEST_F(TrainTest, TheDriveIsClampedAndSettlesAtTheTarget)
{
    struct Case
    {
        float d;      // from the stop
        float speed;  // along row 2
        float change;
    };
    const Case cases[] = {
        {500.0f, 0.0f, -0.75f / 900.0f},                 // far: accelerates at most 0.75/900 toward -row 2
        {500.0f, -1.0f, 0.875f / 900.0f},                // too fast: brakes at most 0.875/900
        {500.0f, -0.46666667f, 0.0f},                    // at cruise
        {500.0f, -0.4f, -(1.0f / 900.0f) * (8.0f * (-0.4f + 0.46666667f))},
        {0.0f, 0.0f, 0.0f},                              // standing at the stop: no drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.speed);
        ResetSimState();
        ResetVehicleTables();
        Vehicle* v = Train(c.d, true);
        v->velocity = {0, 0, c.speed};
        rigidBodies[v->bodyIndex].velocity = v->velocity;
        StepTrainDrive(0);
        EXPECT_NEAR(rigidBodies[v->bodyIndex].velocity.z - c.speed, c.change, 1e-6f);
    }
}

// Rail piece n of the given corners and triangles, all in group 0.
void RailPiece(int n, const Vec3* corners, int vertexCount, const int32_t (*triangles)[3], int triangleCount)
{
    TrackPiece* piece = &trackPieces[n];
    piece->kind = 0;
    piece->vertexCount = vertexCount;
    for (int k = 0; k < vertexCount; k++)
        piece->positions[k] = corners[k];
    piece->triangleCount = triangleCount;
    for (int t = 0; t < triangleCount; t++)
        for (int c = 0; c < 3; c++)
            piece->triangles[t][c] = triangles[t][c];
    piece->groupStart[0] = 0;
    piece->groupEnd[0] = triangleCount;
    for (int g = 1; g < TRACK_PIECE_GROUPS; g++)
        piece->groupStart[g] = piece->groupEnd[g] = triangleCount;
    piece->prevPiece = piece->nextPiece = -1;
    piece->speedFactor = 1.0f;
    FinishTrackPiece(n);
}

// A flat rail piece (group 0, both windings) from x0 to x1 and z0 to z1 at
// height 0.
void FlatRailPiece(int n, float x0, float x1, float z0, float z1)
{
    const Vec3 corners[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
    const int32_t triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    RailPiece(n, corners, 4, triangles, 4);
}

TEST_F(TrainTest, BogieWheelsRestOnTheRailsOncePerGridCellThatFilesThePiece)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    struct Case
    {
        float x;       // the train's centre line
        int contacts;  // 2 bogies x 4 wheel points, twice when the piece lies in two cells under the train
    };
    const Case cases[] = {{100.0f, 8}, {128.0f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ResetSimState();
        ResetVehicleTables();
        ResetTrackPieces();
        ASSERT_EQ(EnsureTrackPieces(), 1);
        FlatRailPiece(2, 90.0f, 140.0f, 80.0f, 120.0f);
        Vehicle* v = Train(0.0f, true);
        v->position = {c.x, 1.0f, 100.0f};
        const float box[6] = {c.x - 2.0f, -1.0f, 92.0f, c.x + 2.0f, 3.0f, 108.0f};
        for (int k = 0; k < 6; k++)
            v->bounds[k] = box[k];
        const float inertia[3] = {0.9375f, 1.5f, 0.9375f};
        v->frontBogieBody = Body({c.x, 0.4f, 94.0f}, 80000.0f, inertia);
        v->rearBogieBody = Body({c.x, 0.4f, 106.0f}, 80000.0f, inertia);
        v->frontBogieLink = LinkBodyRotations(v->bodyIndex, v->frontBogieBody);
        v->rearBogieLink = LinkBodyRotations(v->bodyIndex, v->rearBogieBody);
        // The front bogie is tilted about the train's length.
        const Vec3 z = {0, 0, 1};
        ZDRotateMat3(&rigidBodies[v->frontBogieBody].rotation, &z, 0.1f);
        UpdateTrain(0);

        int contacts = 0;
        for (int j = 0; j < MAX_JOINTS; j++) {
            if (!joints[j].inUse || joints[j].kind != JOINT_WORLD_CONTACT)
                continue;
            contacts++;
            const JointRow& row = jointRows[j];
            EXPECT_TRUE(row.indexA == v->frontBogieBody || row.indexA == v->rearBogieBody);
            EXPECT_NEAR(row.direction.y, 1.0f, 1e-6f);
            EXPECT_EQ(row.friction, 0.0f);
            EXPECT_FLOAT_EQ(row.gain, 1.0f / 8.0f);
            if (row.indexA == v->rearBogieBody) {
                // The level bogie's wheel points lie 0.1 below the rails.
                EXPECT_NEAR(row.bias, 0.1f / 8.0f, 1e-6f);
                EXPECT_NEAR(std::fabs(row.armA.x), 0.7175f, 1e-5f);
                EXPECT_NEAR(std::fabs(row.armA.z), 1.0f, 1e-5f);
            }
        }
        EXPECT_EQ(contacts, c.contacts);
        EXPECT_EQ(v->trackPiece, 2);

        const Vec3 g = Mat3Row(rigidBodies[v->frontBogieBody].rotation, 1);
        ExpectVecNear(jointRows[v->frontBogieLink].direction, VecScale(VecCross(g, Vec3{0, 1, 0}), 1.0f / 16.0f),
                      1e-6f);
        EXPECT_EQ(jointRows[v->frontBogieLink].axisDriveOn, 1);
        ExpectVecNear(jointRows[v->rearBogieLink].direction, {0, 0, 0}, 1e-7f);
    }
}

// A piece with a level floor at height 0 and a sloped surface above it
// (y = 0.1 + 0.05 (z - 106), facing up and toward -z) with its back, the
// triangles interleaved so that two wheel points meet the sloped one before
// the floor in the list and two after it: each rests on the nearest surface
// that faces its trace.
TEST_F(TrainTest, BogieWheelsRestOnTheNearestRailSurfaceFacingThem)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    const Vec3 corners[8] = {{90, 0, 80},    {140, 0, 80},   {140, 0, 120},  {90, 0, 120},
                             {100, -0.2f, 100}, {120, -0.2f, 100}, {120, 0.4f, 112}, {100, 0.4f, 112}};
    const int32_t triangles[6][3] = {{0, 1, 2}, {4, 5, 6}, {4, 6, 5}, {0, 2, 3}, {4, 7, 6}, {4, 6, 7}};
    RailPiece(3, corners, 8, triangles, 6);

    Vehicle* v = Train(0.0f, true);
    v->position = {110.0f, 1.0f, 100.0f};
    const float box[6] = {108.0f, -1.0f, 92.0f, 112.0f, 3.0f, 108.0f};
    for (int k = 0; k < 6; k++)
        v->bounds[k] = box[k];
    const float inertia[3] = {0.9375f, 1.5f, 0.9375f};
    v->frontBogieBody = Body({110.0f, 0.4f, 106.0f}, 80000.0f, inertia);
    UpdateTrain(0);

    // Unit normal (0, 240, -12) / |.|; a wheel point at z lies
    // (0.05 z - 5.1) / sqrt(1.0025) below the surface.
    const float length = std::sqrt(1.0025f);
    const Vec3 normal = {0.0f, 1.0f / length, -0.05f / length};
    int contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (!joints[j].inUse || joints[j].kind != JOINT_WORLD_CONTACT)
            continue;
        contacts++;
        const JointRow& row = jointRows[j];
        EXPECT_EQ(row.indexA, v->frontBogieBody);
        ExpectVecNear(row.direction, normal, 1e-6f);
        const float z = 106.0f + row.armA.z;
        EXPECT_NEAR(row.bias, (0.05f * z - 5.1f) / length / 8.0f, 2e-6f) << "wheel at z " << z;
    }
    EXPECT_EQ(contacts, 4);
    EXPECT_EQ(v->trackPiece, 3);
}

TEST_F(TrainTest, PiecesOfAnotherKindOrBesideTheTrainCarryNothing)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    FlatRailPiece(1, 90.0f, 140.0f, 80.0f, 120.0f);
    trackPieces[1].kind = 1;
    FlatRailPiece(2, 150.0f, 160.0f, 80.0f, 120.0f);  // same grid cells, but beside the train's box
    Vehicle* v = Train(0.0f, true);
    v->position = {100.0f, 1.0f, 100.0f};
    const float box[6] = {98.0f, -1.0f, 92.0f, 102.0f, 3.0f, 108.0f};
    for (int k = 0; k < 6; k++)
        v->bounds[k] = box[k];
    const float inertia[3] = {0.9375f, 1.5f, 0.9375f};
    v->frontBogieBody = Body({100.0f, 0.4f, 94.0f}, 80000.0f, inertia);
    UpdateTrain(0);
    for (int j = 0; j < MAX_JOINTS; j++)
        EXPECT_FALSE(joints[j].inUse && joints[j].kind == JOINT_WORLD_CONTACT);
    EXPECT_EQ(v->trackPiece, -1);
}

} // namespace

TEST(QuadWeightsTest, WeightsFollowThePointOverARectangle)
{
    const Vec3 p[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}};
    struct Case {
        Vec3 x;
        float expected[4];
    };
    const Case cases[] = {
        {{2, 0, 1}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {{1, 0, 0.5f}, {0.5f, 0.25f, 0.0f, 0.25f}},
        {{3, 0, 1.5f}, {0.0f, 0.25f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        float w[4] = {-9, -9, -9, -9};
        ComputeQuadWeights(w, c.x, p);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(w[i], c.expected[i], 1e-6f) << c.x.x << " corner " << i;
    }
    // Corners in one line give no plane: finite weights, no division by zero.
    const Vec3 line[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    float w[4];
    ComputeQuadWeights(w, Vec3{1, 0, 0}, line);
    for (float f : w)
        EXPECT_TRUE(std::isfinite(f));
}
