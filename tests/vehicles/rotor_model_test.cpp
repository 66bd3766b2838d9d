// The six-point rotor model: it needs body nodes 20 and 21, ties its hub and
// mast foot to them by mass, drives its tips round, lifts with the pedal and
// keeps its shape.
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/physics_node.h"
#include "vehicle_physics_fixture.h"

namespace {

constexpr float GRAVITY_PER_SUBSTEP = 8.5069449e-05f;
constexpr float POINT_MASS[VEHICLE_ROTOR_POINTS] = {32, 32, 32, 32, 64, 64};
const Vec3 HUB = {0.0f, 10.0f, 0.0f};

class RotorModelTest : public VehiclePhysicsTest
{
protected:
    void SetUp() override
    {
        VehiclePhysicsTest::SetUp();
        ResetPhysicsNodes();
    }

    // A helicopter record with nodeCount body nodes of the given mass, all
    // at the hub but node 21 at the mast foot, and the rotor at rest in its
    // own shape: tips 4 along +-x, the cross bar 1 along +-z, the foot 1
    // below the hub.
    Vehicle* Rotor(int nodeCount, float nodeMass)
    {
        Vehicle* v = Bare(0, 12, 2);
        for (int k = 0; k < nodeCount; k++) {
            const Vec3 at = k == 21 ? VecAdd(HUB, Vec3{0, -1, 0}) : HUB;
            const int node = CreatePhysicsNode(0, &at, nullptr, nodeMass, 0);
            EXPECT_GE(node, 0);
            v->physicsNodes[k] = node;
        }
        v->physicsNodeCount = nodeCount;
        const Vec3 shape[VEHICLE_ROTOR_POINTS] = {{4, 0, 0}, {-4, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, 0}, {0, -1, 0}};
        for (int k = 0; k < VEHICLE_ROTOR_POINTS; k++)
            v->rotorPoints[k] = RotorPoint{VecAdd(HUB, shape[k]), {0, 0, 0}, {0, 0, 0}};
        return v;
    }

    // Spins the rotor at rest about its axis with tip speed w (the tips
    // moving the way the drive pushes them).
    static void Spin(Vehicle* v, float w)
    {
        for (int k = 0; k < VEHICLE_ROTOR_POINTS; k++) {
            const Vec3 r = VecSub(v->rotorPoints[k].position, HUB);
            // About +y: the tip at +x moves along +z.
            v->rotorPoints[k].velocity = {-r.z * w / 4.0f, 0.0f, r.x * w / 4.0f};
        }
    }

    static float VerticalMomentum(const Vehicle& v)
    {
        float sum = 0.0f;
        for (int k = 0; k < VEHICLE_ROTOR_POINTS; k++)
            sum += POINT_MASS[k] * v.rotorPoints[k].velocity.y;
        for (int k = 0; k < v.physicsNodeCount; k++)
            sum += physicsNodes[v.physicsNodes[k]].mass * physicsNodes[v.physicsNodes[k]].velocity.y;
        return sum;
    }
};

TEST_F(RotorModelTest, ABodyWithoutNodes20And21OrAVehicleNotInUseIsLeftAlone)
{
    Vehicle* v = Rotor(21, 64.0f);
    Spin(v, 1.0f);
    std::vector<unsigned char> before(sizeof(Vehicle));
    std::memcpy(before.data(), v, sizeof(Vehicle));
    std::vector<PhysicsNode> nodes(physicsNodes, physicsNodes + physicsNodeCount);

    StepRotorModel(0);
    EXPECT_EQ(std::memcmp(before.data(), v, sizeof(Vehicle)), 0);
    for (int k = 0; k < physicsNodeCount; k++)
        EXPECT_EQ(std::memcmp(&nodes[k], &physicsNodes[k], sizeof(PhysicsNode)), 0) << "node " << k;

    // A body entry naming a node the table does not hold.
    v->physicsNodeCount = 22;
    v->physicsNodes[21] = physicsNodeCount + 5;
    std::memcpy(before.data(), v, sizeof(Vehicle));
    StepRotorModel(0);
    EXPECT_EQ(std::memcmp(before.data(), v, sizeof(Vehicle)), 0);

    v->inUse = 0;
    v->physicsNodeCount = 21;
    StepRotorModel(0);
    StepRotorModel(-1);
    StepRotorModel(MAX_VEHICLES);
}

TEST_F(RotorModelTest, FallingFreeTheHubAndFootShareTheirTieWithTheNodesByMass)
{
    Vehicle* v = Rotor(22, 64.0f);
    // Node 20 a little to the side of the hub.
    physicsNodes[v->physicsNodes[20]].position.x += 0.32f;
    StepRotorModel(0);

    // Every point fell by one sub-step of gravity before the ties; with
    // equal masses (64 and 64) a node takes half of f = (point - node) / 32
    // + (copy - node velocity) / 8.
    const PhysicsNode& hubNode = physicsNodes[v->physicsNodes[20]];
    const PhysicsNode& footNode = physicsNodes[v->physicsNodes[21]];
    EXPECT_FLOAT_EQ(hubNode.velocity.x, 0.5f * (-0.32f / 32.0f));
    EXPECT_FLOAT_EQ(hubNode.velocity.y, 0.5f * (-GRAVITY_PER_SUBSTEP / 8.0f));
    EXPECT_FLOAT_EQ(footNode.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(footNode.velocity.y, 0.5f * (-GRAVITY_PER_SUBSTEP / 8.0f));
    // The other nodes are not touched.
    EXPECT_EQ(physicsNodes[v->physicsNodes[19]].velocity.y, 0.0f);
    // The hub is pulled the other way, toward its node.
    EXPECT_GT(v->rotorPoints[4].velocity.x, 0.0f);

    // The drive pushes each tip along (tip - hub) x (hub - foot): the tip at
    // +x along +z, the one at -x along -z, 1/900 each.
    EXPECT_NEAR(v->rotorPoints[0].velocity.z, 1.0f / 900.0f, 1e-6f);
    EXPECT_NEAR(v->rotorPoints[1].velocity.z, -1.0f / 900.0f, 1e-6f);
    // The copies hold the velocities after gravity, before the forces.
    for (int k = 0; k < VEHICLE_ROTOR_POINTS; k++)
        EXPECT_FLOAT_EQ(v->rotorPoints[k].velocityCopy.y, -GRAVITY_PER_SUBSTEP) << "point " << k;
}

TEST_F(RotorModelTest, ThePedalLiftsASpinningRotorAndANegativePedalPushesItDown)
{
    // Gravity alone takes this much vertical momentum in one step; the ties
    // and distances only move momentum between the points and the nodes.
    float gravityOnly = 0.0f;
    for (float m : POINT_MASS)
        gravityOnly -= m * GRAVITY_PER_SUBSTEP;

    const float pedals[3] = {-1.0f, 0.0f, 1.0f};
    float lift[3];
    for (int k = 0; k < 3; k++) {
        ResetPhysicsNodes();
        Vehicle* v = Rotor(22, 64.0f);
        Spin(v, 1.0f);
        v->throttle = pedals[k];
        StepRotorModel(0);
        lift[k] = VerticalMomentum(*v) - gravityOnly;
    }
    EXPECT_LT(lift[0], 0.0f) << "pedal -1: the blades are pitched down";
    EXPECT_GT(lift[1], 0.0f) << "pedal 0 keeps a small collective";
    EXPECT_GT(lift[2], lift[1]);
}

TEST_F(RotorModelTest, ASpinningRotorHeldByHeavyNodesKeepsItsShape)
{
    Vehicle* v = Rotor(22, 1.0e6f);
    Spin(v, 0.5f);
    v->throttle = 0.5f;
    v->shiftLever = 0.5f;
    for (int step = 0; step < 400; step++) {
        StepRotorModel(0);
        // The body holds its nodes where they are.
        for (int k = 0; k < 22; k++)
            physicsNodes[v->physicsNodes[k]].velocity = {0, 0, 0};
    }
    const RotorPoint* p = v->rotorPoints;
    auto distance = [&](int i, int j) { return VecLength(VecSub(p[j].position, p[i].position)); };
    EXPECT_NEAR(distance(0, 1), 8.0f, 0.1f);
    EXPECT_NEAR(distance(0, 4), 4.0f, 0.1f);
    EXPECT_NEAR(distance(1, 4), 4.0f, 0.1f);
    EXPECT_NEAR(distance(2, 3), 2.0f, 0.1f);
    EXPECT_NEAR(distance(4, 5), 1.0f, 0.1f);
    EXPECT_NEAR(distance(0, 5), std::sqrt(17.0f), 0.1f);
    EXPECT_NEAR(distance(2, 5), std::sqrt(2.0f), 0.1f);
    // The hub and foot stay on their nodes.
    EXPECT_LT(VecLength(VecSub(p[4].position, HUB)), 0.25f);
    EXPECT_LT(VecLength(VecSub(p[5].position, VecAdd(HUB, Vec3{0, -1, 0}))), 0.25f);
    // And it has kept turning: the tips are no longer on the x axis.
    EXPECT_GT(std::fabs(p[0].position.z - HUB.z), 0.5f);
}

// Every tie pulls its two points, once: with both tips drawn out 0.3 along
// the blade, half a turn about the mast maps the rotor onto itself (tip 0 on
// tip 1, cross point 2 on 3), and the pulls on each cross point from the two
// tips cancel along the blade.
TEST_F(RotorModelTest, TiesPullAHalfTurnSymmetricRotorSymmetrically)
{
    Vehicle* v = Rotor(22, 1.0e6f);
    v->rotorPoints[0].position.x += 0.3f;
    v->rotorPoints[1].position.x -= 0.3f;
    StepRotorModel(0);
    const RotorPoint* p = v->rotorPoints;
    for (int k : {0, 2}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(p[k].velocity.x, -p[k + 1].velocity.x, 1e-6f);
        EXPECT_NEAR(p[k].velocity.y, p[k + 1].velocity.y, 1e-6f);
        EXPECT_NEAR(p[k].velocity.z, -p[k + 1].velocity.z, 1e-6f);
    }
    EXPECT_NEAR(p[2].velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p[3].velocity.x, 0.0f, 1e-6f);
    // The stretched tips are pulled back in.
    EXPECT_LT(p[0].velocity.x, 0.0f);
}

} // namespace
