/*
 * Drives the joint table through creation, refusal, deletion and reuse, then reads the global
 * arrays directly to see what each call left behind. A joint's index serves both joints and
 * jointRows, and its owners (physics nodes, vehicles, humans) keep lists of those indices with a
 * count, so creating or deleting one must keep all of these in step. Many checks name literal
 * indices such as 0 or 1, so every test depends on starting with empty tables and on the order of
 * its own creation calls.
 */
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "sim_fixture.h"

namespace {

class JointTest : public SimTest
{
protected:
    // Nodes lie on the x axis, so the distance between two of them is simply the difference of
    // their x values. Tests mostly ignore the returned index and count on creation order: the
    // first call gives node 0, the next node 1.
    int Node(float x)
    {
        Vec3 p{x, 0, 0};
        return CreatePhysicsNode(0, &p, nullptr, 1.0f, -1);
    }

    // Only the mass varies, since it decides how two bodies share a contact. Zero is a valid
    // argument here.
    int Body(float mass)
    {
        Vec3 p{0, 0, 0};
        Mat3 r = IdentityMat3();
        const float inertia[3] = {1, 1, 1};
        return CreateRigidBody(BODY_HUMAN_BONE, &p, &r, nullptr, mass, inertia);
    }
};

TEST_F(JointTest, NodeLinkRefusalsChangeNothing)
{
    // Indices 0 to 7 become valid, which makes 8 the first index past the count in the cases
    // below.
    for (int i = 0; i < 8; i++)
        Node((float)i);
    // This link takes joint 0, so joint 1 is the next record a wrongly accepted link would claim.
    // It also supplies the existing pair for the last two cases.
    ASSERT_EQ(LinkPhysicsNodes(0, 7, 5, -1), 0);

    // A node with 31 joints and a vehicle with 127.
    for (int i = 0; i < PHYSICS_NODE_MAX_JOINTS; i++)
        physicsNodes[6].joints[physicsNodes[6].jointCount++] = 1000 + i;
    // Only the count is raised; the refusal has to come from the count, not from the list's
    // contents.
    vehicles[2].jointCount = VEHICLE_MAX_JOINTS;

    struct Case
    {
        const char* why;
        int a, b, vehicle;
    };
    // Each row breaks one rule and is otherwise acceptable, so a failure points at a single check.
    const Case cases[] = {
        {"same node twice", 3, 3, -1},
        {"node a negative", -1, 3, -1},
        {"node a past the count", 8, 3, -1},
        {"node b past the count", 3, 8, -1},
        {"node a full", 6, 3, -1},
        {"node b full", 3, 6, -1},
        {"vehicle full", 3, 4, 2},
        {"vehicle outside the table", 3, 4, MAX_VEHICLES},
        {"pair exists (same order)", 7, 5, -1},
        {"pair exists (either order)", 5, 7, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkPhysicsNodes(0, c.a, c.b, c.vehicle), -1) << c.why;
        EXPECT_EQ(joints[1].inUse, 0) << c.why;
    }
    // Node 3 takes part in most of the refused links, once on either side of the full node 6. A
    // count of 0 shows that nothing was appended to one end before the other end was refused.
    EXPECT_EQ(physicsNodes[3].jointCount, 0);
    EXPECT_EQ(physicsNodes[5].jointCount, 1);
    EXPECT_EQ(vehicles[2].jointCount, VEHICLE_MAX_JOINTS);
}

TEST_F(JointTest, NodeLinkGroupRestLengthAndOwnerLists)
{
    Node(0);
    Node(3);
    Node(5);
    int link = LinkPhysicsNodes(0, 0, 1, 4);
    int fast = LinkPhysicsNodes(1, 1, 2, -1);
    ASSERT_EQ(link, 0);
    ASSERT_EQ(fast, 1);
    // The first argument selects the group: 0 gives group 3, and 1 gives group 0.
    EXPECT_EQ(joints[link].group, 3);
    EXPECT_EQ(joints[fast].group, 0);
    // The rest length is the nodes' distance at creation: 3 - 0 = 3 here, and 5 - 3 = 2 for the
    // other link.
    EXPECT_FLOAT_EQ(joints[link].restLength, 3.0f);
    EXPECT_FLOAT_EQ(joints[fast].restLength, 2.0f);
    EXPECT_EQ(joints[link].lifetime, 0x10000);
    EXPECT_EQ(joints[link].nodeCount, 2);
    EXPECT_EQ(joints[link].vehicleCount, 1);
    // For a node link, bodyA holds the vehicle index passed in, not a rigid body index.
    EXPECT_EQ(joints[link].bodyA, 4);
    EXPECT_EQ(vehicles[4].jointCount, 1);
    EXPECT_EQ(vehicles[4].joints[0], link);
    EXPECT_EQ(physicsNodes[1].jointCount, 2);

    // Deletion must take the index out of the vehicle's list and both nodes' lists. Node 1 held
    // both links, so the surviving one has to end up in slot 0.
    DeleteJoint(link);
    EXPECT_EQ(vehicles[4].jointCount, 0);
    EXPECT_EQ(physicsNodes[0].jointCount, 0);
    EXPECT_EQ(physicsNodes[1].jointCount, 1);
    EXPECT_EQ(physicsNodes[1].joints[0], fast);
}

TEST_F(JointTest, GainsGroupsAndLifetimesPerKind)
{
    int a = Body(1);
    int b = Body(1);
    Vec3 anchor{0, 1, 0};
    Vec3 point{0, 2, 0};
    struct Case
    {
        const char* kind;
        int joint;
        int32_t expectedKind;
        float positionGain, velocityGain;
    };
    // All four joints are created while this array is initialised, so they exist side by side. The
    // checks after the loop pick them by position, so the row order matters.
    const Case cases[] = {
        {"pin", PinBodyToWorld(a, &anchor, &point), JOINT_PIN, 0.0625f, 0.125f},
        {"point", JoinBodies(a, b, &anchor, &anchor), JOINT_POINT, 0.25f, 0.375f},
        {"point at distance", JoinBodiesAtDistance(a, b, &anchor, &anchor, 1.5f), JOINT_POINT, 0.25f, 0.375f},
        {"rotation link", LinkBodyRotations(a, b), JOINT_ROTATION_LINK, 0.0625f, 0.125f},
    };
    for (const Case& c : cases) {
        // Stops before a refused joint's -1 is used as an index into joints.
        ASSERT_GE(c.joint, 0) << c.kind;
        const Joint& j = joints[c.joint];
        EXPECT_EQ(j.kind, c.expectedKind) << c.kind;
        EXPECT_EQ(j.group, 0) << c.kind;
        EXPECT_EQ(j.lifetime, 0x10000) << c.kind;
        EXPECT_FLOAT_EQ(j.gains[0], c.positionGain) << c.kind;
        EXPECT_FLOAT_EQ(j.gains[1], c.velocityGain) << c.kind;
        EXPECT_EQ(j.nodeCount, 0) << c.kind;
    }
    EXPECT_EQ(joints[cases[0].joint].human, 0) << "pins leave human 0";
    EXPECT_EQ(joints[cases[1].joint].human, -1);
    EXPECT_FLOAT_EQ(joints[cases[2].joint].restLength, 1.5f);
    EXPECT_EQ(joints[cases[3].joint].human, -1);
}

TEST_F(JointTest, ContactsLiveOneStepAndCarryTheirRow)
{
    int a = Body(1);
    int b = Body(3);
    Vec3 arm{0, -1, 0};
    Vec3 up{0, 1, 0};
    AddWorldContact(a, &arm, &up, 0.5f, 0.6f, 0.125f, 0.25f);
    AddBodyContact(a, b, &arm, &arm, &up, 0.5f, 0.4f, 0.0625f, 0.125f);
    // The contact calls' results are not used, so the rows are found by order: the first contact
    // takes record 0, the second record 1.
    const JointRow& world = jointRows[0];
    EXPECT_EQ(joints[0].kind, JOINT_WORLD_CONTACT);
    EXPECT_EQ(joints[0].lifetime, 0);
    EXPECT_EQ(world.indexA, a);
    EXPECT_EQ(world.indexB, 0);
    // Bias is depth times the bias factor: 0.5 * 0.125 = 0.0625. The body contact below gives 0.5
    // * 0.0625 = 0.03125.
    EXPECT_FLOAT_EQ(world.bias, 0.0625f);
    EXPECT_FLOAT_EQ(world.friction, 0.6f);
    EXPECT_FLOAT_EQ(world.gain, 0.25f);

    const JointRow& body = jointRows[1];
    EXPECT_EQ(joints[1].kind, JOINT_BODY_CONTACT);
    // Each body's share follows the other one's mass: with masses 1 and 3, A gets 3 / 4 and B gets
    // 1 / 4, so the lighter body takes more of the correction.
    EXPECT_FLOAT_EQ(body.shareA, 0.75f);
    EXPECT_FLOAT_EQ(body.shareB, 0.25f);
    EXPECT_FLOAT_EQ(body.bias, 0.03125f);
}

// With both masses 0 a share taken from the mass sum would be 0 / 0, so the split has to fall back
// to one half each.
TEST_F(JointTest, MasslessBodiesShareAContactEvenly)
{
    int a = Body(0);
    int b = Body(0);
    Vec3 arm{0, 0, 0};
    Vec3 up{0, 1, 0};
    AddBodyContact(a, b, &arm, &arm, &up, 0.5f, 0.4f, 0.0625f, 0.125f);
    EXPECT_FLOAT_EQ(jointRows[0].shareA, 0.5f);
    EXPECT_FLOAT_EQ(jointRows[0].shareB, 0.5f);
}

TEST_F(JointTest, AFullTableDropsContactsAndRefusesJoints)
{
    for (int j = 0; j < MAX_JOINTS; j++)
        joints[j].inUse = 1;
    // The records were marked by hand, so the search for free joints must be brought up to date
    // before the table counts as full.
    RescanFreeJoints();
    int a = Body(1);
    Vec3 v{0, 1, 0};
    AddWorldContact(a, &v, &v, 1, 1, 1, 1);
    AddBodyContact(a, a, &v, &v, &v, 1, 1, 1, 1);
    EXPECT_EQ(FindFreeJoint(), -1);
    EXPECT_EQ(PinBodyToWorld(a, &v, &v), -1);
    EXPECT_EQ(LinkBodyRotations(a, a), -1);

    humans[0].inUse = 1;
    EXPECT_EQ(CreateBoneJoint(0, 0, 1, &v), -1);
    EXPECT_EQ(humans[0].jointCount, 0) << "a full table leaves the bone joint list unchanged";
}

TEST_F(JointTest, ClaimsTakeTheLowestFreeIndexAfterFrees)
{
    int a = Body(1);
    Vec3 v{0, 1, 0};
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(PinBodyToWorld(a, &v, &v), i);
    // Freed in descending order on purpose: reuse must go by lowest index (3, 7, then the
    // untouched 10), not by which was freed last.
    DeleteJoint(7);
    DeleteJoint(3);
    // Looking up the free index does not claim it, so the next pin still receives 3.
    EXPECT_EQ(FindFreeJoint(), 3);
    EXPECT_EQ(PinBodyToWorld(a, &v, &v), 3);
    EXPECT_EQ(PinBodyToWorld(a, &v, &v), 7);
    EXPECT_EQ(PinBodyToWorld(a, &v, &v), 10);

    // Code that frees a record by hand is caught up by the rescan.
    joints[1].inUse = 0;
    RescanFreeJoints();
    EXPECT_EQ(PinBodyToWorld(a, &v, &v), 1);
}

TEST_F(JointTest, DeletingAJointListedTwiceRemovesBothEntries)
{
    Node(0);
    Node(1);
    int j = LinkPhysicsNodes(0, 0, 1, -1);
    // The list becomes j, 99, j. The unrelated 99 sits between the copies, so removal must close
    // both gaps without losing it.
    physicsNodes[0].joints[physicsNodes[0].jointCount++] = 99;
    physicsNodes[0].joints[physicsNodes[0].jointCount++] = j;
    DeleteJoint(j);
    ASSERT_EQ(physicsNodes[0].jointCount, 1);
    EXPECT_EQ(physicsNodes[0].joints[0], 99);
}

TEST_F(JointTest, DeletingAFreeJointAgainChangesNothing)
{
    Node(0);
    Node(1);
    Node(2);
    int first = LinkPhysicsNodes(0, 0, 1, -1);
    int other = LinkPhysicsNodes(0, 1, 2, -1);
    DeleteJoint(first);
    // Put a stray entry naming the freed joint back, as an inconsistent
    // owner would: a second delete must not act on a free record.
    physicsNodes[1].joints[physicsNodes[1].jointCount++] = first;
    // Node 1's list is now other, first. Acting on the free record would remove the stray entry
    // and drop the count to 1.
    DeleteJoint(first);
    EXPECT_EQ(joints[other].inUse, 1);
    ASSERT_EQ(physicsNodes[1].jointCount, 2) << "the second delete left the lists alone";
    EXPECT_EQ(physicsNodes[1].joints[0], other);
    // Indices just outside either end of the table are ignored as well.
    DeleteJoint(-1);
    DeleteJoint(MAX_JOINTS);
    EXPECT_EQ(joints[other].inUse, 1);
}

TEST_F(JointTest, BoneJointAnchorsAndTheBoundOfTheHumanList)
{
    Human* h = &humans[0];
    h->inUse = 1;
    h->bones[2].bodyIndex = Body(14);
    h->bones[3].bodyIndex = Body(8);
    boneTemplates[3].offset = Vec3{0, 0.28125f, 0};
    Vec3 point{0, 0.125f, 0};
    int j = CreateBoneJoint(0, 2, 3, &point);
    ASSERT_EQ(j, 0);
    EXPECT_EQ(joints[j].kind, JOINT_BONE);
    EXPECT_EQ(joints[j].human, 0);
    EXPECT_EQ(joints[j].bodyA, h->bones[2].bodyIndex);
    EXPECT_EQ(joints[j].bodyB, h->bones[3].bodyIndex);
    ExpectVec3Near(joints[j].anchorA, 0, 0.125f, 0, 0);
    // The point is given relative to bone 2; bone 3's anchor is that point minus bone 3's template
    // offset, 0.125 - 0.28125 = -0.15625. These values are exact in binary, which allows a
    // tolerance of 0.
    ExpectVec3Near(joints[j].anchorB, 0, 0.125f - 0.28125f, 0, 0);
    EXPECT_FLOAT_EQ(joints[j].gains[0], 0.25f);
    EXPECT_FLOAT_EQ(joints[j].gains[1], 0.375f);
    ASSERT_EQ(h->jointCount, 1);
    EXPECT_EQ(h->joints[0].joint, j);
    EXPECT_EQ(h->joints[0].boneA, 2);
    EXPECT_EQ(h->joints[0].boneB, 3);

    // The list holds MAX_HUMAN_JOINTS entries; the next joint is refused and
    // claims no record, and the record after the list is untouched.
    for (int i = 1; i < MAX_HUMAN_JOINTS; i++)
        ASSERT_GE(CreateBoneJoint(0, 2, 3, &point), 0);
    // A marker value in the field expected right after the list: an append past the end would
    // overwrite it.
    const int32_t nextField = h->jumpCharge = 4242;
    const int freeBefore = FindFreeJoint();
    EXPECT_EQ(CreateBoneJoint(0, 2, 3, &point), -1);
    EXPECT_EQ(h->jointCount, MAX_HUMAN_JOINTS);
    EXPECT_EQ(FindFreeJoint(), freeBefore);
    EXPECT_EQ(h->jumpCharge, nextField);

    EXPECT_EQ(CreateBoneJoint(-1, 2, 3, &point), -1);
    EXPECT_EQ(CreateBoneJoint(MAX_HUMANS, 2, 3, &point), -1);
    EXPECT_EQ(CreateBoneJoint(1, 16, 3, &point), -1);
}

} // namespace
