// Broken invariants of the simulation core's own tables stop the run with
// the expression, file and line, instead of a silent return: a joint naming
// a freed body or a removed node, a contact naming a body outside the table,
// list entries outside their tables, and the event ring's write index.
#include <gtest/gtest.h>

#include "humans/human.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "sim_fixture.h"

namespace {

class SimDeathTest : public SimTest
{
protected:
    static int Body()
    {
        const Mat3 r = IdentityMat3();
        const Vec3 at{0, 0, 0};
        const float inertia[3] = {1, 1, 1};
        return CreateRigidBody(BODY_ITEM, &at, &r, nullptr, 1.0f, inertia);
    }

    static int Node(float x)
    {
        const Vec3 p{x, 0, 0};
        return CreatePhysicsNode(0, &p, nullptr, 1.0f, -1);
    }
};

// A delete that frees a body but forgets the joint naming it: the solver
// would push the freed record, which the next claim hands to something else.
TEST_F(SimDeathTest, ASolverRowNamingAFreedBodyStops)
{
    const int a = Body();
    const int b = Body();
    const Vec3 zero{0, 0, 0};
    ASSERT_GE(JoinBodies(a, b, &zero, &zero), 0);
    SolveJoints();  // both bodies in use: fine
    rigidBodies[b].inUse = 0;
    EXPECT_DEATH(SolveJoints(), "Invariant failed: .*IsRigidBodyInUse.*joint_solver");
}

TEST_F(SimDeathTest, AContactOfAFreedBodyStops)
{
    const int a = Body();
    const Vec3 arm{0, 0, 0};
    const Vec3 up{0, 1, 0};
    AddWorldContact(a, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f);
    rigidBodies[a].inUse = 0;
    EXPECT_DEATH(SolveJoints(), "Invariant failed");
    // The row keeps 16 bits of the index, so one outside the table is
    // stopped before it can name another body.
    EXPECT_DEATH(AddWorldContact(MAX_RIGID_BODIES + 5, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f), "Invariant failed");
    EXPECT_DEATH(AddBodyContact(a, -1, &arm, &arm, &up, 1.0f, 0.6f, 0.5f, 0.5f), "Invariant failed");
}

TEST_F(SimDeathTest, ANodeLinkNamingANodePastTheCountStops)
{
    Node(0);
    Node(1);
    const int link = LinkPhysicsNodes(0, 0, 1, -1);
    ASSERT_GE(link, 0);
    joints[link].nodes[1] = 9000;
    EXPECT_DEATH(SolveJoints(), "Invariant failed: .*IsNode");
}

TEST_F(SimDeathTest, JointAndNodeListEntriesOutsideTheirTablesStop)
{
    // A joint whose node list names nodes that do not exist.
    const int a = Body();
    const Vec3 v{0, 0, 0};
    const int pin = PinBodyToWorld(a, &v, &v);
    ASSERT_GE(pin, 0);
    joints[pin].nodeCount = 1;
    joints[pin].nodes[0] = 12345;
    EXPECT_DEATH(DeleteJoint(pin), "Invariant failed");
    joints[pin].nodeCount = 0;
    // ... or owning vehicles outside the table.
    joints[pin].vehicleCount = 1;
    joints[pin].bodyA = MAX_VEHICLES + 3;
    EXPECT_DEATH(DeleteJoint(pin), "Invariant failed");

    // The node that moves into a removed node's slot lists a joint outside
    // the table.
    for (int i = 0; i < 3; i++)
        Node((float)i);
    PhysicsNode* last = &physicsNodes[2];
    last->joints[last->jointCount++] = MAX_JOINTS;
    EXPECT_DEATH(RemovePhysicsNode(1), "Invariant failed");
}

TEST_F(SimDeathTest, AHumanBoneBodyOutsideTheTableStops)
{
    humans[4].inUse = 1;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        humans[4].bones[b].bodyIndex = -1;  // none: fine
    humans[4].bones[3].bodyIndex = MAX_RIGID_BODIES;
    EXPECT_DEATH(DeleteHuman(4), "Invariant failed");
}

TEST_F(SimDeathTest, AnEventWriteIndexOutsideTheRingStops)
{
    isHost = 1;
    const Vec3 at{0, 0, 0};
    EXPECT_EQ(PostSoundEvent(1, &at, 1.0f, 1.0f), 1);
    gameEventWrite = GAME_EVENT_RING_SIZE;
    EXPECT_DEATH(PostSoundEvent(1, &at, 1.0f, 1.0f), "Invariant failed");
}

}  // namespace
