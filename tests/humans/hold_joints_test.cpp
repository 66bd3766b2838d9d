// The one-step joints that hold an item in a hand.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/hold_joints.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

namespace {

// Checks which joints LinkItemToHand makes between a human's right hand and item 2, and with what
// values. The fixture builds the human and gives the item a body of its own; each test then links
// the two and reads the results from the global joints and jointRows tables, using MadeJoints to
// find the new entries among the skeleton's. Joints stay in the table from one call to the next,
// so tests that link repeatedly in a loop reset it before each link.
class HoldJointsTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, -1);
        const float inertia[3] = {1, 1, 1};
        items[2].inUse = 1;
        // A type that gets both joints; a later test switches to 39, which gets none, and 28,
        // which gets the point alone.
        items[2].type = 3;
        items[2].rotation = identity;
        items[2].bodyIndex = CreateRigidBody(BODY_ITEM, &at, &identity, nullptr, 1, inertia);
    }

    // The joints made since the skeleton's 15.
    int MadeJoints(int* point, int* link)
    {
        *point = *link = -1;
        int n = 0;
        // If several joints of a kind exist, the highest index is reported; a kind that is absent
        // leaves its output at -1.
        for (int j = 0; j < MAX_JOINTS; j++) {
            if (!joints[j].inUse || joints[j].kind == JOINT_BONE)
                continue;
            n++;
            if (joints[j].kind == JOINT_POINT)
                *point = j;
            if (joints[j].kind == JOINT_ROTATION_LINK)
                *link = j;
        }
        return n;
    }

    int h = -1;
    const Vec3 onBone{0, 0, 0};
    const Vec3 onItem{0.1f, 0, 0};
    // An axis followed by an angle in radians, so this is a turn of 0 about x.
    const float noTurn[4] = {1, 0, 0, 0};
};

TEST_F(HoldJointsTest, AnAlignedItemGetsAPointJointAndAStillRotationLink)
{
    LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, noTurn);
    int point, link;
    ASSERT_EQ(MadeJoints(&point, &link), 2);
    const Joint& p = joints[point];
    EXPECT_EQ(p.lifetime, 0);
    EXPECT_EQ(p.bodyA, humans[h].bones[BONE_RIGHT_HAND].bodyIndex);
    EXPECT_EQ(p.bodyB, items[2].bodyIndex);
    EXPECT_EQ(p.gains[0], 0.25f);
    EXPECT_EQ(p.gains[1], 0.375f);
    ExpectVec3Near(p.anchorB, 0.1f, 0, 0, 0);
    const Joint& l = joints[link];
    EXPECT_EQ(l.gains[0], 0.0625f);
    EXPECT_EQ(l.gains[1], 0.5f);
    EXPECT_EQ(l.angularLimit, 0.26666668f);
    // Hand and item were both created with the identity rotation, so there is no turn left to
    // correct.
    ExpectVec3Near(jointRows[link].direction, 0, 0, 0, 0);
}

TEST_F(HoldJointsTest, ComputersGetNoJointAndDoorsOnlyThePoint)
{
    int point, link;
    items[2].type = 39;
    LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, noTurn);
    EXPECT_EQ(MadeJoints(&point, &link), 0);
    items[2].type = 28;
    LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, noTurn);
    // Nothing is reset between the two links, so a count of 1 also relies on the first having left
    // no joint.
    EXPECT_EQ(MadeJoints(&point, &link), 1);
    EXPECT_GE(point, 0);
}

TEST_F(HoldJointsTest, TheCorrectionTakesTheShortWayRound)
{
    // Large turns about skew axes, for which the quaternion conversion may
    // give either sign: the drive is a quarter of the turn, never more than
    // a quarter of half a turn.
    const Vec3 axes[] = {{0.6f, 0.0f, 0.8f}, {0.48f, 0.6f, 0.64f}, {0, 1, 0}, {-0.36f, 0.48f, 0.8f}};
    for (const Vec3& axis : axes) {
        for (float angle : {2.9f, 3.0f, -3.0f, 1.0f}) {
            SCOPED_TRACE(angle);
            ResetJointTables();
            items[2].rotation = AxisAngleMat3(axis, angle);
            LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, noTurn);
            int point, link;
            MadeJoints(&point, &link);
            ASSERT_GE(link, 0);
            const float length = VecLength(jointRows[link].direction);
            // An angle of 3.0 must give 0.75. Going the long way, 2 pi - 3.0 = 3.283, would give
            // 0.821 and also break the 0.785 bound below.
            EXPECT_NEAR(length, 0.25f * std::fabs(angle), 1e-4f);
            EXPECT_LE(length, 0.25f * 3.14159265f + 1e-5f);
        }
    }
}

TEST_F(HoldJointsTest, TheHoldTurnIsPartOfTheWantedOrientation)
{
    // An item turned 0.5 about y sits in its hold when the hold turn is the
    // same turn (in whichever sense makes R the identity).
    const Vec3 yAxis{0, 1, 0};
    items[2].rotation = AxisAngleMat3(yAxis, 0.5f);
    float best = 1e9f;
    for (float sign : {1.0f, -1.0f}) {
        ResetJointTables();
        const float turn[4] = {0, 1, 0, sign * 0.5f};
        LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, turn);
        int point, link;
        MadeJoints(&point, &link);
        // The sense that does not cancel the item's turn doubles it to 1.0, a drive of about 0.25,
        // so only the matching sense can pass the check.
        best = std::fmin(best, VecLength(jointRows[link].direction));
    }
    EXPECT_LT(best, 1e-5f);
}

TEST_F(HoldJointsTest, AFullJointTableMakesWhatFits)
{
    ResetJointTables();
    // Leaves exactly one slot free, the last. The point joint must take it, and the rotation link
    // then goes without.
    for (int j = 0; j < MAX_JOINTS - 1; j++)
        ASSERT_GE(ClaimJoint(JOINT_PIN, 0x10000, 0), 0);
    LinkItemToHand(h, BONE_RIGHT_HAND, 2, &onBone, &onItem, noTurn);
    EXPECT_EQ(joints[MAX_JOINTS - 1].kind, JOINT_POINT);
    EXPECT_EQ(FindFreeJoint(), -1);
}

} // namespace
