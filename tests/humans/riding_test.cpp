// A human seated in a vehicle: carried on the seat, the driver's controls
// handed to the vehicle, and leaving on request or at death.
#include <cstring>

#include "foundation/vec3_ops.h"
#include "humans/riding.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"

namespace {

// Exercises RideVehicle on one human in one vehicle, and UpdateHumans in the last test. The
// fixture builds a turned, moving and spinning two-seat vehicle with its own rigid body and makes
// the human its driver. The tests then alter the human, the vehicle or an AI driver, make one call
// per simulated tick, and read the result from the bones' rigid bodies, the vehicle's controls and
// the exit counter. A key press and a key hold differ only in previousControlFlags, so a test that
// holds a key copies controlFlags there between calls.
constexpr int VEHICLE = 3;
// Bit of controlFlags that asks to leave. The 0x13 written by Seat does not contain it, so the
// human stays seated until a test sets it.
constexpr int32_t LEAVE = 0x800;

class RidingTest : public HumansTest
{
protected:
    int human = -1;

    // Some tests also call this by hand to rebuild the scene. A failed ASSERT here returns only
    // from SetUp, so a test that called it directly would carry on.
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 start{0.0f, 50.0f, 0.0f};
        const Mat3 r = IdentityMat3();
        // Player 2 is the number that must turn up in driverPlayer once the human's controls are
        // accepted.
        human = CreateHuman(&start, &r, 2);
        ASSERT_NE(human, -1);
        Vehicle& v = vehicles[VEHICLE];
        std::memset(&v, 0, sizeof v);
        v.inUse = 1;
        v.position = Vec3{10.0f, 40.0f, -5.0f};
        // The turn makes the rows of the matrix differ from its columns, so a seat carried along
        // the wrong ones lands in the wrong place.
        v.rotation = HeadingMat3(0.5f);
        v.velocity = Vec3{0.25f, 0.0f, -0.5f};
        // Zero is a valid index, so after the memset both driver fields need an explicit -1 to
        // mean none.
        v.aiDriver = -1;
        v.driverPlayer = -1;
        v.seatCount = 2;
        v.seats[0] = Vec3{-0.5f, 0.5f, 0.25f};
        v.seats[1] = Vec3{0.5f, 0.5f, 0.25f};
        const float inertia[3] = {4.0f, 4.0f, 4.0f};
        v.bodyIndex = CreateRigidBody(BODY_VEHICLE, &v.position, &v.rotation, &v.velocity, 100.0f, inertia);
        ASSERT_NE(v.bodyIndex, -1);
        // Creation takes a linear velocity but no spin, so the spin is written straight to the
        // body. The pelvis must later show the same 0.125 about y.
        rigidBodies[v.bodyIndex].angularVelocity = Vec3{0.0f, 0.125f, 0.0f};
        Seat(0);
    }

    // The four axis values differ so that a test can tell which axis reached which control: 0.25
    // goes to shiftPlane, -0.75 to steer, 1 to shiftLever and 0.5 to throttle.
    void Seat(int seat)
    {
        Human& h = humans[human];
        h.vehicleIndex = VEHICLE;
        h.seat = seat;
        h.controlAxes[0] = 0.25f;
        h.controlAxes[1] = -0.75f;
        h.controlAxes[2] = 1.0f;
        h.controlAxes[3] = 0.5f;
        h.controlFlags = 0x13;
    }

    // Puts an item of type into hand slot `slot`.
    void Hold(int slot, int type)
    {
        // Slot 0 uses item 7 and slot 1 item 8, so both hands can be filled at once without
        // sharing a record.
        const int item = 7 + slot;
        items[item].inUse = 1;
        items[item].type = type;
        humans[human].slots[slot].count = 1;
        humans[human].slots[slot].items[0] = item;
    }

    const RigidBody& Body(int bone) const { return rigidBodies[humans[human].bones[bone].bodyIndex]; }

    // These values differ from the ones Seat gives the human, so a control that was left alone
    // cannot be mistaken for one that was copied.
    void PresetVehicleControls()
    {
        Vehicle& v = vehicles[VEHICLE];
        v.shiftPlane = 9.0f;
        v.steer = 8.0f;
        v.shiftLever = 7.0f;
        v.throttle = 6.0f;
        v.controlFlags = 0x40;
    }
};

TEST_F(RidingTest, PelvisSitsOnTheSeatAndMovesWithTheVehicle)
{
    RideVehicle(human);
    const Vehicle& v = vehicles[VEHICLE];
    const Mat3& r = v.rotation;
    // (sx, sy + 0.25, sz) carried by the vehicle's rows.
    const Vec3 local{-0.5f, 0.75f, 0.25f};
    const Vec3 expected{v.position.x + local.x * r.m[0] + local.y * r.m[3] + local.z * r.m[6],
                        v.position.y + local.x * r.m[1] + local.y * r.m[4] + local.z * r.m[7],
                        v.position.z + local.x * r.m[2] + local.y * r.m[5] + local.z * r.m[8]};
    const RigidBody& pelvis = Body(BONE_PELVIS);
    ExpectVec3Near(pelvis.position, expected.x, expected.y, expected.z, 1e-5f);
    ExpectVec3Near(pelvis.velocity, 0.25f, 0.0f, -0.5f);
    for (int k = 0; k < 9; k++)
        EXPECT_FLOAT_EQ(pelvis.rotation.m[k], r.m[k]);
    ExpectVec3Near(pelvis.angularVelocity, 0.0f, 0.125f, 0.0f);
    // Momentum is what the rotation step turns back into that spin.
    Vec3 w;
    ComputeAngularVelocity(&w, &pelvis.angularMomentum, &pelvis.rotation, pelvis.inverseInertia);
    ExpectVec3Near(w, 0.0f, 0.125f, 0.0f, 1e-5f);

    const Human& h = humans[human];
    EXPECT_NEAR(h.yaw, std::atan2(-r.m[6], r.m[8]), 1e-6f);
    EXPECT_EQ(h.pitch, 0.0f);
    EXPECT_EQ(h.recentVehicle, VEHICLE);
    EXPECT_EQ(h.recentVehicleTicks, 100);

    // Every bone follows its parent's velocity and sits at its joint.
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        // The bound is loose, but the spawn is more than 13 units from the vehicle, so a bone that
        // was not carried along still fails it.
        const RigidBody& b = Body(k);
        ExpectVec3Near(b.velocity, 0.25f, 0.0f, -0.5f);
        EXPECT_LT(VecLength(VecSub(b.position, pelvis.position)), 1.5f) << "bone " << k;
    }
    // Seated thighs turn forward a quarter turn: the knee is ahead of the hip
    // (forward is -row 2), not below it.
    const Vec3 thigh = VecSub(Body(BONE_LEFT_SHIN).position, Body(BONE_LEFT_THIGH).position);
    const Vec3 forward{-r.m[6], -r.m[7], -r.m[8]};
    EXPECT_GT(std::fabs(VecDot(thigh, forward)), std::fabs(thigh.y));
}

TEST_F(RidingTest, DriverControlsByWhatTheHandsHold)
{
    struct Case
    {
        const char* name;
        int seat;
        int left;   // item type in hand slot 0, -1 empty
        int right;
        bool copied;
        // The human's 0.5 on axis 3 arrives as 0 because positive values are cut off, while the
        // other controls and driverPlayer keep their presets. For a passenger even the throttle
        // keeps its 6.
        bool axisThreeOnly;
    };
    const Case cases[] = {
        {"free hands", 0, -1, -1, true, false},
        {"briefcase and phone", 0, ITEM_BRIEFCASE, ITEM_CELL_PHONE, true, false},
        {"pistol in the left hand", 0, ITEM_9MM, -1, false, true},
        {"rifle in the right hand", 0, -1, ITEM_AK47, false, true},
        {"passenger", 1, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the scene keeps the items and controls of one case from reaching the next.
        SetUp();
        Seat(c.seat);
        if (c.left != -1)
            Hold(0, c.left);
        if (c.right != -1)
            Hold(1, c.right);
        PresetVehicleControls();
        RideVehicle(human);
        const Vehicle& v = vehicles[VEHICLE];
        if (c.copied) {
            EXPECT_EQ(v.shiftPlane, 0.25f);
            EXPECT_EQ(v.steer, -0.75f);
            EXPECT_EQ(v.shiftLever, 1.0f);
            EXPECT_EQ(v.throttle, 0.5f);
            EXPECT_EQ(v.controlFlags, 0x13);
            EXPECT_EQ(v.driverPlayer, 2);
        } else {
            EXPECT_EQ(v.shiftPlane, 9.0f);
            EXPECT_EQ(v.steer, 8.0f);
            EXPECT_EQ(v.shiftLever, 7.0f);
            EXPECT_EQ(v.controlFlags, 0x40);
            EXPECT_EQ(v.driverPlayer, -1);
            // Busy hands: the accelerator follows only down to a brake.
            EXPECT_EQ(v.throttle, c.axisThreeOnly ? 0.0f : 6.0f);
        }
        TearDown();
    }
}

// A negative axis 3 passes unchanged, where the table above has 0.5 cut to 0: with a weapon in
// hand the throttle gets the smaller of the axis and 0.
TEST_F(RidingTest, BusyHandsBrakeStillReachesTheVehicle)
{
    Hold(0, ITEM_9MM);
    humans[human].controlAxes[3] = -0.75f;
    PresetVehicleControls();
    RideVehicle(human);
    EXPECT_EQ(vehicles[VEHICLE].throttle, -0.75f);
}

TEST_F(RidingTest, AiDriverOfTheVehicle)
{
    // The AI driver belongs to human 200, not to the one in the seat, so the seated human's
    // controls win and the driver's state goes from 1 to 2.
    aiDrivers[5].humanIndex = 200;
    aiDrivers[5].state = 1;
    vehicles[VEHICLE].aiDriver = 5;
    RideVehicle(human);
    EXPECT_EQ(aiDrivers[5].state, 2);
    EXPECT_EQ(vehicles[VEHICLE].steer, -0.75f);

    // A bot whose own driver steers leaves the controls to it.
    aiDrivers[5].humanIndex = human;
    // The first call left state 2 and overwrote the controls, so both are put back before the
    // second case.
    aiDrivers[5].state = 1;
    PresetVehicleControls();
    RideVehicle(human);
    EXPECT_EQ(aiDrivers[5].state, 1);
    EXPECT_EQ(vehicles[VEHICLE].steer, 8.0f);
}

TEST_F(RidingTest, HoldingLeaveForThirtyTicksAfterThePress)
{
    Human& h = humans[human];
    h.controlFlags |= LEAVE;
    h.previousControlFlags = 0;
    RideVehicle(human);
    EXPECT_EQ(h.exitCounter, 1);
    int ticks = 0;
    // The limit of 100 ends the loop if the human never gets out; the tick count then fails.
    while (h.vehicleIndex != -1 && ticks < 100) {
        h.previousControlFlags = h.controlFlags;
        RideVehicle(human);
        ticks++;
    }
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(vehicles[VEHICLE].controlFlags, 4);
    EXPECT_EQ(h.exitCounter, 0);
    EXPECT_EQ(h.lookYawInput, 0.0f);
}

TEST_F(RidingTest, ReleasingLeaveStartsOver)
{
    Human& h = humans[human];
    h.controlFlags |= LEAVE;
    // No previous flags are set here: creation leaves 960 (0x3C0), which lacks the leave bit, so
    // this call counts as a fresh press.
    RideVehicle(human);
    for (int t = 0; t < 19; t++) {
        h.previousControlFlags = h.controlFlags;
        RideVehicle(human);
    }
    // One for the press plus 19 held ticks.
    EXPECT_EQ(h.exitCounter, 20);
    h.previousControlFlags = h.controlFlags;
    h.controlFlags &= ~LEAVE;
    RideVehicle(human);
    EXPECT_EQ(h.exitCounter, 0);
    h.previousControlFlags = h.controlFlags;
    h.controlFlags |= LEAVE;
    RideVehicle(human);
    EXPECT_EQ(h.exitCounter, 1);
    EXPECT_EQ(h.vehicleIndex, VEHICLE);
}

TEST_F(RidingTest, LeaningOutSlidesThePelvisAlongTheSeatSide)
{
    Human& h = humans[human];
    // The pose uses the counter as it stands before this tick's update.
    h.exitCounter = 15;
    RideVehicle(human);
    const Vehicle& v = vehicles[VEHICLE];
    const Vec3 offset = VecSub(Body(BONE_PELVIS).position, v.position);
    // sx + n * sx / 15 = -0.5 - 0.5.
    EXPECT_NEAR(VecDot(offset, Mat3Row(v.rotation, 0)), -1.0f, 1e-5f);
    // The height stays at 0.5 + 0.25, so the slide adds nothing along the vehicle's y axis.
    EXPECT_NEAR(VecDot(offset, Mat3Row(v.rotation, 1)), 0.75f, 1e-5f);
}

// Blood of 49 puts the human out in a single call without the leave key, and 50 keeps him in. The
// look yaw input becomes his yaw here, whereas leaving by key sets it to 0.
TEST_F(RidingTest, FaintingPutsTheHumanOut)
{
    Human& h = humans[human];
    h.blood = 49;
    RideVehicle(human);
    EXPECT_EQ(h.vehicleIndex, -1);
    EXPECT_EQ(h.lookYawInput, h.yaw);
    EXPECT_EQ(vehicles[VEHICLE].controlFlags, 4);

    // The first human is already out, so the limit value needs a new scene. SetUp may change the
    // index, hence humans[human] from here on instead of h.
    SetUp();
    humans[human].blood = 50;
    RideVehicle(human);
    EXPECT_EQ(humans[human].vehicleIndex, VEHICLE);
}

TEST_F(RidingTest, SeatedHumanFollowsTheVehicleThroughTheTick)
{
    UpdateHumans();
    Vehicle& v = vehicles[VEHICLE];
    const Vec3 before = humans[human].bones[BONE_PELVIS].position;
    // Only the vehicle record is moved, not its rigid body, so the seat has to be taken from the
    // record.
    v.position = VecAdd(v.position, Vec3{3.0f, 0.0f, 2.0f});
    UpdateHumans();
    const Vec3 after = humans[human].bones[BONE_PELVIS].position;
    ExpectVec3Near(VecSub(after, before), 3.0f, 0.0f, 2.0f, 1e-4f);
    EXPECT_EQ(humans[human].moveMode, MOVE_SEATED);
}

} // namespace
