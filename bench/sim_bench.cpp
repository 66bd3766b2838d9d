// Physics step and joint solver throughput with ragdoll-like skeletons: 16
// bone bodies and 15 bone joints per human, lying on a floor so that world
// contacts are made and freed every step.
#include <benchmark/benchmark.h>

#include <chrono>

#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "support/ragdolls.h"
#include "vehicles/vehicle.h"

#include "support/ragdoll_skeleton.h"

namespace {

void ResetWorld()
{
    ResetSimTables();
    ResetHumanTables();
    ResetItemTables();
    ResetVehicleTables();
}

// Skeletons lying on their backs on the floor y = 0, 4 units apart.
void BuildSkeletons(int count)
{
    ResetWorld();
    BuildRagdolls(count);
}

// Lets the skeletons settle first, so the measured steps are steady.
void SettleSkeletons(int count)
{
    BuildSkeletons(count);
    for (int i = 0; i < ragdoll::SETTLE_STEPS; i++) {
        AddRagdollFloorContacts();
        StepPhysics();
    }
}

// How the ragdolls ended up, to set beside the same counters of
// bench_bullet_ragdoll: the bones lying on the floor and the widest gap
// between the two anchors of a bone joint.
void CountRagdollShape(benchmark::State& state)
{
    int onFloor = 0;
    float widestGap = 0.0f;
    for (int b = 0; b < MAX_RIGID_BODIES; b++) {
        const RigidBody& body = rigidBodies[b];
        if (body.inUse && body.position.y > 0.0f && body.position.y < 4.0f * ragdoll::BONE_RADIUS)
            onFloor++;
    }
    for (int j = 0; j < MAX_JOINTS; j++) {
        const Joint& joint = joints[j];
        if (!joint.inUse || joint.kind != JOINT_BONE)
            continue;
        const RigidBody& a = rigidBodies[joint.bodyA];
        const RigidBody& b = rigidBodies[joint.bodyB];
        const Vec3 d = VecSub(VecAdd(a.position, VecFromFrame(a.rotation, joint.anchorA)),
                              VecAdd(b.position, VecFromFrame(b.rotation, joint.anchorB)));
        const float gap = VecLength(d);
        if (gap > widestGap)
            widestGap = gap;
    }
    state.counters["bones on floor"] = (double)onFloor;
    state.counters["widest joint gap"] = (double)widestGap;
}

void BM_StepPhysics(benchmark::State& state)
{
    SettleSkeletons((int)state.range(0));
    for (auto _ : state) {
        AddRagdollFloorContacts();
        StepPhysics();
    }
    state.counters["steps/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    CountRagdollShape(state);
}
BENCHMARK(BM_StepPhysics)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// Where BM_StepPhysics's time goes, stage by stage: the stage hook notes the
// clock as each stage begins, and the time up to the next stage is the
// stage's. The gap after the step's end (the floor contacts of the next
// step) counts as the end's. A run of its own, so that BM_StepPhysics is
// timed without the hook.
using StageClock = std::chrono::steady_clock;
StageClock::time_point stageStart;
PhysicsStage stageRunning = PHYSICS_STAGE_COUNT;
double stageSeconds[PHYSICS_STAGE_COUNT + 1];

void NoteStage(PhysicsStage stage)
{
    const StageClock::time_point now = StageClock::now();
    stageSeconds[stageRunning] += std::chrono::duration<double>(now - stageStart).count();
    stageRunning = stage;
    stageStart = now;
}

void BM_StepPhysicsStages(benchmark::State& state)
{
    SettleSkeletons((int)state.range(0));
    for (double& s : stageSeconds)
        s = 0.0;
    stageRunning = PHYSICS_STAGE_COUNT;
    stageStart = StageClock::now();
    physicsStageHook = NoteStage;
    for (auto _ : state) {
        AddRagdollFloorContacts();
        StepPhysics();
    }
    physicsStageHook = IgnorePhysicsStage;
    double total = 0.0;
    for (int s = 0; s < PHYSICS_STAGE_COUNT; s++)
        total += stageSeconds[s];
    const auto share = [&](PhysicsStage stage) { return total > 0.0 ? stageSeconds[stage] / total : 0.0; };
    state.counters["integrate share"] = share(PHYSICS_INTEGRATE_BODIES);
    state.counters["humans share"] = share(PHYSICS_HUMANS);
    state.counters["solve share"] = share(PHYSICS_SOLVE);
    state.counters["contacts and clean-up share"] = share(PHYSICS_EXPIRE_JOINTS) + share(PHYSICS_TICK_END);
}
BENCHMARK(BM_StepPhysicsStages)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_SolveJoints(benchmark::State& state)
{
    SettleSkeletons((int)state.range(0));
    for (auto _ : state) {
        AddRagdollFloorContacts();
        SolveJoints();
    }
    state.counters["solves/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveJoints)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// Contact churn over many permanent joints: the cost of finding free
// records while thousands of contacts are made each step.
void BM_ContactChurn(benchmark::State& state)
{
    BuildSkeletons(256);   // 3840 permanent bone joints at the low indices
    const Vec3 up{0, 1, 0};
    const Vec3 arm{0, 0, 0};
    for (auto _ : state) {
        for (int c = 0; c < 5000; c++)
            AddWorldContact(c % 4096, &arm, &up, 0.01f, 0.6f, 0.0625f, 0.25f);
        ExpireJoints();
    }
}
BENCHMARK(BM_ContactChurn)->Unit(benchmark::kMillisecond);

} // namespace
