#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/rigid_body.h"
#include "foundation/vec3_ops.h"
#include "one_row.h"
#include "sim_fixture.h"

namespace {

class SteeredRowTest : public SimTest
{
protected:
    int Body(float mass, float inertia, Vec3 position = Vec3{0, 0, 0})
    {
        Mat3 r = IdentityMat3();
        const float in[3] = {inertia, inertia, inertia};
        return CreateRigidBody(BODY_HUMAN_BONE, &position, &r, nullptr, mass, in);
    }

    static void Clear(int b)
    {
        rigidBodies[b].velocityChange = Vec3{0, 0, 0};
        rigidBodies[b].angularMomentumChange = Vec3{0, 0, 0};
    }
};

TEST_F(SteeredRowTest, RotationLinkCouplesAngularVelocities)
{
    int a = Body(1, 1);
    int b = Body(1, 1);
    rigidBodies[b].angularVelocity = Vec3{0, 1, 0};
    int j = LinkBodyRotations(a, b);
    BuildRotationLinkRow(j);
    // scale = min(1 x 2 x 1 x 0.5, same) = 1; shares 0.5 each.
    EXPECT_FLOAT_EQ(jointRows[j].shareA, 0.5f);
    EXPECT_FLOAT_EQ(jointRows[j].shareB, 0.5f);
    Clear(a);
    Clear(b);
    SolveOneRow(j);
    ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0, 0.5f * 0.875f, 0);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, -0.5f * 0.875f, 0);
    ExpectVec3Near(rigidBodies[a].velocityChange, 0, 0, 0, 0);
}

TEST_F(SteeredRowTest, RotationLinkDriveFadesPerBuild)
{
    int a = Body(1, 1);
    int b = Body(1, 1);
    int j = LinkBodyRotations(a, b);
    jointRows[j].direction = Vec3{1, 0, 0};
    float expected = 1.0f;
    for (int step = 0; step < 4; step++) {
        BuildRotationLinkRow(j);
        expected *= 0.875f;
        EXPECT_FLOAT_EQ(jointRows[j].direction.x, expected) << "build " << step;
    }
}

TEST_F(SteeredRowTest, RotationLinkPlaneRemovesTheDriveAlongTheNormal)
{
    int a = Body(1, 1);
    int b = Body(1, 1);
    int j = LinkBodyRotations(a, b);
    BuildRotationLinkRow(j);
    jointRows[j].direction = Vec3{0.3f, 0.7f, 0};
    jointRows[j].planeOn = 1;
    jointRows[j].planeNormal = Vec3{0, 1, 0};
    Clear(a);
    SolveOneRow(j);
    ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0.5f * 0.3f, 0, 0);
}

TEST_F(SteeredRowTest, RotationLinkLimitThenBlend)
{
    int a = Body(1, 1);
    int b = Body(1, 1);
    rigidBodies[b].angularVelocity = Vec3{0, 0, 2};
    int j = LinkBodyRotations(a, b);
    joints[j].angularLimit = 0.5f;
    BuildRotationLinkRow(j);
    Clear(a);
    SolveOneRow(j);
    // u = 0.875 x 2 = 1.75, clamped to 0.5, plus 0.125 x 2.
    ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0, 0, 0.5f * 0.75f);
}

TEST_F(SteeredRowTest, BoneJointErrorIsBoundedAndSoIsItsCorrection)
{
    struct Case
    {
        int32_t tag;
        float bound;
    };
    const Case cases[] = {{0, 0.0625f}, {JOINT_TAG_TIGHT_BONE, 0.015625f}};
    for (const Case& c : cases) {
        ResetSimTables();
        int a = Body(1, 1);
        int b = Body(1, 1, Vec3{1, 0, 0});
        int j = ClaimJoint(JOINT_BONE, 0x10000, 0);
        joints[j].bodyA = a;
        joints[j].bodyB = b;
        joints[j].tag = c.tag;
        BuildBoneJointRow(j);
        ExpectVec3Near(jointRows[j].boneBias, -0.1875f * c.bound, 0, 0, 1e-8f);
        EXPECT_FLOAT_EQ(jointRows[j].gain, 0.1875f);

        // A fast relative motion is corrected by at most a thirtieth.
        rigidBodies[a].velocity = Vec3{0, 10, 0};
        Clear(a);
        Clear(b);
        SolveOneRow(j);
        EXPECT_NEAR(VecLength(rigidBodies[a].velocityChange), 0.5f * 0.033333335f, 1e-7f);
        // Body a is slowed and body b pulled along, in equal shares.
        EXPECT_LT(rigidBodies[a].velocityChange.y, 0.0f);
        ExpectVec3Near(rigidBodies[b].velocityChange, -rigidBodies[a].velocityChange.x,
                       -rigidBodies[a].velocityChange.y, 0, 0);
    }
}

TEST_F(SteeredRowTest, BoneJointBlendDefaultsToAnEighthAndNeedsALimit)
{
    struct Case
    {
        float limit;
        float blend;
        float expected;   // angular change of body a about z (angularScale x 0.5 x u)
    };
    // w_b - w_a = (0, 0, 1); u = 0.875 before the limit.
    const Case cases[] = {
        {0.0f, 0.0f, 0.875f},          // no limit: no blend
        {10.0f, 0.0f, 0.875f + 0.125f},
        {10.0f, 0.5f, 0.875f + 0.5f},
        {0.25f, 0.0f, 0.25f + 0.125f},
    };
    for (const Case& c : cases) {
        ResetSimTables();
        int a = Body(1, 1);
        int b = Body(1, 1);
        rigidBodies[b].angularVelocity = Vec3{0, 0, 1};
        int j = ClaimJoint(JOINT_BONE, 0x10000, 0);
        joints[j].bodyA = a;
        joints[j].bodyB = b;
        joints[j].angularLimit = c.limit;
        BuildBoneJointRow(j);
        jointRows[j].angularBlend = c.blend;
        // angularScale = min(2 x 0.5 x 1, 2 x 0.5 x 1) = 1.
        EXPECT_FLOAT_EQ(jointRows[j].angularScale, 1.0f);
        Clear(a);
        SolveOneRow(j);
        EXPECT_NEAR(rigidBodies[a].angularMomentumChange.z, 0.5f * c.expected, 1e-6f)
            << "limit " << c.limit << " blend " << c.blend;
        // The passes take a plain bone row in a batch: a batch of one gives
        // the same change.
        ASSERT_TRUE(FitsBoneRowBatch(jointRows[j], joints[j].group));
        const Vec3 one = rigidBodies[a].angularMomentumChange;
        Clear(a);
        SolveBoneBatchOfOne(j);
        EXPECT_EQ(rigidBodies[a].angularMomentumChange.z, one.z) << "limit " << c.limit << " blend " << c.blend;
        EXPECT_EQ(rigidBodies[a].angularMomentumChange.x, one.x);
    }
}

TEST_F(SteeredRowTest, SupportJointHalfWeightAndNoPullOffTheGround)
{
    int b = Body(1, 1);
    int j = ClaimJoint(JOINT_SUPPORT, 0, 0);
    Joint* s = &joints[j];
    s->bodyA = b;
    s->gains[0] = 1.0f;
    s->gains[1] = 0.0f;
    s->normal = Vec3{0, 1, 0};
    s->restLength = 1.0f / 2048.0f;   // q . n = 1/2048
    s->friction = 0.5f;
    s->verticalFactor = 1.0f;
    s->angularFactor = 1.0f;
    s->worldPoint = Vec3{0, 0, 1};
    Clear(b);
    SolveOneRow(j);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, 1.0f / 2048.0f, 0, 0);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, 0.5f, 0);

    // Moving off the ground faster than the correction: nothing.
    rigidBodies[b].velocity = Vec3{0, 1, 0};
    s->gains[1] = 1.0f;
    Clear(b);
    SolveOneRow(j);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, 0, 0, 0);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, 0, 0);
}

TEST_F(SteeredRowTest, SupportJointVerticalFactorAndFriction)
{
    int b = Body(1, 1);
    rigidBodies[b].velocity = Vec3{-1, 0, 0};
    int j = ClaimJoint(JOINT_SUPPORT, 0, 0);
    Joint* s = &joints[j];
    s->bodyA = b;
    s->gains[0] = 1.0f;
    s->gains[1] = 1.0f;
    s->normal = Vec3{0, 1, 0};
    s->restLength = 0.5f;
    s->friction = 0.5f;
    s->verticalFactor = 0.5f;
    Clear(b);
    SolveOneRow(j);
    // q = (1, 0.5, 0); the tangent is limited to 0.25; y is halved.
    ExpectVec3Near(rigidBodies[b].velocityChange, 0.25f, 0.25f, 0);
}

TEST_F(SteeredRowTest, AxisDrivesAddTheDriveAndTheSpinAboutItsAxis)
{
    // w_b - w_a = (0, 0, 1); the plain coupling gives u = 0.875 about z.
    // An axis drive a adds 0.875 x (a + (n . (w_b - w_a)) n), n = a / |a|.
    struct Case
    {
        Vec3 drive;
        Vec3 expectedU;
    };
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 0.875f + 0.875f * 3.0f}},      // along the spin: drive plus the spin
        {{2, 0, 0}, {0.875f * 2.0f, 0, 0.875f}},          // across it: the drive alone
        {{0, 0, 0}, {0, 0, 0.875f}},                      // a zero drive adds nothing
    };
    for (int kind : {JOINT_ROTATION_LINK, JOINT_BONE}) {
        for (const Case& c : cases) {
            ResetSimTables();
            int a = Body(1, 1);
            int b = Body(1, 1);
            rigidBodies[b].angularVelocity = Vec3{0, 0, 1};
            int j = ClaimJoint(kind, 0x10000, 0);
            joints[j].bodyA = a;
            joints[j].bodyB = b;
            if (kind == JOINT_ROTATION_LINK)
                BuildRotationLinkRow(j);
            else
                BuildBoneJointRow(j);
            jointRows[j].axisDriveOn = 1;
            jointRows[j].axisDrive = c.drive;
            Clear(a);
            Clear(b);
            if (kind == JOINT_ROTATION_LINK)
                SolveOneRow(j);
            else
                SolveOneRow(j);
            // Shares 0.5 (and an angular scale of 1 for the bone joint).
            ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0.5f * c.expectedU.x, 0.5f * c.expectedU.y,
                           0.5f * c.expectedU.z);
            ExpectVec3Near(rigidBodies[b].angularMomentumChange, -0.5f * c.expectedU.x, -0.5f * c.expectedU.y,
                           -0.5f * c.expectedU.z);
            ExpectVec3Near(rigidBodies[a].velocityChange, 0, 0, 0, 0);
        }
    }
}

TEST_F(SteeredRowTest, SupportJointFollowsTheSurfaceAndSteersTheSpin)
{
    int b = Body(1, 1);
    rigidBodies[b].velocity = Vec3{0.5f, 0, 0};
    rigidBodies[b].angularVelocity = Vec3{0, 0, 1};
    int j = ClaimJoint(JOINT_SUPPORT, 0, 0);
    Joint* s = &joints[j];
    s->bodyA = b;
    s->gains[0] = 1.0f;
    s->gains[1] = 0.5f;
    s->surfaceVelocity = Vec3{0.5f, 0, 0};   // moving with the ground: no friction term
    s->anchorA = Vec3{0, 0.5f, 0};           // position correction, weighted g1 x 0.125
    s->restLength = 0.25f;
    s->normal = Vec3{0, 1, 0};
    s->friction = 0.5f;
    s->verticalFactor = 1.0f;
    s->angularFactor = 2.0f;
    s->worldPoint = Vec3{0.25f, 0, 0};
    Clear(b);
    SolveOneRow(j);
    // q = -0.5 x 0 + 0.125 x (0, 0.5, 0) + 0.25 x (0, 1, 0).
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, 0.3125f, 0, 0);
    // k = 1; 2 x (1 x (0.25, 0, 0) - 0.5 x (0, 0, 1)).
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0.5f, 0, -1.0f, 0);
}

} // namespace
