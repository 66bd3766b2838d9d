// Effect and weapon tables at their capacities: bullets in flight, live
// particles and flying debris, over a flat world.
#include <benchmark/benchmark.h>

#include "app/reset_everything.h"
#include "foundation/vec3_ops.h"
#include "items/bullets.h"
#include "items/debris.h"
#include "items/particles.h"
#include "sim/game_state.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

void FlatWorld()
{
    ResetEverything();
    InitWorldMemory();
    SetWholeLandMask();
}

// Resetting the count first discards whatever the last pass left, so each call starts from an
// empty table. Positions form rows of 128 along x: i = 300 gives x = 44, y = 46, z = 2.
void FillBullets(int n)
{
    bulletCount = 0;
    for (int i = 0; i < n; i++) {
        const Vec3 at{(float)(i % 128), 40.0f + (float)(i % 7), (float)(i / 128)};
        const Vec3 v{0.5f, 0, -10.0f};
        CreateBullet(i & 3, &at, &v, -1);
    }
}

void BM_BulletsPerTick(benchmark::State& state)
{
    FlatWorld();
    isHost = 1;
    const int n = (int)state.range(0);
    for (auto _ : state) {
        // Refilling happens off the clock, since the timed calls change the table and a later pass
        // would otherwise start from a different load.
        state.PauseTiming();
        FillBullets(n);
        // Particles left over from an earlier pass must not carry into this one.
        particleCount = 0;
        state.ResumeTiming();
        UpdateBullets();
        ExpireBullets();
    }
    // Counts n bullets per pass, so the reported rate is bullets per second through update and
    // expiry together.
    state.SetItemsProcessed(state.iterations() * n);
    ResetWorldMemory();
    ResetEverything();
}
BENCHMARK(BM_BulletsPerTick)->Arg(1000)->Arg(MAX_BULLETS);

void BM_ParticlesFull(benchmark::State& state)
{
    FlatWorld();
    for (auto _ : state) {
        state.PauseTiming();
        // Starting from zero again lets the loop fill the table to MAX_PARTICLES before each
        // single timed update.
        particleCount = 0;
        for (int i = 0; i < MAX_PARTICLES; i++) {
            const Vec3 at{(float)(i % 128), 30.0f, (float)(i / 128)};
            const Vec3 v{0.01f, 0.05f, 0};
            CreateParticle(PARTICLE_SPARK, &at, &v, 0.02f);
        }
        state.ResumeTiming();
        UpdateParticles();
    }
    state.SetItemsProcessed(state.iterations() * MAX_PARTICLES);
    ResetWorldMemory();
    ResetEverything();
}
BENCHMARK(BM_ParticlesFull);

void BM_DebrisFull(benchmark::State& state)
{
    FlatWorld();
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (auto _ : state) {
        state.PauseTiming();
        debrisCount = 0;
        for (int i = 0; i < MAX_DEBRIS; i++) {
            const Vec3 at{(float)(i % 128), 20.0f, (float)(i / 128)};
            // The first argument alternates between 0 and 1, giving an even mix.
            CreateDebris(i & 1, &at, nullptr, &identity);
        }
        state.ResumeTiming();
        UpdateDebris();
    }
    state.SetItemsProcessed(state.iterations() * MAX_DEBRIS);
    ResetWorldMemory();
    ResetEverything();
}
BENCHMARK(BM_DebrisFull);

} // namespace
