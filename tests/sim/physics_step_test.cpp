#include <cmath>
#include <vector>

#include "game/entity_step.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "foundation/vec3_ops.h"
#include "sim_fixture.h"

namespace {

class PhysicsStepTest : public SimTest
{
protected:
    int Body(Vec3 position, float inertia = 1.0f)
    {
        Mat3 r = IdentityMat3();
        const float in[3] = {inertia, inertia, inertia};
        return CreateRigidBody(BODY_ITEM, &position, &r, nullptr, 1.0f, in);
    }
};

std::vector<PhysicsStage> recordedStages;

void RecordStage(PhysicsStage stage) { recordedStages.push_back(stage); }

TEST_F(PhysicsStepTest, StagesRunInTheirFixedOrder)
{
    recordedStages.clear();
    physicsStageHook = RecordStage;
    StepPhysics();
    const std::vector<PhysicsStage> expected = {
        PHYSICS_TICK_BEGIN,      PHYSICS_CHECK_START,     PHYSICS_INTEGRATE_BODIES, PHYSICS_CHECK_INTEGRATED,
        PHYSICS_VEHICLE_BOUNDS,  PHYSICS_HUMAN_BOUNDS,    PHYSICS_ITEM_BOUNDS,      PHYSICS_ITEM_GRID,
        PHYSICS_NODES,           PHYSICS_VEHICLES,        PHYSICS_HUMANS,           PHYSICS_CHECK_HUMANS,
        PHYSICS_ITEM_PHYSICS,    PHYSICS_ITEM_LOGIC,      PHYSICS_SOLVE,            PHYSICS_CHECK_SOLVED,
        PHYSICS_ITEM_EXPIRY,     PHYSICS_EXPIRE_VEHICLES, PHYSICS_EXPIRE_NODES,     PHYSICS_EXPIRE_JOINTS,
        PHYSICS_TICK_END,
    };
    EXPECT_EQ(recordedStages, expected);
    for (int s = 0; s < PHYSICS_STAGE_COUNT; s++)
        EXPECT_STRNE(PhysicsStageLabel((PhysicsStage)s), "");
}

// The stages observe each other's work: at the solve the bodies are already
// integrated, and the nodes expire after the solve has used them.
struct OrderProbe
{
    float bodyYAtSolve = 0;
    int nodeCountAtSolve = -1;
};
OrderProbe probe;

void ProbeStage(PhysicsStage stage)
{
    if (stage == PHYSICS_SOLVE) {
        probe.bodyYAtSolve = rigidBodies[0].position.y;
        probe.nodeCountAtSolve = physicsNodeCount;
    }
}

TEST_F(PhysicsStepTest, IntegrationComesBeforeTheSolveAndExpiryAfter)
{
    Body(Vec3{0, 10, 0});
    Vec3 p{0, 0, 0};
    CreatePhysicsNode(0, &p, nullptr, 1.0f, -1);
    physicsNodes[0].lifetime = 1;
    probe = OrderProbe{};
    physicsStageHook = ProbeStage;
    StepPhysics();
    EXPECT_FLOAT_EQ(probe.bodyYAtSolve, 10.0f - 0.0027222224f);
    EXPECT_EQ(probe.nodeCountAtSolve, 1);
    EXPECT_EQ(physicsNodeCount, 0);
}

TEST_F(PhysicsStepTest, GravityIsTheDoubleConstantAndTheNewVelocityMovesTheBody)
{
    int b = Body(Vec3{0, 10, 0});
    StepPhysics();
    // float(9.8 / 3600) = 0.0027222221 would be wrong.
    EXPECT_EQ(rigidBodies[b].velocity.y, (float)(0.0 - 0.0027222224));
    EXPECT_EQ(rigidBodies[b].position.y, 10.0f + (float)(0.0 - 0.0027222224));
    EXPECT_NE(rigidBodies[b].velocity.y, -(float)(9.8 / 3600));
}

TEST_F(PhysicsStepTest, RestingBodiesAreNotIntegrated)
{
    int b = Body(Vec3{1, 2, 3});
    rigidBodies[b].resting = 1;
    rigidBodies[b].velocity = Vec3{1, 1, 1};
    rigidBodies[b].angularMomentum = Vec3{0, 1, 0};
    const Mat3 before = rigidBodies[b].rotation;
    StepPhysics();
    ExpectVec3Near(rigidBodies[b].position, 1, 2, 3, 0);
    ExpectVec3Near(rigidBodies[b].velocity, 1, 1, 1, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(rigidBodies[b].rotation.m[i], before.m[i]);
}

TEST_F(PhysicsStepTest, ZeroAngularMomentumKeepsTheRotationExactly)
{
    Mat3 r = IdentityMat3();
    Vec3 axis{0.6f, 0.8f, 0};
    ZDRotateAndNormalizeMat3(&r, &axis, 0.4f);
    const Mat3 before = r;
    Vec3 L{0, 0, 0};
    Vec3 w{5, 5, 5};
    const float inverse[3] = {1, 2, 3};
    IntegrateRotation(&r, &L, &w, inverse);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(r.m[i], before.m[i]);
    ExpectVec3Near(w, 0, 0, 0, 0);
}

TEST_F(PhysicsStepTest, SpinsAtOrBelowTheThresholdDoNotTurn)
{
    Mat3 r = IdentityMat3();
    Vec3 L{0, 1.5e-05f, 0};
    Vec3 w;
    const float inverse[3] = {1, 1, 1};
    IntegrateRotation(&r, &L, &w, inverse);
    ExpectVec3Near(w, 0, 1.5e-05f, 0, 1e-10f);
    const Mat3 identity = IdentityMat3();
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(r.m[i], identity.m[i]);
}

TEST_F(PhysicsStepTest, ImpulseAndPointVelocityFollowTheMirrorConvention)
{
    int b = Body(Vec3{0, 0, 0});
    Vec3 offset{1, 0, 0};
    Vec3 impulse{0, 0, 1};
    ApplyImpulseAtPoint(b, &offset, &impulse);
    ExpectVec3Near(rigidBodies[b].velocity, 0, 0, 1, 0);
    ExpectVec3Near(rigidBodies[b].angularMomentum, 0, 1, 0, 0);

    rigidBodies[b].velocity = Vec3{0, 0, 0};
    rigidBodies[b].angularVelocity = Vec3{0, 1, 0};
    Vec3 v;
    GetPointVelocity(&v, b, &offset);
    ExpectVec3Near(v, 0, 0, 1, 0);
}

// A body spinning about +y: the point at its +x axis moves with v + r x w =
// (0, 0, w). The integrated rotation must carry that axis the same way;
// under the usual right-hand rule it would move towards -z and this fails.
TEST_F(PhysicsStepTest, RotationSenseAgreesWithThePointVelocity)
{
    int b = Body(Vec3{0, 0, 0});
    rigidBodies[b].angularMomentum = Vec3{0, 0.1f, 0};
    StepPhysics();
    ExpectVec3Near(rigidBodies[b].angularVelocity, 0, 0.1f, 0, 1e-6f);
    const Vec3 xAxis = Mat3Row(rigidBodies[b].rotation, 0);
    Vec3 arm{1, 0, 0};
    Vec3 pointVelocity;
    GetPointVelocity(&pointVelocity, b, &arm);
    EXPECT_GT(pointVelocity.z, 0.0f);
    EXPECT_NEAR(xAxis.z, std::sin(0.1f), 1e-5f);
    EXPECT_NEAR(xAxis.x, std::cos(0.1f), 1e-5f);
}

TEST_F(PhysicsStepTest, RungeKuttaOfAnAsymmetricBodyKeepsUnitRows)
{
    int b = Body(Vec3{0, 0, 0});
    rigidBodies[b].inverseInertia[0] = 1.0f;
    rigidBodies[b].inverseInertia[1] = 0.5f;
    rigidBodies[b].inverseInertia[2] = 0.25f;
    rigidBodies[b].angularMomentum = Vec3{0.2f, 0.3f, 0.1f};
    for (int i = 0; i < 50; i++)
        StepPhysics();
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(VecLength(Mat3Row(rigidBodies[b].rotation, k)), 1.0f, 1e-5f);
    ExpectVec3Near(rigidBodies[b].angularMomentum, 0.2f, 0.3f, 0.1f, 0); // L is held constant
}

TEST_F(PhysicsStepTest, ItemLifetimesCountDownAndExpire)
{
    struct Case
    {
        int32_t lifetime;
        bool kept;
        int32_t after;
    };
    // A loose item: the item logic keeps its lifetime at most 18000 and
    // takes one tick off, then the step's own countdown takes another.
    const Case cases[] = {
        {1, false, -1},
        {0, false, -2},
        {2, false, 0},
        {3, true, 1},
        {0xFFFE, true, 17998},
        {0xFFFF, true, 17998},
        {0x20000, true, 0x20000},
    };
    for (const Case& c : cases) {
        ResetItemTables();
        ResetSimTables();
        Item* item = &items[3];
        item->inUse = 1;
        item->type = ITEM_BOX;
        item->holderHuman = -1;
        item->parentItem = -1;
        item->lifetime = c.lifetime;
        item->hitPoints = 100;  // an item without hit points is destroyed by the item step
        item->bodyIndex = Body(Vec3{0, 0, 0});
        StepPhysics();
        EXPECT_EQ(item->inUse != 0, c.kept) << "lifetime " << c.lifetime;
        EXPECT_EQ(item->lifetime, c.after) << "lifetime " << c.lifetime;
        EXPECT_EQ(rigidBodies[0].inUse != 0, c.kept) << "the body goes with the item";
    }
}

TEST_F(PhysicsStepTest, BandageProgressIsClearedInEveryHuman)
{
    humans[0].bandageProgress = 40;
    humans[255].bandageProgress = 3;
    StepPhysics();
    EXPECT_EQ(humans[0].bandageProgress, 0);
    EXPECT_EQ(humans[255].bandageProgress, 0);
}

TEST_F(PhysicsStepTest, ABodyRestingOnAContactStaysPut)
{
    // A body sitting on the floor with a contact made every step (as the
    // collision code would) neither sinks nor bounces away.
    int b = Body(Vec3{0, 0.5f, 0});
    Vec3 arm{0, -0.5f, 0};
    Vec3 up{0, 1, 0};
    for (int step = 0; step < 200; step++) {
        float depth = 0.5f - rigidBodies[b].position.y;
        if (depth > -0.01f)
            AddWorldContact(b, &arm, &up, depth, 0.6f, 0.125f, 0.25f);
        StepPhysics();
    }
    EXPECT_NEAR(rigidBodies[b].position.y, 0.5f, 0.02f);
    EXPECT_NEAR(rigidBodies[b].velocity.y, 0.0f, 0.01f);
    EXPECT_EQ(FindFreeJoint(), 0) << "no contact outlives its step";
}

// The spin of a body turned off every axis (rows (2, 2, 1) / 3,
// (-2, 1, 2) / 3, (1, -2, 2) / 3) with three unequal inertias: each row takes
// its own share of L, w = sum of row_k x inverse_k x (L . row_k). With
// L = (0.9, -0.3, 0.6) the shares are 0.6, -0.3 and 0.9, so
// w = 0.6 row_0 - 0.15 row_1 + 0.225 row_2 = (0.575, 0.2, 0.25).
TEST_F(PhysicsStepTest, AngularVelocityOfATurnedUnequalBodyTakesEachRowsShare)
{
    const Mat3 r{{2.0f / 3, 2.0f / 3, 1.0f / 3, -2.0f / 3, 1.0f / 3, 2.0f / 3, 1.0f / 3, -2.0f / 3, 2.0f / 3}};
    const float inverse[3] = {1.0f, 0.5f, 0.25f};
    struct Case
    {
        Vec3 L;
        Vec3 w;
    } cases[] = {
        {{0.9f, -0.3f, 0.6f}, {0.575f, 0.2f, 0.25f}},
        // Along row 1 alone: w = 0.5 x 1.5 x row_1.
        {{-1.0f, 0.5f, 1.0f}, {-0.5f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        Vec3 w;
        ComputeAngularVelocity(&w, &c.L, &r, inverse);
        ExpectVec3Near(w, c.w.x, c.w.y, c.w.z, 1e-6f);
    }
}

} // namespace
