#include <cmath>
#include <cstring>

#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "foundation/vec3_ops.h"
#include "one_row.h"
#include "sim_fixture.h"

namespace {

class SolverTest : public SimTest
{
protected:
    int Node(float x, float mass = 1.0f)
    {
        Vec3 p{x, 0, 0};
        return CreatePhysicsNode(0, &p, nullptr, mass, -1);
    }

    int Body(int kind, float mass, float inertia = 1.0f, Vec3 position = Vec3{0, 0, 0})
    {
        Mat3 r = IdentityMat3();
        const float in[3] = {inertia, inertia, inertia};
        return CreateRigidBody(kind, &position, &r, nullptr, mass, in);
    }

    static void ClearAccumulators(int body)
    {
        rigidBodies[body].velocityChange = Vec3{0, 0, 0};
        rigidBodies[body].angularMomentumChange = Vec3{0, 0, 0};
    }
};

TEST_F(SolverTest, NodeLinkRowPullsEachNodeAnEighthInOnePass)
{
    Node(0);
    Node(3);
    int j = LinkPhysicsNodes(0, 0, 1, -1);
    joints[j].restLength = 2.0f;
    BuildNodeLinkRow(j);
    EXPECT_FLOAT_EQ(jointRows[j].bias, 0.25f);
    ExpectVec3Near(jointRows[j].direction, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(jointRows[j].shareA, 0.5f);

    nodeScratch[0] = NodeScratch{};
    nodeScratch[1] = NodeScratch{};
    SolveNodeLink(j);
    ExpectVec3Near(nodeScratch[0].change, 0.125f, 0, 0, 0);
    ExpectVec3Near(nodeScratch[1].change, -0.125f, 0, 0, 0);
}

TEST_F(SolverTest, GroupsDecideInWhichPassesARowActs)
{
    // With no velocity gain each acting pass adds the same 0.125, so the
    // summed change counts the passes.
    struct Case
    {
        int linkType;
        int32_t group;
        float total;
    };
    const Case cases[] = {
        {0, 3, 8 * 0.125f},     // passes 3, 7, ..., 31
        {1, 0, 32 * 0.125f},    // every pass
        {0, 32, 0.0f},          // never
        {0, 31, 1 * 0.125f},    // pass 31 only
    };
    for (const Case& c : cases) {
        ResetSimTables();
        Node(0);
        Node(3);
        int j = LinkPhysicsNodes(c.linkType, 0, 1, -1);
        joints[j].restLength = 2.0f;
        joints[j].gains[1] = 0.0f;
        joints[j].group = c.group;
        SolveJoints();
        EXPECT_FLOAT_EQ(physicsNodes[0].velocity.x, c.total) << "group " << c.group;
        EXPECT_FLOAT_EQ(physicsNodes[1].velocity.x, -c.total) << "group " << c.group;
    }
}

TEST_F(SolverTest, WorldContactOnlyPushes)
{
    int b = Body(BODY_HUMAN_BONE, 1);
    rigidBodies[b].velocity = Vec3{0, 1, 0};   // leaving faster than the bias pushes
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddWorldContact(b, &arm, &up, 0.5f, 0.6f, 0.125f, 1.0f);
    ClearAccumulators(b);
    SolveOneRow(0);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, 0, 0, 0);
    EXPECT_EQ(rigidBodies[b].scrape, 0.0f);
}

TEST_F(SolverTest, WorldContactCapsTheSlideAndScrapes)
{
    int b = Body(BODY_VEHICLE, 100);
    rigidBodies[b].velocity = Vec3{-1, 0, 0};
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    // bias = depth x factor = 0.1; q = (1, 0.1, 0), N = 0.1 up, T = 1 along x.
    AddWorldContact(b, &arm, &up, 0.8f, 0.6f, 0.125f, 1.0f);
    ClearAccumulators(b);
    rigidBodies[b].scrape = 0;
    SolveOneRow(0);
    const float cap = 0.0068055559f;
    ExpectVec3Near(rigidBodies[b].velocityChange, cap, 0.1f, 0, 1e-7f);
    // (1 - 0.06) x 0.1 x 480 past the friction, plus (0.06 - cap) x 0.1 x 480
    // past the cap.
    EXPECT_NEAR(rigidBodies[b].scrape, 45.12f + (0.06f - cap) * 48.0f, 1e-3f);
}

TEST_F(SolverTest, WorldContactWithinTheCapKeepsItsTangent)
{
    int b = Body(BODY_VEHICLE, 100);
    rigidBodies[b].velocity = Vec3{-0.004f, 0, 0};
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddWorldContact(b, &arm, &up, 0.8f, 0.6f, 0.125f, 1.0f);
    ClearAccumulators(b);
    SolveOneRow(0);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0.004f, 0.1f, 0, 1e-7f);
    EXPECT_EQ(rigidBodies[b].scrape, 0.0f);
}

// The passes take world contact rows in batches: a batch of one gives the
// row's own changes and scrape, bit for bit, on every branch of the row.
TEST_F(SolverTest, AWorldContactInABatchOfOneGivesTheRowsChanges)
{
    struct Case
    {
        const char* what;
        Vec3 velocity;
        Vec3 angularVelocity;
        Vec3 arm;
        float depth;
        bool pushes;
        bool scrapes;
    };
    // The normal is (0.1, 1, -0.2) made unit; "within the cap" moves into the
    // surface at 0.3 with 0.0034 along it.
    const Case cases[] = {
        {"pulls: nothing", {0.3f, 1, -0.2f}, {0, 0, 0}, {0, 0, 0}, 0.5f, false, false},
        {"past the friction and the cap", {-1, 0.05f, 0.35f}, {0.01f, -0.02f, 0.003f}, {0.2f, -0.7f, 0.1f}, 0.8f, true,
         true},
        {"within the cap", {-0.02628f, -0.29277f, 0.06005f}, {0, 0, 0}, {-0.1f, -1, 0.3f}, 0.8f, true, false},
        {"spinning", {0.02f, -1, -0.01f}, {0.003f, 0.001f, 0.002f}, {0.25f, -1, -0.4f}, 0.6f, true, true},
    };
    for (const Case& c : cases) {
        ResetSimTables();
        const int b = Body(BODY_ITEM, 3.5f);
        rigidBodies[b].velocity = c.velocity;
        rigidBodies[b].angularVelocity = c.angularVelocity;
        const Vec3 normal = VecNormalized(Vec3{0.1f, 1, -0.2f});
        AddWorldContact(b, &c.arm, &normal, c.depth, 0.6f, 0.125f, 1.0f);
        const int j = 0;
        ASSERT_TRUE(joints[j].inUse && joints[j].kind == JOINT_WORLD_CONTACT);
        ClearAccumulators(b);
        rigidBodies[b].scrape = 1.5f;
        SolveOneRow(j);
        const Vec3 velocityChange = rigidBodies[b].velocityChange;
        const Vec3 momentumChange = rigidBodies[b].angularMomentumChange;
        const float scrape = rigidBodies[b].scrape;
        ClearAccumulators(b);
        rigidBodies[b].scrape = 1.5f;
        SolveContactBatchOfOne(j);
        EXPECT_EQ(std::memcmp(&rigidBodies[b].velocityChange, &velocityChange, sizeof(Vec3)), 0) << c.what;
        EXPECT_EQ(std::memcmp(&rigidBodies[b].angularMomentumChange, &momentumChange, sizeof(Vec3)), 0) << c.what;
        EXPECT_EQ(rigidBodies[b].scrape, scrape) << c.what;
        EXPECT_EQ(VecLength(velocityChange) > 0.0f, c.pushes) << c.what;
        EXPECT_EQ(scrape > 1.5f, c.scrapes) << c.what;
    }
}

TEST_F(SolverTest, BodyContactSharesByMass)
{
    int a = Body(BODY_HUMAN_BONE, 1);
    int b = Body(BODY_HUMAN_BONE, 3);
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddBodyContact(a, b, &arm, &arm, &up, 1.0f, 0.5f, 0.25f, 0.5f);
    ClearAccumulators(a);
    ClearAccumulators(b);
    SolveOneRow(0);
    ExpectVec3Near(rigidBodies[a].velocityChange, 0, 0.75f * 0.25f, 0);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, -0.25f * 0.25f, 0);
}

TEST_F(SolverTest, PointJointErrorFactorsAndClamps)
{
    struct Case
    {
        const char* what;
        int kindA, kindB;
        float separation;
        float expectedDirection;
        float gain;
    };
    // Anchors at the body centres, bodies separated along x by the given
    // distance: d = -separation along x.
    const Case cases[] = {
        {"bone to bone", BODY_HUMAN_BONE, BODY_HUMAN_BONE, 0.5f, -0.5f * 0.1875f, 0.1875f},
        {"vehicle to vehicle", BODY_VEHICLE, BODY_VEHICLE, 0.5f, -0.5f / 256.0f, 0.125f},
        {"item: error capped at 0.125", BODY_HUMAN_BONE, BODY_ITEM, 0.5f, -0.125f * 0.1875f, 0.1875f},
    };
    for (const Case& c : cases) {
        ResetSimTables();
        int a = Body(c.kindA, 1);
        int b = Body(c.kindB, 3, 1.0f, Vec3{c.separation, 0, 0});
        Vec3 zero{0, 0, 0};
        int j = JoinBodies(a, b, &zero, &zero);
        BuildPointJointRow(j);
        EXPECT_NEAR(jointRows[j].direction.x, c.expectedDirection, 1e-7f) << c.what;
        EXPECT_FLOAT_EQ(jointRows[j].gain, c.gain) << c.what;
        EXPECT_FLOAT_EQ(jointRows[j].shareA, 0.75f) << c.what;
        EXPECT_FLOAT_EQ(jointRows[j].shareB, 0.25f) << c.what;
    }
}

TEST_F(SolverTest, PointJointCorrectionIsClampedToAThirtieth)
{
    int a = Body(BODY_HUMAN_BONE, 1);
    int b = Body(BODY_HUMAN_BONE, 3);
    rigidBodies[a].velocity = Vec3{5, 0, 0};
    Vec3 zero{0, 0, 0};
    int j = JoinBodies(a, b, &zero, &zero);
    BuildPointJointRow(j);
    ClearAccumulators(a);
    ClearAccumulators(b);
    SolveOneRow(j);
    EXPECT_NEAR(rigidBodies[a].velocityChange.x, -0.75f * 0.033333335f, 1e-7f);
    EXPECT_NEAR(rigidBodies[b].velocityChange.x, 0.25f * 0.033333335f, 1e-7f);
}

TEST_F(SolverTest, PinHoldsTheAnchorAtItsWorldPoint)
{
    int b = Body(BODY_ITEM, 1);
    Vec3 anchor{0, 1, 0};
    Vec3 point{0, 0.5f, 0};
    int j = PinBodyToWorld(b, &anchor, &point);
    BuildPinRow(j);
    ExpectVec3Near(jointRows[j].armA, 0, 1, 0, 0);
    ExpectVec3Near(jointRows[j].direction, 0, 0.5f * 0.0625f, 0, 0);
    ClearAccumulators(b);
    SolveOneRow(j);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, -0.03125f, 0, 0);
}

TEST_F(SolverTest, AngularMomentumIsClampedAfterEachPass)
{
    int b = Body(BODY_ITEM, 1, 2.0f);
    rigidBodies[b].angularMomentum = Vec3{30, 40, 0};
    SolveJoints();
    EXPECT_NEAR(VecLength(rigidBodies[b].angularMomentum), 16.0f, 1e-5f);
    EXPECT_NEAR(rigidBodies[b].angularMomentum.x / rigidBodies[b].angularMomentum.y, 0.75f, 1e-6f);
    // w follows L with the inverse inertia 0.5.
    ExpectVec3Near(rigidBodies[b].angularVelocity, rigidBodies[b].angularMomentum.x * 0.5f,
                   rigidBodies[b].angularMomentum.y * 0.5f, 0, 1e-6f);
}

TEST_F(SolverTest, RestingBodiesKeepTheirVelocity)
{
    int b = Body(BODY_ITEM, 1);
    rigidBodies[b].resting = 1;
    rigidBodies[b].velocity = Vec3{0, -1, 0};
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddWorldContact(b, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f);
    SolveJoints();
    ExpectVec3Near(rigidBodies[b].velocity, 0, -1, 0, 0);
}

TEST_F(SolverTest, OneStepJointsAreFreedAndLifetimesAge)
{
    int a = Body(BODY_ITEM, 1);
    int b = Body(BODY_ITEM, 1);
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddWorldContact(a, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f);
    AddBodyContact(a, b, &arm, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f);
    int shortLived = LinkBodyRotations(a, b);
    joints[shortLived].lifetime = 1;
    int permanent = LinkBodyRotations(a, b);
    int support = ClaimJoint(JOINT_SUPPORT, 0, 0);
    joints[support].bodyA = a;

    SolveJoints();
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (joints[j].inUse) {
            EXPECT_NE(joints[j].lifetime, 0) << "joint " << j;
        }
    }
    EXPECT_EQ(joints[shortLived].inUse, 1);

    ExpireJoints();
    EXPECT_EQ(joints[shortLived].inUse, 0);
    EXPECT_EQ(joints[permanent].inUse, 1);
    EXPECT_EQ(joints[permanent].lifetime, 0x10000);

    // A contact made after the solve goes unsolved at the clean-up.
    AddWorldContact(a, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f);
    ExpireJoints();
    EXPECT_EQ(FindFreeJoint(), 0);
}

// ---- Arms and spins -------------------------------------------------------------
//
// A row at a non-zero arm of a spinning body: the point's velocity is
// v + r x w and an impulse J at arm r adds J x r to the angular momentum,
// both in that order. Each case below gives a different result for r x w
// and w x r, and for J x r and r x J, and a turned body shows whether the
// arm is built from the rotation's rows or its columns.

// A quarter turn about z: rows (body axes) x -> (0, 1, 0), y -> (-1, 0, 0).
Mat3 QuarterTurnAboutZ()
{
    return Mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
}

TEST_F(SolverTest, PinAtATurnedArmOfASpinningBody)
{
    int b = Body(BODY_ITEM, 1);
    rigidBodies[b].rotation = QuarterTurnAboutZ();
    rigidBodies[b].angularVelocity = Vec3{0, 0, 2};
    // Anchor on the body's y axis: world arm (-1, 0, 0), half a unit above
    // the world point.
    Vec3 anchor{0, 1, 0};
    Vec3 point{-1, -0.5f, 0};
    int j = PinBodyToWorld(b, &anchor, &point);
    BuildPinRow(j);
    ExpectVec3Near(jointRows[j].armA, -1, 0, 0);
    ExpectVec3Near(jointRows[j].direction, 0, 0.5f * 0.0625f, 0);
    ClearAccumulators(b);
    SolveOneRow(j);
    // r x w = (-1, 0, 0) x (0, 0, 2) = (0, 2, 0); q = (0, 0.03125, 0) +
    // 0.125 x (0, 2, 0) = (0, 0.28125, 0); q x r = (0, 0, 0.28125).
    ExpectVec3Near(rigidBodies[b].velocityChange, 0, -0.28125f, 0);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, -0.28125f);
}

TEST_F(SolverTest, WorldContactBelowASpinningBody)
{
    int b = Body(BODY_ITEM, 1);
    rigidBodies[b].velocity = Vec3{0, -1, 0};
    rigidBodies[b].angularVelocity = Vec3{0, 0, 0.002f};
    Vec3 arm{0, -1, 0};
    Vec3 up{0, 1, 0};
    // bias 0.8 x 0.125 = 0.1; r x w = (-0.002, 0, 0), so the contact point
    // moves at (-0.002, -1, 0): q = (0.002, 1.1, 0), its tangent within both
    // friction and the slide cap.
    AddWorldContact(b, &arm, &up, 0.8f, 0.6f, 0.125f, 1.0f);
    ClearAccumulators(b);
    SolveOneRow(0);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0.002f, 1.1f, 0, 1e-6f);
    // q x r = (0.002, 1.1, 0) x (0, -1, 0) = (0, 0, -0.002).
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, -0.002f, 1e-7f);
    EXPECT_EQ(rigidBodies[b].scrape, 0.0f);
}

TEST_F(SolverTest, BodyContactBetweenSpinningBodies)
{
    int a = Body(BODY_HUMAN_BONE, 1);
    int b = Body(BODY_HUMAN_BONE, 3);
    rigidBodies[a].angularVelocity = Vec3{0, 0, 2};
    rigidBodies[b].angularVelocity = Vec3{0, 0, -4};
    Vec3 armA{0, 1, 0};
    Vec3 armB{0, -1, 0};
    Vec3 up{0, 1, 0};
    // Contact points move at armA x wA = (2, 0, 0) and armB x wB = (4, 0, 0):
    // relative (b - a) = (2, 0, 0). bias 1 x 0.5; q = (0.5, 0.5, 0); the
    // tangent 0.5 is cut to friction 0.5 x 0.5: q = (0.25, 0.5, 0).
    AddBodyContact(a, b, &armA, &armB, &up, 1.0f, 0.5f, 0.5f, 0.25f);
    ClearAccumulators(a);
    ClearAccumulators(b);
    SolveOneRow(0);
    ExpectVec3Near(rigidBodies[a].velocityChange, 0.75f * 0.25f, 0.75f * 0.5f, 0);
    ExpectVec3Near(rigidBodies[b].velocityChange, -0.25f * 0.25f, -0.25f * 0.5f, 0);
    // q x armA = (0, 0, 0.25), q x armB = (0, 0, -0.25).
    ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0, 0, 0.75f * 0.25f);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, 0.25f * 0.25f);
}

TEST_F(SolverTest, PointJointBetweenSpinningBodiesWithATurnedAnchor)
{
    int a = Body(BODY_HUMAN_BONE, 1);
    int b = Body(BODY_HUMAN_BONE, 3, 1.0f, Vec3{0, 2, 0});
    rigidBodies[b].rotation = QuarterTurnAboutZ();
    rigidBodies[a].angularVelocity = Vec3{0, 0, 0.08f};
    rigidBodies[b].angularVelocity = Vec3{0, 0, 0.04f};
    // a's anchor one up, b's one along its -x axis, which the turn points
    // down: the anchors meet at (0, 1, 0).
    Vec3 anchorA{0, 1, 0};
    Vec3 anchorB{-1, 0, 0};
    int j = JoinBodies(a, b, &anchorA, &anchorB);
    BuildPointJointRow(j);
    ExpectVec3Near(jointRows[j].armA, 0, 1, 0);
    ExpectVec3Near(jointRows[j].armB, 0, -1, 0);
    ExpectVec3Near(jointRows[j].direction, 0, 0, 0);
    ClearAccumulators(a);
    ClearAccumulators(b);
    SolveOneRow(j);
    // armA x wA = (0.08, 0, 0), armB x wB = (-0.04, 0, 0): relative (a - b)
    // (0.12, 0, 0); q = 0.1875 x 0.12 = 0.0225 along x, below a thirtieth.
    const float q = 0.0225f;
    ExpectVec3Near(rigidBodies[a].velocityChange, -0.75f * q, 0, 0, 1e-7f);
    ExpectVec3Near(rigidBodies[b].velocityChange, 0.25f * q, 0, 0, 1e-7f);
    // q x armA = (0, 0, q), q x armB = (0, 0, -q).
    ExpectVec3Near(rigidBodies[a].angularMomentumChange, 0, 0, -0.75f * q, 1e-7f);
    ExpectVec3Near(rigidBodies[b].angularMomentumChange, 0, 0, -0.25f * q, 1e-7f);
}

// ---- Rows sharing a node or a body in one pass ---------------------------------------
//
// Every row of a pass reads the velocities the previous pass left; the
// corrections are summed and applied together after the last row. Group 31
// makes each row act in one pass only (pass 31).

// Nodes 0, 1, 2 three apart, both links of rest length 2. Summed: each link
// gives 0.125 to each end, node 1 gets +0.125 and -0.125. Applied in place,
// the second link would see node 1 already moving (-0.125) and give
// 0.25 + 0.25 x 0.125 = 0.28125 x 0.5 to each end: (0.125, 0.015625, -0.140625).
TEST_F(SolverTest, TwoLinksOnOneNodeAreSummedInAPass)
{
    Node(0);
    Node(3);
    Node(6);
    const int links[2] = {LinkPhysicsNodes(0, 0, 1, -1), LinkPhysicsNodes(0, 1, 2, -1)};
    for (int j : links) {
        ASSERT_GE(j, 0);
        joints[j].restLength = 2.0f;
        joints[j].group = 31;
    }
    SolveJoints();
    ExpectVec3Near(physicsNodes[0].velocity, 0.125f, 0, 0);
    ExpectVec3Near(physicsNodes[1].velocity, 0, 0, 0);
    ExpectVec3Near(physicsNodes[2].velocity, -0.125f, 0, 0);
}

// Two pins on one body, each a unit above its world point: each pulls
// 0.0625 down. Summed: 0.125; in place the second would see the body
// already moving and pull 0.0625 - 0.125 x 0.0625 less.
TEST_F(SolverTest, TwoPinsOnOneBodyAreSummedInAPass)
{
    int b = Body(BODY_ITEM, 1);
    Vec3 anchor{0, 0, 0};
    Vec3 point{0, -1, 0};
    for (int k = 0; k < 2; k++) {
        int j = PinBodyToWorld(b, &anchor, &point);
        ASSERT_GE(j, 0);
        joints[j].group = 31;
    }
    SolveJoints();
    ExpectVec3Near(rigidBodies[b].velocity, 0, -0.125f, 0);
}

} // namespace
