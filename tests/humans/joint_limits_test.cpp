// Joint angle limits, spin clamps, aim quaternions and the torso summary.
#include <cmath>
#include <cstring>

#include "foundation/vec3_ops.h"
#include "humans/aim_pose.h"
#include "humans/joint_limits.h"
#include "humans_fixture.h"
#include "sim/joint.h"
#include "sim/limb_ik.h"

namespace {

class JointLimitsTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        humans[0].inUse = 1;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            humans[0].bones[b].rotation = IdentityMat3();
    }

    // Turns the child bone about a parent axis so the joint rotation
    // parent x transpose(child) is the turn by angle about that axis.
    void SetJoint(int parent, int child, Vec3 axis, float angle)
    {
        humans[0].bones[parent].rotation = IdentityMat3();
        // R = P C^T = turn  =>  C = turn^T.
        const Mat3 turn = AxisAngleMat3(axis, angle);
        Mat3 c;
        ZDTransposeMat3(&c, &turn);
        humans[0].bones[child].rotation = c;
    }

    // +1 when SetJoint's turn about x reads as a positive Euler x angle of
    // the elbow (recorded unclamped in [0, pi/2]), so that the turn sense of
    // the library never has to be assumed.
    float EulerSense()
    {
        SetJoint(4, 5, Vec3{1, 0, 0}, 0.3f);
        Vec3 k{0, 0, 0};
        LimitJointEulerAngles(0, 4, 5, &k);
        return humans[0].bones[5].jointAngles.x > 0 ? 1.0f : -1.0f;
    }

    // The same for the small-angle form: the sign of the joint quaternion's
    // x part (taken with w >= 0).
    float QuaternionSense()
    {
        SetJoint(4, 5, Vec3{1, 0, 0}, 0.3f);
        Mat3 r;
        ZDMultiplyMat3Transpose(&r, &humans[0].bones[5].rotation, &humans[0].bones[4].rotation);
        Quat q;
        ZDMakeQuatFromMat3(&q, &r);
        if (q.w < 0)
            q.x = -q.x;
        return q.x > 0 ? 1.0f : -1.0f;
    }
};

TEST_F(JointLimitsTest, EulerLimitsPushBackOnlyPastALimit)
{
    // Elbow (bone 5 under 4): x in [0, pi/2].
    const Vec3 xAxis{1, 0, 0};
    const float sense = EulerSense();

    struct Case
    {
        float angle;     // measured x angle wanted
        float wantK;     // correction along x
        float recorded;  // jointAngles.x
    };
    const float hi = boneTemplates[5].angleMax.x;
    const Case cases[] = {
        {0.3f, 0.0f, 0.3f},
        {-0.2f, 0.05f, 0.0f},                  // below 0: +0.25 x 0.2
        {hi + 0.4f, -0.1f, hi},                // above pi/2: -0.25 x 0.4
        {hi, 0.0f, hi},                        // exactly on the limit: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SetJoint(4, 5, xAxis, sense * c.angle);
        Vec3 k{0.5f, 0, 0};
        LimitJointEulerAngles(0, 4, 5, &k);
        EXPECT_NEAR(k.x - 0.5f, c.wantK, 2e-6f);
        EXPECT_NEAR(k.y, 0, 1e-6f);
        EXPECT_NEAR(humans[0].bones[5].jointAngles.x, c.recorded, 2e-6f);
    }
}

TEST_F(JointLimitsTest, EulerDampingOnlyWhileItPushesTowardTheRange)
{
    const Vec3 xAxis{1, 0, 0};
    const float sense = EulerSense();
    SetJoint(4, 5, xAxis, sense * -0.2f);
    // Relative spin already moving back fast: spring 0.05 minus damping
    // 0.5 x 0.2 is negative, so nothing is added.
    humans[0].bones[4].angularVelocity = Vec3{0.2f, 0, 0};
    Vec3 k{0, 0, 0};
    LimitJointEulerAngles(0, 4, 5, &k);
    EXPECT_EQ(k.x, 0.0f);
    // Spinning away: spring plus damping.
    humans[0].bones[4].angularVelocity = Vec3{-0.2f, 0, 0};
    LimitJointEulerAngles(0, 4, 5, &k);
    EXPECT_NEAR(k.x, 0.05f + 0.1f, 1e-6f);
}

TEST_F(JointLimitsTest, SmallAngleLimitsAndTheKneeWrap)
{
    const Vec3 xAxis{1, 0, 0};
    // Shin (bone 11 under 10): x in [-7pi/8, 0].
    const float sense = QuaternionSense();

    // 0.3 forward: above the upper limit 0 by 2 sin(0.15).
    SetJoint(10, 11, xAxis, sense * 0.3f);
    Vec3 v{0, 0, 0};
    LimitJointAngles(0, 10, 11, &v);
    EXPECT_NEAR(v.x, -0.25f * 2 * std::sin(0.15f), 1e-6f);

    // 2.0 forward: 2 sin(1.0) is past pi/2, so it wraps to about -4.6 and
    // counts as below the lower limit: pushed on forward.
    SetJoint(10, 11, xAxis, sense * 2.0f);
    v = Vec3{0, 0, 0};
    LimitJointAngles(0, 10, 11, &v);
    const float a = 2 * std::sin(1.0f) - 2 * 3.14159265359f;
    EXPECT_NEAR(v.x, -0.25f * (a - boneTemplates[11].angleMin.x), 1e-5f);
    EXPECT_GT(v.x, 0.0f);

    // The same bend on an elbow (no wrap) is past the upper limit pi/2.
    SetJoint(4, 5, xAxis, sense * 2.0f);
    v = Vec3{0, 0, 0};
    LimitJointAngles(0, 4, 5, &v);
    EXPECT_LT(v.x, 0.0f);

    // Inside the limits the vector is only re-expressed: unchanged here.
    SetJoint(4, 5, xAxis, sense * 0.5f);
    v = Vec3{0.125f, -0.25f, 0.5f};
    LimitJointAngles(0, 4, 5, &v);
    ExpectVec3Near(v, 0.125f, -0.25f, 0.5f, 0);
}

// The waist (bone 1 under 0) turns about y within +-pi/4 but about z only
// within +-pi/8: a turn of 0.6 (2 sin 0.3 = 0.59, between the two) is free
// about y and pushed back about z, each way by its own limit.
TEST_F(JointLimitsTest, SmallAngleLimitsHoldEachAxisByItsOwnPair)
{
    const float sense = QuaternionSense();
    const float a = 2 * std::sin(0.3f);
    SetJoint(0, 1, Vec3{0, 1, 0}, sense * 0.6f);
    Vec3 v{0.125f, -0.25f, 0.5f};
    LimitJointAngles(0, 0, 1, &v);
    ExpectVec3Near(v, 0.125f, -0.25f, 0.5f, 1e-6f);

    SetJoint(0, 1, Vec3{0, 0, 1}, sense * 0.6f);
    v = Vec3{0.125f, -0.25f, 0.5f};
    LimitJointAngles(0, 0, 1, &v);
    ExpectVec3Near(v, 0.125f, -0.25f, -0.25f * (a - boneTemplates[1].angleMax.z), 2e-6f);

    SetJoint(0, 1, Vec3{0, 0, 1}, -sense * 0.6f);
    v = Vec3{0.125f, -0.25f, -0.5f};
    LimitJointAngles(0, 0, 1, &v);
    ExpectVec3Near(v, 0.125f, -0.25f, -0.25f * (-a - boneTemplates[1].angleMin.z), 2e-6f);
}

TEST_F(JointLimitsTest, SmallAngleLimitsIgnoreTheQuaternionSign)
{
    // A turned parent: the result comes back in world axes through its rows.
    const Vec3 yAxis{0, 1, 0};
    const Mat3 parent = AxisAngleMat3(yAxis, 0.7f);
    humans[0].bones[10].rotation = parent;
    humans[0].bones[11].rotation = parent;
    Vec3 v{0.1f, 0.2f, 0.3f};
    LimitJointAngles(0, 10, 11, &v);
    EXPECT_NEAR(v.x, 0.1f, 1e-6f);
    EXPECT_NEAR(v.y, 0.2f, 1e-6f);
    EXPECT_NEAR(v.z, 0.3f, 1e-6f);
}

TEST_F(JointLimitsTest, SpinClampsHoldTheTargetNearThePresentSpin)
{
    humans[0].bones[2].angularVelocity = Vec3{0.5f, 0, 0};
    humans[0].bones[3].angularVelocity = Vec3{0.25f, 0, 0};
    // Centre (0.25, 0, 0) with scale 1; (0.5, 2) with scale 2.
    Vec3 inside{0.25f, 0.75f, 0};
    const Vec3 keep = inside;
    EXPECT_EQ(ClampJointSpinTarget(0, 2, 3, &inside, 1.0f, 1.0f), 2);
    EXPECT_EQ(std::memcmp(&inside, &keep, sizeof keep), 0);
    Vec3 outside{0.25f, 3.0f, 0};
    ClampJointSpinTarget(0, 2, 3, &outside, 1.0f, 1.0f);
    ExpectVec3Near(outside, 0.25f, 1.0f, 0);
    Vec3 scaled{0.5f, 0, 4.0f};
    ClampJointSpinTarget(0, 2, 3, &scaled, 1.5f, 2.0f);
    ExpectVec3Near(scaled, 0.5f, 0, 1.5f);

    struct SoftCase
    {
        float distance;
        float result;
    };
    const SoftCase soft[] = {{0.5f, 0.5f}, {1.5f, 1.25f}, {3.0f, 1.5f}};
    for (const SoftCase& c : soft) {
        Vec3 t{0.25f, 0, c.distance};
        SoftClampJointSpinTarget(0, 2, 3, &t, 1.0f, 1.0f);
        ExpectVec3Near(t, 0.25f, 0, c.result);
    }
}

TEST_F(JointLimitsTest, AimQuaternions)
{
    Human& h = humans[0];
    ComputeAimPoseQuats(0, 0.0f);
    for (const Quat* q : {&h.waistAim, &h.chestAim, &h.headAim}) {
        EXPECT_EQ(q->x, 0.0f);
        EXPECT_EQ(q->y, 0.0f);
        EXPECT_EQ(q->z, 0.0f);
        EXPECT_EQ(q->w, 1.0f);
    }
    // Pitch alone: waist Rx(-p/2), chest Rx(-p/4), head Rx(+3p/4).
    const float p = 0.4f;
    h.pitch = p;
    ComputeAimPoseQuats(0, 0.0f);
    EXPECT_NEAR(h.waistAim.x, std::sin(-p / 4), 1e-6f);
    EXPECT_NEAR(h.waistAim.w, std::cos(-p / 4), 1e-6f);
    EXPECT_NEAR(h.chestAim.x, std::sin(-p / 8), 1e-6f);
    EXPECT_NEAR(h.headAim.x, std::sin(3 * p / 8), 1e-6f);
    EXPECT_NEAR(h.headAim.w, std::cos(3 * p / 8), 1e-6f);
    EXPECT_EQ(h.waistAim.y, 0.0f);

    // Yaw terms: the waist turns by the aim turn plus half the offset, the
    // chest by the caller's turn plus a quarter, the head by the turn.
    h.pitch = 0;
    h.aimTurn = 0.3f;
    h.aimOffsetYaw = 0.2f;
    ComputeAimPoseQuats(0, 0.1f);
    EXPECT_NEAR(h.waistAim.y, std::sin(-0.2f), 1e-6f);
    EXPECT_NEAR(h.chestAim.y, std::sin(-0.075f), 1e-6f);
    EXPECT_NEAR(h.headAim.y, std::sin(0.05f), 1e-6f);

    // Order matters: yaw then pitch differs from pitch then yaw in the
    // waist's z part, whose sign the Hamilton product fixes.
    h.pitch = 0.4f;
    h.aimOffsetYaw = 0;
    h.aimOffsetPitch = 0;
    ComputeAimPoseQuats(0, 0.0f);
    const float cy = std::cos(-0.15f), sy = std::sin(-0.15f);
    const float sx = std::sin(-0.1f);
    // (0, sy, 0, cy) x (sx, 0, 0, cx): z = -sy sx.
    EXPECT_NEAR(h.waistAim.z, -sy * sx, 1e-6f);
    EXPECT_NEAR(h.waistAim.x, cy * sx, 1e-6f);

    // The aim offset's pitch bends the waist by three quarters of it on top
    // of half the pitch; the chest and head take none of it.
    h.pitch = 0.4f;
    h.aimTurn = 0;
    h.aimOffsetPitch = 0.3f;
    ComputeAimPoseQuats(0, 0.0f);
    EXPECT_NEAR(h.waistAim.x, std::sin(-(0.5f * 0.4f + 0.75f * 0.3f) / 2), 1e-6f);
    EXPECT_NEAR(h.waistAim.w, std::cos(-(0.5f * 0.4f + 0.75f * 0.3f) / 2), 1e-6f);
    EXPECT_NEAR(h.chestAim.x, std::sin(-0.4f / 8), 1e-6f);
    EXPECT_NEAR(h.headAim.x, std::sin(3 * 0.4f / 8), 1e-6f);
}

TEST_F(JointLimitsTest, RotationBetweenTakesTheShortWay)
{
    const Mat3 a = IdentityMat3();
    Vec3 out;
    ComputeRotationBetween(&out, &a, &a);
    ExpectVec3Near(out, 0, 0, 0);
    const Vec3 yAxis{0, 1, 0};
    const Mat3 b = AxisAngleMat3(yAxis, 3.14159265f / 2);
    ComputeRotationBetween(&out, &a, &b);
    EXPECT_NEAR(std::fabs(out.y), 3.14159265f / 2, 1e-5f);
    EXPECT_NEAR(out.x, 0, 1e-6f);
    const Mat3 c = AxisAngleMat3(yAxis, 3.14159265f * 1.5f);
    ComputeRotationBetween(&out, &a, &c);
    EXPECT_NEAR(VecLength(out), 3.14159265f / 2, 1e-5f);
}

TEST_F(JointLimitsTest, TorsoSummarySmoothsHalfWay)
{
    Human& h = humans[0];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        h.bones[b].mass = boneTemplates[b].mass;
    h.bones[0].position = Vec3{0, 1, 0};
    h.bones[1].position = Vec3{0, 1.25f, 0};
    h.bones[2].position = Vec3{0, 1.5f, 3};
    h.bones[0].velocity = Vec3{0.3f, 0, 0};
    h.bones[1].velocity = Vec3{0.3f, 0, 0};
    h.bones[2].velocity = Vec3{0.3f, 0, 0};
    h.bones[2].angularVelocity = Vec3{0, 0.6f, 0};
    h.bones[15].angularVelocity = Vec3{0, 0, 1.7f};
    h.groundVelocity = Vec3{0.1f, 0, 0};
    UpdateTorsoMotion(0);
    ExpectVec3Near(h.torsoCentre, 0, 1.25f, 1.0f);
    ExpectVec3Near(h.torsoVelocity, 0.15f, 0, 0);
    ExpectVec3Near(h.torsoRelativeVelocity, 0.05f, 0, 0);
    ExpectVec3Near(h.torsoSpin, 0, 0.1f, 0);
    ExpectVec3Near(h.bodySpin, 0, 14 * 0.6f / 108, 3 * 1.7f / 108);
    // The first call takes the pelvis orientation exactly.
    EXPECT_EQ(h.torsoOrientation.w, 1.0f);
    UpdateTorsoMotion(0);
    ExpectVec3Near(h.torsoVelocity, 0.225f, 0, 0);

    // A pelvis of the opposite quaternion sign still blends without
    // passing through zero; the matrix always matches the quaternion.
    const Vec3 yAxis{0, 1, 0};
    h.bones[0].rotation = AxisAngleMat3(yAxis, 1.0f);
    h.torsoOrientation = Quat{0, -std::sin(0.5f), 0, -std::cos(0.5f)};
    UpdateTorsoMotion(0);
    EXPECT_NEAR(std::fabs(h.torsoOrientation.w), std::cos(0.5f), 1e-6f);
    Mat3 fromQuat;
    ZDMakeMat3FromQuat(&fromQuat, &h.torsoOrientation);
    EXPECT_EQ(std::memcmp(&fromQuat, &h.torsoBasis, sizeof fromQuat), 0);

    // All torso masses 0: raw sums; a degenerate pelvis matrix still gives
    // a unit quaternion and a matching matrix.
    ResetEverything();
    SetupBoneTemplates();
    humans[0].inUse = 1;
    humans[0].bones[0].position = Vec3{1, 2, 3};
    humans[0].bones[0].rotation = Mat3{{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    UpdateTorsoMotion(0);
    ExpectVec3Near(humans[0].torsoCentre, 0, 0, 0);
    EXPECT_EQ(humans[0].torsoOrientation.w, 1.0f);
    EXPECT_EQ(humans[0].torsoBasis.m[0], 1.0f);
}

} // namespace

namespace {

TEST_F(JointLimitsTest, TheLimbSolversSpinClampLeavesTheAngleLimitsToTheJoint)
{
    // The thigh bent forward past its upper x limit of a quarter turn.
    const float sense = QuaternionSense();
    SetJoint(0, 10, Vec3{1, 0, 0}, sense * 2.2f);
    for (int b = 10; b <= 12; b++)
        humans[0].bones[b].jointIndex = b;  // any joints of the table
    const Vec3 target{0, -0.9f, -0.3f};
    const Mat3 frame = IdentityMat3();
    // A spin that asks for more of the same bend: half of it joins the drive.
    const Vec3 spin{4, 0, 0};
    const float radius[3] = {100, 100, 100};   // far beyond the drive: no clamp
    const float gains[3] = {0, 0, 0};
    Quat end{0, 0, 0, 1};
    SolveLimbIK(0, 0, 10, &target, &frame, &spin, 1.0f, 0.0f, &end, radius, gains, gains, 0.78539819f, 0);
    const Vec3 plain = jointRows[10].direction;
    ASSERT_GT(plain.x, 0.0f) << "the drive asks for more bend";

    // Under the spin clamp the drive stays what the solver worked out: the
    // bone joint's own angular limit bounds the turn, not the template's
    // angle limits, which see only the joint's spare vector.
    SolveLimbIK(0, 0, 10, &target, &frame, &spin, 1.0f, 0.0f, &end, radius, gains, gains, 0.78539819f, 0x10);
    EXPECT_EQ(jointRows[10].direction.x, plain.x);
    EXPECT_EQ(jointRows[10].direction.y, plain.y);
    EXPECT_EQ(jointRows[10].direction.z, plain.z);
}

// A knee past its upper limit under a thigh turned off every axis (rows
// (0.36, 0.48, -0.8), (-0.8, 0.6, 0), (0.48, 0.64, 0.6)): the joint turn is
// the same 0.3 about the thigh's x as with an unturned thigh, so the push
// back is the same -0.25 x 2 sin(0.15), given along the thigh's own x row.
TEST_F(JointLimitsTest, APushBackUnderATurnedParentFollowsTheParentsRows)
{
    const float sense = QuaternionSense();
    const Mat3 parent{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
    // parent x transpose(child) = turn  =>  child = transpose(turn) x parent.
    auto bendKnee = [&parent](float angle) {
        const Mat3 turn = AxisAngleMat3(Vec3{1, 0, 0}, angle);
        Mat3 child{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++)
                    child.m[3 * i + j] += turn.m[3 * k + i] * parent.m[3 * k + j];
        humans[0].bones[10].rotation = parent;
        humans[0].bones[11].rotation = child;
    };
    bendKnee(sense * 0.3f);
    Vec3 v{0, 0, 0};
    LimitJointAngles(0, 10, 11, &v);
    const float push = -0.25f * 2 * std::sin(0.15f);
    ExpectVec3Near(v, push * 0.36f, push * 0.48f, push * -0.8f, 1e-6f);

    // Inside the limits a vector given in world axes comes back unchanged.
    bendKnee(sense * -0.5f);
    v = Vec3{0.125f, -0.25f, 0.5f};
    LimitJointAngles(0, 10, 11, &v);
    ExpectVec3Near(v, 0.125f, -0.25f, 0.5f, 1e-6f);
}

} // namespace
