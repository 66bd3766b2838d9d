/*
 * Tests the packed table of physics nodes, and the spin and momentum that vehicles derive from it.
 * Live nodes fill the slots from 0 to physicsNodeCount - 1 without gaps, so a removal moves the
 * last node into the hole, and the joints and vehicle lists that name nodes by index have to
 * follow. Expiry removes nodes during its own walk over the table and meets that same move
 * halfway. The spin tests lay 14 nodes out as a box and read its motion back from their positions
 * and velocities.
 */
#include <cmath>

#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim_fixture.h"

namespace {

class PhysicsNodeTest : public SimTest
{
protected:
    // Returns the slot of the new node. Giving each node its own x lets a test recognise it after
    // it has changed slots.
    int Node(float x, float y = 0, float z = 0, int owner = -1)
    {
        Vec3 p{x, y, z};
        return CreatePhysicsNode(0, &p, nullptr, 1.0f, owner);
    }
};

TEST_F(PhysicsNodeTest, CreateFillsTheTableThenRefuses)
{
    Vec3 p{1, 2, 3};
    Vec3 v{0.5f, 0, 0};
    for (int i = 0; i < MAX_PHYSICS_NODES; i++)
        ASSERT_EQ(CreatePhysicsNode(7, &p, i == 0 ? &v : nullptr, 2.0f, -1), i);
    EXPECT_EQ(CreatePhysicsNode(7, &p, nullptr, 2.0f, -1), -1);
    EXPECT_EQ(physicsNodeCount, MAX_PHYSICS_NODES);

    const PhysicsNode& n = physicsNodes[0];
    EXPECT_EQ(n.kind, 7);
    // A node with this starting lifetime is still there after 100000 expiry walks in the expiry
    // test, more walks than the value itself, so a new node does not run out unless it is given a
    // smaller one.
    EXPECT_EQ(n.lifetime, 0x10000);
    EXPECT_FLOAT_EQ(n.gravity, 0.0027222224f);
    EXPECT_FLOAT_EQ(n.scale, 1.0f);
    ExpectVec3Near(n.previousPosition, 1, 2, 3, 0);
    ExpectVec3Near(n.velocity, 0.5f, 0, 0, 0);
    EXPECT_EQ(n.ownerCount, 0);
}

TEST_F(PhysicsNodeTest, RemovingAMiddleNodeMovesTheLastAndRewritesItsReferences)
{
    for (int i = 0; i < 5; i++)
        Node((float)i, 0, 0, i == 4 ? 3 : -1);
    Vehicle* v = &vehicles[3];
    v->inUse = 1;
    v->physicsNodeCount = 2;
    // The vehicle's list is written by hand: entry 0 names a node that keeps its slot, entry 1 the
    // last node, which is about to move.
    v->physicsNodes[0] = 1;
    v->physicsNodes[1] = 4;

    int keep = LinkPhysicsNodes(0, 0, 4, -1);   // survives, names node 4
    int dies = LinkPhysicsNodes(0, 2, 3, -1);   // a joint of the removed node
    ASSERT_GE(keep, 0);
    ASSERT_GE(dies, 0);

    // Node 4 fills slot 2 and the count drops to 4. Each index 4 in the surviving joint and in the
    // vehicle's list must become 2, or it would name a slot past the count. The joint between 2
    // and 3 has to go from the list of node 3 as well.
    RemovePhysicsNode(2);

    EXPECT_EQ(physicsNodeCount, 4);
    EXPECT_FLOAT_EQ(physicsNodes[2].position.x, 4.0f) << "node 4 moved to slot 2";
    EXPECT_EQ(joints[keep].nodes[1], 2);
    EXPECT_EQ(joints[dies].inUse, 0);
    EXPECT_EQ(physicsNodes[3].jointCount, 0) << "the deleted joint left node 3's list";
    EXPECT_EQ(v->physicsNodes[0], 1);
    EXPECT_EQ(v->physicsNodes[1], 2);
    EXPECT_EQ(physicsNodes[2].jointCount, 1);
    EXPECT_EQ(physicsNodes[2].joints[0], keep);
}

TEST_F(PhysicsNodeTest, RemovingTheLastNodeOnlyLowersTheCount)
{
    for (int i = 0; i < 3; i++)
        Node((float)i);
    int j = LinkPhysicsNodes(0, 1, 2, -1);
    // No record moves here, but the joint must still be deleted and taken off the list of node 1,
    // which stays.
    RemovePhysicsNode(2);
    EXPECT_EQ(physicsNodeCount, 2);
    EXPECT_EQ(joints[j].inUse, 0);
    EXPECT_EQ(physicsNodes[1].jointCount, 0);
    EXPECT_FLOAT_EQ(physicsNodes[1].position.x, 1.0f);
}

TEST_F(PhysicsNodeTest, RemovingAnIndexOutsideTheCountDoesNothing)
{
    Node(0);
    Node(1);
    // With two nodes, 2 is the first index past the live ones even though it is inside the array.
    // Accepting it would lower the count and lose a live node.
    for (int bad : {-1, 2, 100, MAX_PHYSICS_NODES})
        RemovePhysicsNode(bad);
    EXPECT_EQ(physicsNodeCount, 2);
}

TEST_F(PhysicsNodeTest, ExpiryCountsDownAndRemoves)
{
    struct Case
    {
        int32_t lifetime;
        int walks;
        bool removed;
    };
    // A node goes on the walk that brings its lifetime to 0: 0xFFFF is 65535, so it survives 65534
    // walks and is removed by the next one.
    const Case cases[] = {
        {1, 1, true},
        {2, 1, false},
        {0x10000, 100000, false},
        {0xFFFF, 65534, false},
        {0xFFFF, 65535, true},
    };
    for (const Case& c : cases) {
        ResetPhysicsNodes();
        Node(0);
        physicsNodes[0].lifetime = c.lifetime;
        for (int w = 0; w < c.walks; w++)
            ExpirePhysicsNodes();
        EXPECT_EQ(physicsNodeCount, c.removed ? 0 : 1) << "lifetime " << c.lifetime << " walks " << c.walks;
    }
}

TEST_F(PhysicsNodeTest, AdjacentExpiriesGoInOneWalkAndTheMovedNodeCountsOnce)
{
    // Nodes 1 and 2 expire; node 4 (lifetime 5) moves into slot 1, node 3
    // (lifetime 1) would move into slot 2 but expires itself.
    const int32_t lifetimes[5] = {10, 1, 1, 1, 5};
    for (int i = 0; i < 5; i++) {
        Node((float)i);
        physicsNodes[i].lifetime = lifetimes[i];
    }
    // The walk must neither skip a record that has just moved into a freed slot nor count it
    // twice. Skipping would leave 5 in slot 1 and a double count 3, while the right result is 4.
    ExpirePhysicsNodes();
    ASSERT_EQ(physicsNodeCount, 2);
    EXPECT_FLOAT_EQ(physicsNodes[0].position.x, 0.0f);
    EXPECT_EQ(physicsNodes[0].lifetime, 9);
    EXPECT_FLOAT_EQ(physicsNodes[1].position.x, 4.0f);
    EXPECT_EQ(physicsNodes[1].lifetime, 4) << "moved node counted down exactly once";
}

TEST_F(PhysicsNodeTest, IntegrationAppliesGravityOnlyWhileTheSwitchIsClear)
{
    Node(0, 10, 0);
    nodeGravityOff = 1;
    IntegratePhysicsNodes();
    ExpectVec3Near(physicsNodes[0].position, 0, 10, 0, 0);
    ExpectVec3Near(physicsNodes[0].velocity, 0, 0, 0, 0);

    // Nodes move by the old velocity and then gain gravity, so the first step leaves y at 10 and
    // the second lowers it. Rigid bodies do the opposite and move by the new velocity.
    // previousVelocity keeps the value from before the step's gravity.
    nodeGravityOff = 0;
    IntegratePhysicsNodes();
    EXPECT_FLOAT_EQ(physicsNodes[0].position.y, 10.0f) << "position uses the velocity before gravity";
    EXPECT_FLOAT_EQ(physicsNodes[0].velocity.y, -0.0027222224f);
    IntegratePhysicsNodes();
    EXPECT_FLOAT_EQ(physicsNodes[0].position.y, 10.0f - 0.0027222224f);
    EXPECT_FLOAT_EQ(physicsNodes[0].previousVelocity.y, -0.0027222224f);
}

class VehicleSpinTest : public PhysicsNodeTest
{
protected:
    void MakeBoxVehicle(const Vec3& velocity)
    {
        Vehicle* v = &vehicles[0];
        v->inUse = 1;
        v->rotation = IdentityMat3();
        v->physicsNodeCount = 14;
        // Entries 2-5 and 10-13 are the eight box corners; the others sit
        // at the centre.
        const int cornerOfEntry[14] = {-1, -1, 0, 1, 2, 3, -1, -1, -1, -1, 4, 5, 6, 7};
        for (int e = 0; e < 14; e++) {
            // The bits of c choose the sign on x, y and z, so corner 5, in entry 11, sits at (1,
            // -1, 1).
            const int c = cornerOfEntry[e];
            Vec3 p{0, 0, 0};
            if (c >= 0)
                p = Vec3{(c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f};
            v->physicsNodes[e] = CreatePhysicsNode(0, &p, &velocity, 1.0f, 0);
        }
    }
};

TEST_F(VehicleSpinTest, UniformVelocityHasNoSpin)
{
    MakeBoxVehicle(Vec3{3, -1, 2});
    Vec3 w{9, 9, 9};
    EstimateVehicleSpin(&w, 0);
    ExpectVec3Near(w, 0, 0, 0, 1e-6f);
}

TEST_F(VehicleSpinTest, SpinGivenByNodesComesBack)
{
    MakeBoxVehicle(Vec3{0, 0, 0});
    Vec3 centre{0, 0, 0};
    Vec3 spin{0, 0.25f, 0};
    // The nodes start at rest, so the spin given here is their whole motion and the estimate must
    // return the same vector, sign included.
    SpinVehicleNodes(0, &centre, &spin, 1.0f);
    Vec3 w;
    EstimateVehicleSpin(&w, 0);
    ExpectVec3Near(w, 0, 0.25f, 0, 1e-5f);
}

TEST_F(VehicleSpinTest, TooFewNodesOrCornersOnTheAxisGiveZeroNotNaN)
{
    MakeBoxVehicle(Vec3{1, 0, 0});
    // One entry short of the 14 that the box layout needs: the estimate must give exact zeros
    // although the nodes are moving.
    vehicles[0].physicsNodeCount = 13;
    Vec3 w{5, 5, 5};
    EstimateVehicleSpin(&w, 0);
    ExpectVec3Near(w, 0, 0, 0, 0);

    // All corners on one point: no radius about any axis.
    vehicles[0].physicsNodeCount = 14;
    for (int e = 0; e < 14; e++)
        physicsNodes[vehicles[0].physicsNodes[e]].position = Vec3{2, 2, 2};
    EstimateVehicleSpin(&w, 0);
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
    ExpectVec3Near(w, 0, 0, 0, 0);
}

TEST_F(VehicleSpinTest, NodeMomentumInBodyAxes)
{
    MakeBoxVehicle(Vec3{0, 0, 0});
    // One node moving along +z at arm +x: v x r = (0,0,1) x (1,0,0) = (0,1,0).
    vehicles[0].physicsNodeCount = 1;
    int n = vehicles[0].physicsNodes[0];
    ASSERT_GE(n, 0);
    physicsNodes[n].position = Vec3{1, 0, 0};
    physicsNodes[n].velocity = Vec3{0, 0, 1};
    Vec3 centre{0, 0, 0};
    // Both functions take the same node and centre. This one stores the plain product in the
    // vehicle, while SumVehicleNodeMomentum writes it to the caller scaled by 1/128 = 0.0078125.
    UpdateVehicleNodeMomentum(0, &centre);
    ExpectVec3Near(vehicles[0].angularMomentum, 0, 1, 0, 0);
    Vec3 sum;
    SumVehicleNodeMomentum(&sum, 0, &centre);
    ExpectVec3Near(sum, 0, 0.0078125f, 0, 0);
}

} // namespace
