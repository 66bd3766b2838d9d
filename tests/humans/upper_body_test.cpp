// The upper body: shared values, the spine and head aim, and softening.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/human_tick.h"
#include "humans/upper_body.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/joint.h"

namespace {

class UpperBodyTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, -1);
    }
    void TearDown() override
    {
        humanDebugPose = 0;
        HumansTest::TearDown();
    }

    void Hold(int slot, int item, int type)
    {
        items[item].inUse = 1;
        items[item].type = type;
        humans[h].slots[slot].count = 1;
        humans[h].slots[slot].items[0] = item;
    }

    const JointRow& Row(int bone) { return jointRows[humans[h].bones[bone].jointIndex]; }
    const Joint& J(int bone) { return joints[humans[h].bones[bone].jointIndex]; }

    int h = -1;
};

TEST_F(UpperBodyTest, SharedValuesOfTheCall)
{
    constexpr int GUN = 3, PISTOL = 5, OTHER = 15;
    itemTypes[GUN].isGun = 1;
    itemTypes[PISTOL].isGun = 1;
    itemTypes[PISTOL].isPistol = 1;

    UpperBodyState s = MeasureUpperBody(h);
    EXPECT_EQ(s.armStrength[0], 1.0f);
    EXPECT_FALSE(s.gunInHand);
    EXPECT_EQ(s.lean, 0.0f) << "empty hands never lean";

    humans[h].partHealth[PART_LEFT_ARM] = 99;
    humans[h].partHealth[PART_RIGHT_ARM] = 50;
    Hold(SLOT_LEFT_HAND, 1, GUN);
    humans[h].speedMode = 2;
    s = MeasureUpperBody(h);
    EXPECT_EQ(s.armStrength[0], (float)((double)0.01f * 99.0));
    EXPECT_EQ(s.armStrength[1], 0.5f);
    EXPECT_TRUE(s.gunInHand);
    EXPECT_EQ(s.lean, 0.78539819f);

    // A pistol in the right hand turns the lean the other way; in the left
    // hand it does not.
    Hold(SLOT_RIGHT_HAND, 2, PISTOL);
    humans[h].speedMode = 0;
    s = MeasureUpperBody(h);
    EXPECT_EQ(s.lean, -0.39269909f);
    Hold(SLOT_RIGHT_HAND, 3, OTHER);
    Hold(SLOT_LEFT_HAND, 2, PISTOL);
    s = MeasureUpperBody(h);
    EXPECT_EQ(s.lean, 0.39269909f);
    humans[h].controlFlags = 0x2;
    EXPECT_EQ(MeasureUpperBody(h).lean, 0.0f);
    humans[h].controlFlags = 0;
    humanDebugPose = 1;
    EXPECT_EQ(MeasureUpperBody(h).lean, 0.0f);

    humans[h].vehicleIndex = 2;
    humans[h].lookYawInput = 0.3f;
    humans[h].lookPitchInput = -0.1f;
    s = MeasureUpperBody(h);
    EXPECT_TRUE(s.seated);
    EXPECT_EQ(s.seatYaw, 0.3f);
    EXPECT_EQ(s.seatPitch, -0.1f);
}

TEST_F(UpperBodyTest, ThrowWindUpFollowsTheAimUnlessReleasing)
{
    humans[h].controlFlags = 0x20;
    humans[h].aimOffsetPitch = 0.1f;
    humans[h].actionKind = -1;
    ControlHuman(h);
    EXPECT_FLOAT_EQ(humans[h].armSwing, 0.8f);
    humans[h].aimOffsetPitch = 0.2f;
    humans[h].actionKind = 0;
    ControlHuman(h);
    EXPECT_FLOAT_EQ(humans[h].armSwing, 0.8f);
}

TEST_F(UpperBodyTest, ARestingSpineWithNoAimGetsNoDrive)
{
    UpperBodyState s = MeasureUpperBody(h);
    AimSpineAndHead(h, s);
    for (int b : {1, 2, 3}) {
        ExpectVec3Near(Row(b).direction, 0, 0, 0, 0);
        EXPECT_EQ(J(b).angularLimit, 0.0f);
    }
}

TEST_F(UpperBodyTest, AimDrivesAreSharedAndClampedPerTick)
{
    UpperBodyState s = MeasureUpperBody(h);
    // A small yaw: the waist and chest each take half, three quarters of
    // that per tick; the head follows only the aim offset.
    humans[h].aimTurn = 0.2f;
    AimSpineAndHead(h, s);
    EXPECT_NEAR(VecLength(Row(1).direction), 0.75f * 0.1f, 1e-5f);
    EXPECT_NEAR(VecLength(Row(2).direction), 0.75f * 0.1f, 1e-5f);
    EXPECT_NEAR(Row(1).direction.x, 0, 1e-6f);
    EXPECT_NEAR(Row(1).direction.z, 0, 1e-6f);
    ExpectVec3Near(Row(3).direction, 0, 0, 0, 1e-6f);
    // Both turn the same way about y.
    EXPECT_GT(Row(1).direction.y * Row(2).direction.y, 0.0f);

    // A large error is driven at pi/8 x 0.75.
    humans[h].aimTurn = 1.5f;
    AimSpineAndHead(h, s);
    EXPECT_NEAR(VecLength(Row(1).direction), 0.75f * 0.39269909f, 1e-5f);

    // The relative spin of the joint damps its drive: a quarter against it.
    humans[h].aimTurn = 0.0f;
    humans[h].bones[0].angularVelocity = Vec3{0, 0.4f, 0};
    AimSpineAndHead(h, s);
    ExpectVec3Near(Row(1).direction, 0, -0.1f, 0, 1e-6f);
    // A target far from the present relative spin (the chest spinning at
    // 20 against the head) is pulled onto the 1.125 sphere around it.
    humans[h].bones[0].angularVelocity = Vec3{0, 0, 0};
    humans[h].bones[2].angularVelocity = Vec3{0, 0, 20.0f};
    AimSpineAndHead(h, s);
    EXPECT_NEAR(VecLength(VecSub(Row(3).direction, Vec3{0, 0, 20.0f})), 1.125f, 1e-4f);
}

// The spine turns toward the aim: an aim turn to one side drives the waist
// and the chest about y the way the gun aim (whose quaternions are built on
// their own) drives the waist for the same turn, each by its share.
TEST_F(UpperBodyTest, TheSpineTurnsTowardTheAimLikeTheGunAim)
{
    UpperBodyState s = MeasureUpperBody(h);
    humans[h].aimTurn = 0.2f;
    humans[h].aimOffsetYaw = 0.1f;
    AimSpineAndHead(h, s);
    // Half of (0.2 + 0.05) each, three quarters of that per tick.
    const float share = 0.75f * 0.5f * (0.2f + 0.5f * 0.1f);
    const float waistY = Row(1).direction.y;
    EXPECT_NEAR(std::fabs(waistY), share, 1e-5f);
    EXPECT_NEAR(Row(2).direction.y, waistY, 1e-5f);

    constexpr int GUN = 3;
    itemTypes[GUN].isGun = 1;
    Hold(SLOT_RIGHT_HAND, 1, GUN);
    s = MeasureUpperBody(h);
    ASSERT_TRUE(s.gunInHand);
    s.lean = 0.0f;
    AimSpineAndHead(h, s);
    // The gun aim turns the waist by the whole aim turn and half the offset.
    EXPECT_NEAR(std::fabs(Row(1).direction.y), 0.2f + 0.5f * 0.1f, 1e-5f);
    EXPECT_GT(Row(1).direction.y * waistY, 0.0f) << "the spine turns away from where the gun aims";
    // And with no gun the turn is to -y for a positive aim turn, as the
    // gun aim's quaternion (a turn by minus the aim turn) says.
    EXPECT_LT(waistY, 0.0f);
}

TEST_F(UpperBodyTest, PitchSharesDependOnTheWindUpAndTheSeat)
{
    UpperBodyState s = MeasureUpperBody(h);
    struct Case
    {
        int32_t flags;
        bool seated;
        float waist;   // wanted waist pitch angle
        float chest;
    };
    const float p = 0.4f, o = 0.2f;
    const Case cases[] = {
        {0, false, 0.75f * 0.75f * (p + o), 0.5f * (0.25f * p + 0.75f * o)},
        {0x20, false, 0.75f * 0.5f * p, 0.5f * 0.5f * p},
        {0x20, true, 0.75f * 0.1f, 0.5f * 0.1f},
    };
    for (const Case& c : cases) {
        humans[h].pitch = p;
        humans[h].aimOffsetPitch = o;
        humans[h].controlFlags = c.flags;
        s.seated = c.seated;
        s.seatPitch = 0.1f;
        AimSpineAndHead(h, s);
        EXPECT_NEAR(VecLength(Row(1).direction), 0.75f * c.waist, 1e-5f) << c.flags;
        EXPECT_NEAR(VecLength(Row(2).direction), 0.75f * c.chest, 1e-5f) << c.flags;
    }
}

TEST_F(UpperBodyTest, GunAimReplacesTheWaistAndChestTargetsOnFoot)
{
    constexpr int GUN = 3;
    itemTypes[GUN].isGun = 1;
    Hold(SLOT_RIGHT_HAND, 1, GUN);
    humans[h].pitch = 0.4f;
    UpperBodyState s = MeasureUpperBody(h);
    AimSpineAndHead(h, s);
    // Waist aim Rx(-p/2) with the lean's yaw: the full error (no 0.75).
    const float waistError = VecLength(Row(1).direction);
    EXPECT_GT(waistError, 0.2f - 1e-5f);
    // Seated: never the gun aim.
    s.seated = true;
    s.seatPitch = 0.0f;
    s.seatYaw = 0.0f;
    s.lean = 0.0f;
    AimSpineAndHead(h, s);
    ExpectVec3Near(Row(1).direction, 0, 0, 0, 1e-6f);
}

struct SoftCase
{
    int moveMode;
    int pain;
    float spine;
    float arm;
};

TEST_F(UpperBodyTest, SofteningByHangingLegsAndPain)
{
    const SoftCase cases[] = {
        {0, 1, 0.123046875f, 0.03076171875f},
        {0, 60, 0.0078125f, 0.001953125f},
        {0, 200, 0.0078125f, 0.001953125f},
        {2, 0, 0.0078125f, 0.03125f},
        {2, 30, 0.06640625f, 0.0166015625f},
    };
    for (const SoftCase& c : cases) {
        SCOPED_TRACE(c.pain);
        humans[h].moveMode = c.moveMode;
        humans[h].pain = c.pain;
        for (int b = 1; b < HUMAN_BONE_COUNT; b++)
            joints[humans[h].bones[b].jointIndex].angularLimit = 0.5f;
        SoftenJoints(h);
        for (int b : {1, 2, 3})
            EXPECT_FLOAT_EQ(J(b).angularLimit, c.spine) << b;
        for (int b : {4, 5, 7, 8})
            EXPECT_FLOAT_EQ(J(b).angularLimit, c.arm) << b;
        for (int b : {6, 9})
            EXPECT_EQ(J(b).angularLimit, 0.5f) << "hands untouched";
        for (int b : {1, 2, 3, 4, 5, 7, 8})
            EXPECT_EQ(Row(b).axisDriveOn, 0) << "inside the limits";
    }
    // Healthy: nothing softened.
    humans[h].moveMode = 0;
    humans[h].pain = 0;
    for (int b = 1; b < HUMAN_BONE_COUNT; b++)
        joints[humans[h].bones[b].jointIndex].angularLimit = 0.5f;
    SoftenJoints(h);
    EXPECT_EQ(J(1).angularLimit, 0.5f);
}

TEST_F(UpperBodyTest, SofteningPushesAJointPastItsLimitBack)
{
    // The head turned far about y, past its 3 pi / 8 limit.
    const Vec3 yAxis{0, 1, 0};
    humans[h].bones[BONE_HEAD].rotation = AxisAngleMat3(yAxis, 1.6f);
    humans[h].pain = 10;
    SoftenJoints(h);
    EXPECT_EQ(Row(3).axisDriveOn, 1);
    EXPECT_GT(VecLength(Row(3).axisDrive), 0.0f);
    EXPECT_EQ(Row(2).axisDriveOn, 0);
}

} // namespace
