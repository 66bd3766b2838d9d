// Physics step and joint solver throughput with ragdoll-like skeletons: 16
// bone bodies and 15 bone joints per human, lying on a floor so that world
// contacts are made and freed every step.
#include <benchmark/benchmark.h>

#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "support/ragdolls.h"
#include "vehicles/vehicle.h"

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
    for (int i = 0; i < 30; i++) {
        AddRagdollFloorContacts();
        StepPhysics();
    }
}

void BM_StepPhysics(benchmark::State& state)
{
    SettleSkeletons((int)state.range(0));
    for (auto _ : state) {
        AddRagdollFloorContacts();
        StepPhysics();
    }
    state.counters["steps/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepPhysics)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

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
