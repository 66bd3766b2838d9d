// The high marks of the joint and body tables: the per-step walks stop at
// them, so a mark below a record in use would leave that record out of the
// step. Every writer of the in-use words keeps the mark true: claims, frees
// (at the top and below it), the reset, and a table copied back with the
// rescan.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/entity_step.h"
#include "humans/human.h"
#include "sim/entity_delete.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/rigid_body.h"
#include "sim_fixture.h"
#include "support/ragdolls.h"

namespace {

// A joint operation: claim count joints, delete or release one index, or
// reset the table.
enum class MarkOp { CLAIM, DELETE, RELEASE, RESET };
struct MarkStep
{
    MarkOp op;
    int value;
};

struct MarkCase
{
    const char* name;
    std::vector<MarkStep> steps;
    int mark;
};

int MarkedBody(const Vec3& position, const Vec3& velocity)
{
    const Mat3 r = IdentityMat3();
    const float inertia[3] = {1.5f, 2.25f, 0.75f};
    return CreateRigidBody(BODY_HUMAN_BONE, &position, &r, &velocity, 3.0f, inertia);
}

class HighMarkTest : public SimTest
{};

} // namespace

TEST_F(HighMarkTest, TheJointMarkIsOnePastTheHighestJointInUse)
{
    const MarkCase cases[] = {
        {"empty", {}, 0},
        {"five claims", {{MarkOp::CLAIM, 5}}, 5},
        {"the top freed", {{MarkOp::CLAIM, 5}, {MarkOp::DELETE, 4}}, 4},
        {"one below the top freed", {{MarkOp::CLAIM, 5}, {MarkOp::DELETE, 2}}, 5},
        {"the top freed over a hole", {{MarkOp::CLAIM, 7}, {MarkOp::DELETE, 3}, {MarkOp::DELETE, 4}, {MarkOp::DELETE, 6}, {MarkOp::DELETE, 5}}, 3},
        {"the top released", {{MarkOp::CLAIM, 6}, {MarkOp::DELETE, 4}, {MarkOp::RELEASE, 5}}, 4},
        {"a free joint deleted twice", {{MarkOp::CLAIM, 4}, {MarkOp::DELETE, 3}, {MarkOp::DELETE, 3}}, 3},
        {"a claim into a hole", {{MarkOp::CLAIM, 6}, {MarkOp::DELETE, 1}, {MarkOp::CLAIM, 1}}, 6},
        {"a claim past the top again", {{MarkOp::CLAIM, 6}, {MarkOp::DELETE, 5}, {MarkOp::DELETE, 1}, {MarkOp::CLAIM, 2}}, 6},
        {"all freed", {{MarkOp::CLAIM, 3}, {MarkOp::DELETE, 0}, {MarkOp::DELETE, 2}, {MarkOp::DELETE, 1}}, 0},
        {"the reset", {{MarkOp::CLAIM, 9}, {MarkOp::RESET, 0}}, 0},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetJointTables();
        for (const MarkStep& s : c.steps) {
            switch (s.op) {
            case MarkOp::CLAIM:
                for (int k = 0; k < s.value; k++)
                    ASSERT_GE(ClaimJoint(JOINT_PIN, 7, 0), 0);
                break;
            case MarkOp::DELETE:
                DeleteJoint(s.value);
                break;
            case MarkOp::RELEASE:
                ReleaseJoint(s.value);
                break;
            case MarkOp::RESET:
                ResetJointTables();
                break;
            }
        }
        EXPECT_EQ(jointHighMark, c.mark);
        EXPECT_TRUE(JointHighMarkHolds());
    }
}

TEST_F(HighMarkTest, AJointTableCopiedBackIsSeenWholeAfterTheRescan)
{
    static Joint saved[MAX_JOINTS];
    for (int k = 0; k < 9; k++)
        ASSERT_EQ(ClaimJoint(JOINT_PIN, 5 + k, 0), k);
    std::memcpy(saved, joints, sizeof joints);
    for (int j = 5; j < 9; j++)
        DeleteJoint(j);
    ASSERT_EQ(jointHighMark, 5);

    std::memcpy(joints, saved, sizeof joints);
    EXPECT_FALSE(JointHighMarkHolds());
    RescanJointHighMark();
    EXPECT_EQ(jointHighMark, 9);
    EXPECT_TRUE(JointHighMarkHolds());

    // The expiry walk reaches the top joint again: each lifetime drops by one
    // and the one-step joint at 0 (lifetime 5 - 4 steps) goes.
    ExpireJoints();
    for (int j = 0; j < 9; j++)
        EXPECT_EQ(joints[j].lifetime, 4 + j) << j;
    for (int s = 0; s < 4; s++)
        ExpireJoints();
    EXPECT_EQ(joints[0].inUse, 0);
    EXPECT_EQ(joints[8].lifetime, 8);
    EXPECT_EQ(jointHighMark, 9);
}

TEST_F(HighMarkTest, TheBodyMarkStaysABoundUntilTheIntegrateStageLowersIt)
{
    const Vec3 v{0.25f, 0.5f, -0.75f};
    for (int k = 0; k < 6; k++)
        ASSERT_EQ(MarkedBody(Vec3{1.5f * k, 2.0f, -0.5f * k}, v), k);
    EXPECT_EQ(rigidBodyHighMark, 6);
    rigidBodies[5].inUse = 0;
    rigidBodies[2].inUse = 0;
    EXPECT_EQ(rigidBodyHighMark, 6);
    EXPECT_TRUE(RigidBodyHighMarkHolds());
    IntegrateBodies();
    EXPECT_EQ(rigidBodyHighMark, 5);
    rigidBodies[4].inUse = 0;
    rigidBodies[3].inUse = 0;
    IntegrateBodies();
    EXPECT_EQ(rigidBodyHighMark, 2);
    EXPECT_EQ(MarkedBody(Vec3{0, 0, 0}, v), 2);
    EXPECT_EQ(rigidBodyHighMark, 3);
    ResetRigidBodies();
    EXPECT_EQ(rigidBodyHighMark, 0);
}

TEST_F(HighMarkTest, ABodyTableCopiedBackIsIntegratedWholeAfterTheRescan)
{
    static RigidBody saved[MAX_RIGID_BODIES];
    const Vec3 v{0.25f, 0.5f, -0.75f};
    for (int k = 0; k < 7; k++)
        ASSERT_EQ(MarkedBody(Vec3{1.5f * k, 2.0f, -0.5f * k}, v), k);
    std::memcpy(saved, rigidBodies, sizeof rigidBodies);
    rigidBodies[6].inUse = 0;
    rigidBodies[5].inUse = 0;
    IntegrateBodies();
    ASSERT_EQ(rigidBodyHighMark, 5);

    std::memcpy(rigidBodies, saved, sizeof rigidBodies);
    EXPECT_FALSE(RigidBodyHighMarkHolds());
    RescanRigidBodyHighMark();
    EXPECT_EQ(rigidBodyHighMark, 7);
    IntegrateBodies();
    // The top body moved by its velocity after the gravity step.
    EXPECT_EQ(rigidBodies[6].position.x, 9.0f + 0.25f);
    EXPECT_EQ(rigidBodies[6].position.z, -3.0f - 0.75f);
    EXPECT_LT(rigidBodies[6].velocity.y, 0.5f);
}

// The whole step on skeletons, with a skeleton deleted at the top and one in
// the middle and a new one made: the marks hold after every step.
TEST_F(HighMarkTest, TheMarksHoldThroughStepsThatDeleteAndMakeSkeletons)
{
    BuildRagdolls(6);
    for (int i = 0; i < 40; i++) {
        if (i == 10 || i == 20) {
            int top = -1;
            for (int h = 0; h < MAX_HUMANS; h++)
                if (humans[h].inUse)
                    top = i == 10 ? h : (top < 0 ? h : top);
            ASSERT_GE(top, 0);
            DeleteHuman(top);
        }
        AddRagdollFloorContacts();
        StepPhysics();
        ASSERT_TRUE(JointHighMarkHolds()) << i;
        ASSERT_TRUE(RigidBodyHighMarkHolds()) << i;
    }
}
