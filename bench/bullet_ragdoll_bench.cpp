// The anchor of the physics step's speed: Bullet's discrete dynamics world
// stepping the same ragdolls as BM_StepPhysics of bench_sim, so the two can
// be timed side by side on one core.
//
// What is the same: 16 bodies per skeleton with the same masses, inertias
// (in Bullet's units: mass times ours, about the same body axes), starting
// positions and orientations; 15 joints per skeleton at the same points,
// holding the two anchors together and the relative rotation within the
// angle limits the benchmark's skeletons have (every range is zero, as the
// benchmark never loads the bone templates), with a capped drive against
// relative spin like the dead body's limp drive; one floor contact per bone
// at the same point (a sphere of the bone radius on the plane y = 0) with
// friction 0.6 and no bounce; the game's step (1/60 s), its gravity and its
// solver pass count; no contacts between bones; no body ever sleeps.
//
// Where the two necessarily differ:
// - Bullet finds the floor contacts itself (broadphase, then a sphere-plane
//   test per bone) inside its step; BM_StepPhysics is handed them, one per
//   bone, by a loop that reads the height. BM_BulletCollide times Bullet's
//   contact finding alone so that it can be taken out of the comparison.
// - Bullet's passes are sequential (each row sees the rows before it in the
//   same pass), with warm starting and split impulses; ours sum a pass's
//   corrections and apply them together. Error reduction, the limit spring
//   and the drive's cap are mapped onto Bullet's parameters, not copied.
// - Bullet keeps the angular velocity through the step and integrates the
//   orientation once; ours keeps the angular momentum and integrates the
//   orientation in four stages.
// - Bullet's step also updates the bodies' bounds and broadphase and keeps
//   its contact manifolds between steps; ours rebuilds its joint rows and
//   runs the human and item stages of the step, which have no counterpart
//   here (the human stage is about a third of the step on these skeletons:
//   BM_StepPhysicsStages of bench_sim gives the shares).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include "foundation/invariant.h"
#include "humans/human.h"
#include "sim/game_tick.h"
#include "sim/joint_solver.h"
#include "sim/physics_step.h"

#include "support/ragdoll_skeleton.h"

namespace {

using ragdoll::BONES;

constexpr int MAX_SKELETONS = 256;
constexpr int MAX_BULLET_BODIES = MAX_SKELETONS * HUMAN_BONE_COUNT;
constexpr int MAX_BULLET_JOINTS = MAX_SKELETONS * (HUMAN_BONE_COUNT - 1);

constexpr float STEP_SECONDS = 1.0f / (float)TICKS_PER_SECOND;
// Our gravity is in units per tick per tick.
constexpr float GRAVITY = (float)(BODY_GRAVITY * TICKS_PER_SECOND * TICKS_PER_SECOND);
constexpr float FLOOR_FRICTION = 0.6f;
// The dead body's drive: the relative spin is corrected by at most this much
// per pass (angular momentum per unit mass, per tick).
constexpr float LIMP_DRIVE_CAP = 0.000244140625f;
// The share of the positional error a bone joint corrects, and the share of
// a limit's overshoot the limit spring takes back, each step.
constexpr float JOINT_ERROR_SHARE = 0.1875f;
constexpr float LIMIT_SPRING_SHARE = 0.25f;

struct BulletWorld
{
    btDefaultCollisionConfiguration* configuration;
    btCollisionDispatcher* dispatcher;
    btBroadphaseInterface* broadphase;
    btSequentialImpulseConstraintSolver* solver;
    btDiscreteDynamicsWorld* world;
    btCollisionShape* floorShape;
    btCollisionShape* boneShape;
    btRigidBody* floor;
    btRigidBody* bodies[MAX_BULLET_BODIES];
    btGeneric6DofConstraint* joints[MAX_BULLET_JOINTS];
    int bodyCount;
    int jointCount;
};

BulletWorld bullet;

btVector3 ToBullet(const Vec3& v) { return btVector3(v.x, v.y, v.z); }

// Our rotation rows are the body axes in world space; Bullet's basis takes
// body-local vectors to world space, so the axes are its columns.
btMatrix3x3 BasisOf(const Mat3& rows)
{
    const float* m = rows.m;
    return btMatrix3x3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}

float MinInertia(const Vec3& i)
{
    float m = i.x < i.y ? i.x : i.y;
    return m < i.z ? m : i.z;
}

// The torque (N m) of the limp drive of the joint between bones a and b,
// the cap Bullet puts on a joint motor: per pass the drive is capped, then
// scaled by the joint's angular scale and its mass shares; a step's passes
// together give the most angular impulse the drive applies in one step.
float LimpDriveTorque(int a, int b)
{
    const float ma = BONES[a].mass;
    const float mb = BONES[b].mass;
    const float shareA = mb / (ma + mb);
    const float shareB = ma / (ma + mb);
    const float scaleA = 2.0f * shareA * MinInertia(BONES[a].inertia);
    const float scaleB = 2.0f * shareB * MinInertia(BONES[b].inertia);
    const float scale = scaleA < scaleB ? scaleA : scaleB;
    const float reducedMass = ma * mb / (ma + mb);
    // Ours is per tick: the spin in radians per tick, the impulse per step.
    const float impulsePerStep = (float)SOLVER_PASSES * LIMP_DRIVE_CAP * scale * reducedMass * (float)TICKS_PER_SECOND;
    return impulsePerStep * (float)TICKS_PER_SECOND;
}

btRigidBody* AddBody(float mass, const btVector3& inertia, btCollisionShape* shape, const btTransform& start,
                     int group, int mask)
{
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = start;
    info.m_friction = mass > 0.0f ? FLOOR_FRICTION : 1.0f;   // combined as the product
    info.m_restitution = 0.0f;
    btRigidBody* body = new btRigidBody(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    bullet.world->addRigidBody(body, group, mask);
    return body;
}

void AddSkeleton(int h)
{
    const btMatrix3x3 basis = BasisOf(ragdoll::LYING);
    btRigidBody* bones[HUMAN_BONE_COUNT];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const ragdoll::BoneSetup& s = BONES[b];
        const btVector3 inertia(s.mass * s.inertia.x, s.mass * s.inertia.y, s.mass * s.inertia.z);
        const btTransform start(basis, ToBullet(ragdoll::BoneStartPosition(h, b)));
        // Bones meet the floor only, never each other.
        bones[b] = AddBody(s.mass, inertia, bullet.boneShape, start, btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::StaticFilter);
        VL_ASSERT(bullet.bodyCount < MAX_BULLET_BODIES);
        bullet.bodies[bullet.bodyCount++] = bones[b];
    }
    for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
        const ragdoll::BoneSetup& s = BONES[b];
        // All bones start turned alike, so both frames keep the body axes.
        const btTransform inParent(btMatrix3x3::getIdentity(), ToBullet(s.jointAnchor));
        const btTransform inChild(btMatrix3x3::getIdentity(),
                                  btVector3(s.jointAnchor.x - s.offset.x, s.jointAnchor.y - s.offset.y,
                                            s.jointAnchor.z - s.offset.z));
        btGeneric6DofConstraint* joint =
            new btGeneric6DofConstraint(*bones[s.parent], *bones[b], inParent, inChild, true);
        joint->setLinearLowerLimit(btVector3(0, 0, 0));
        joint->setLinearUpperLimit(btVector3(0, 0, 0));
        joint->setAngularLowerLimit(btVector3(0, 0, 0));
        joint->setAngularUpperLimit(btVector3(0, 0, 0));
        const float drive = LimpDriveTorque(s.parent, b);
        for (int axis = 0; axis < 3; axis++) {
            joint->setParam(BT_CONSTRAINT_STOP_ERP, JOINT_ERROR_SHARE, axis);
            joint->setParam(BT_CONSTRAINT_STOP_ERP, LIMIT_SPRING_SHARE, 3 + axis);
            btRotationalLimitMotor* motor = joint->getRotationalLimitMotor(axis);
            motor->m_enableMotor = true;
            motor->m_targetVelocity = 0.0f;
            motor->m_maxMotorForce = drive;
        }
        bullet.world->addConstraint(joint, true);
        VL_ASSERT(bullet.jointCount < MAX_BULLET_JOINTS);
        bullet.joints[bullet.jointCount++] = joint;
    }
}

void DestroyBulletWorld()
{
    if (!bullet.world)
        return;
    for (int j = bullet.jointCount - 1; j >= 0; j--) {
        bullet.world->removeConstraint(bullet.joints[j]);
        delete bullet.joints[j];
    }
    for (int b = bullet.bodyCount - 1; b >= 0; b--) {
        bullet.world->removeRigidBody(bullet.bodies[b]);
        delete bullet.bodies[b];
    }
    bullet.world->removeRigidBody(bullet.floor);
    delete bullet.floor;
    delete bullet.boneShape;
    delete bullet.floorShape;
    delete bullet.world;
    delete bullet.solver;
    delete bullet.broadphase;
    delete bullet.dispatcher;
    delete bullet.configuration;
    bullet = BulletWorld{};
}

void BuildBulletWorld(int skeletons)
{
    VL_ASSERT(skeletons >= 0 && skeletons <= MAX_SKELETONS);
    DestroyBulletWorld();
    bullet.configuration = new btDefaultCollisionConfiguration();
    bullet.dispatcher = new btCollisionDispatcher(bullet.configuration);
    bullet.broadphase = new btDbvtBroadphase();
    bullet.solver = new btSequentialImpulseConstraintSolver();
    bullet.world = new btDiscreteDynamicsWorld(bullet.dispatcher, bullet.broadphase, bullet.solver,
                                               bullet.configuration);
    bullet.world->setGravity(btVector3(0, -GRAVITY, 0));
    bullet.world->getSolverInfo().m_numIterations = SOLVER_PASSES;

    bullet.floorShape = new btStaticPlaneShape(btVector3(0, 1, 0), 0);
    bullet.boneShape = new btSphereShape(ragdoll::BONE_RADIUS);
    bullet.floor = AddBody(0.0f, btVector3(0, 0, 0), bullet.floorShape, btTransform::getIdentity(),
                           btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
    for (int h = 0; h < skeletons; h++)
        AddSkeleton(h);
}

// One step of the game's length, no sub-steps and no interpolation.
void StepBullet() { bullet.world->stepSimulation(STEP_SECONDS, 0, STEP_SECONDS); }

void SettleBullet(int skeletons)
{
    BuildBulletWorld(skeletons);
    for (int i = 0; i < ragdoll::SETTLE_STEPS; i++)
        StepBullet();
}

// How the ragdolls ended up, to set beside the same counters of
// BM_StepPhysics: the bones lying on the floor (none fell through or flew
// off) and the widest gap between the two anchors of a joint.
void CountRagdollShape(benchmark::State& state)
{
    int onFloor = 0;
    for (int b = 0; b < bullet.bodyCount; b++) {
        const float y = bullet.bodies[b]->getCenterOfMassPosition().getY();
        if (y > 0.0f && y < 4.0f * ragdoll::BONE_RADIUS)
            onFloor++;
    }
    float widestGap = 0.0f;
    for (int j = 0; j < bullet.jointCount; j++) {
        const btGeneric6DofConstraint* joint = bullet.joints[j];
        const btVector3 a = joint->getRigidBodyA().getCenterOfMassTransform() * joint->getFrameOffsetA().getOrigin();
        const btVector3 b = joint->getRigidBodyB().getCenterOfMassTransform() * joint->getFrameOffsetB().getOrigin();
        const float gap = (a - b).length();
        if (gap > widestGap)
            widestGap = gap;
    }
    state.counters["bones on floor"] = (double)onFloor;
    state.counters["widest joint gap"] = (double)widestGap;
    state.counters["contacts"] = (double)bullet.dispatcher->getNumManifolds();
}

void BM_BulletStep(benchmark::State& state)
{
    SettleBullet((int)state.range(0));
    for (auto _ : state)
        StepBullet();
    state.counters["steps/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    CountRagdollShape(state);
    DestroyBulletWorld();
}
BENCHMARK(BM_BulletStep)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// Bullet's contact finding alone (bounds, broadphase, sphere-plane tests),
// the part of its step that BM_StepPhysics is handed ready-made.
void BM_BulletCollide(benchmark::State& state)
{
    SettleBullet((int)state.range(0));
    for (auto _ : state)
        bullet.world->performDiscreteCollisionDetection();
    DestroyBulletWorld();
}
BENCHMARK(BM_BulletCollide)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
