// Collision benchmarks: the world ray trace against the sample city (the
// data set that the build writes, generated headless), by segment length
// and mixed, and the cost of the 10,000 rays a tick of items and vehicles
// asks for, as a share of the 16 ms tick. Run from the build folder, or
// with VELMORA_DATA_DIR naming the data set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "collision/trace.h"
#include "game/level_generation.h"
#include "collision/trace_ray.h"
#include "rules/map_choice.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/world_memory.h"
#include "world/world_reset.h"

namespace {

constexpr int RAY_SET = 4096;
constexpr int RAYS_PER_TICK = 10000;
constexpr double TICK_MS = 16.0;

struct Ray
{
    Vec3 p0, p1;
};

bool CityReady()
{
    static int state = -1;
    if (state >= 0)
        return state == 1;
    state = 0;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (!data)
        data = "data";
    if (chdir(data) != 0) {
        std::fprintf(stderr, "collision_bench: no data set at %s\n", data);
        return false;
    }
    ResetBlockWorld();
    if (!InitBlockWorldMemory() || !InitWorldMemory())
        return false;
    std::snprintf(mapName, sizeof(mapName), "sample");
    isRoundMap = 0;
    GenerateWorld();
    state = blockMaps[0].inUse ? 1 : 0;
    return state == 1;
}

// Segments in the city's box from about street level up to roof height, in
// random directions, of the given length (0: a mix of 1, 8, 64 and 256, as
// probes, bullets, sight lines and sound occlusion ask).
std::vector<Ray> MakeRays(float length)
{
    const BlockMap& m = blockMaps[0];
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    const float lengths[4] = {1, 8, 64, 256};
    std::vector<Ray> rays(RAY_SET);
    for (int i = 0; i < RAY_SET; i++) {
        const Vec3 p0{m.boxMin.x + next() * (m.boxMax.x - m.boxMin.x), 1.0f + next() * 40.0f,
                      m.boxMin.z + next() * (m.boxMax.z - m.boxMin.z)};
        Vec3 d{next() * 2 - 1, next() - 0.75f, next() * 2 - 1};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float l = length > 0 ? length : lengths[i & 3];
        d = Vec3{d.x / n * l, d.y / n * l, d.z / n * l};
        rays[i] = Ray{p0, Vec3{p0.x + d.x, p0.y + d.y, p0.z + d.z}};
    }
    return rays;
}

void BM_TraceRay(benchmark::State& state)
{
    if (!CityReady()) {
        state.SkipWithError("no sample city");
        return;
    }
    const std::vector<Ray> rays = MakeRays((float)state.range(0));
    int i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ & (RAY_SET - 1)];
        hits += TraceRay(&r.p0, &r.p1, 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = (double)hits / (double)state.iterations();
}
// Argument: segment length in units; 0 = mixed lengths.
BENCHMARK(BM_TraceRay)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Arg(256);

// Vertical segments of a ground probe's length (0.75 above and below a
// height from street level to roof height, every other one at a cell's
// height) over the city's cells, as the
// humans' balance and footing probes ask: the walk goes down one column of
// cells.
void BM_VerticalProbe(benchmark::State& state)
{
    if (!CityReady()) {
        state.SkipWithError("no sample city");
        return;
    }
    const BlockMap& m = blockMaps[0];
    uint32_t seed = 2025;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    std::vector<Ray> rays(RAY_SET);
    for (int n = 0; n < RAY_SET; n++) {
        float x = m.boxMin.x + next() * (m.boxMax.x - m.boxMin.x);
        float z = m.boxMin.z + next() * (m.boxMax.z - m.boxMin.z);
        if (cityExtents.minX <= cityExtents.maxX && cityExtents.minZ <= cityExtents.maxZ) {
            x = m.origin.x + ((float)cityExtents.minX + next() * (float)(cityExtents.maxX + 1 - cityExtents.minX)) *
                                 m.cellSize;
            z = m.origin.z + ((float)cityExtents.minZ + next() * (float)(cityExtents.maxZ + 1 - cityExtents.minZ)) *
                                 m.cellSize;
        }
        // Every other probe at a cell's height, where floors and streets lie.
        const float y = m.origin.y + (n & 1 ? next() * 40.0f : (float)(int)(next() * 10.0f) * m.cellSize);
        rays[n] = Ray{Vec3{x, y + 0.75f, z}, Vec3{x, y - 0.75f, z}};
    }
    int i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i++ & (RAY_SET - 1)];
        hits += TraceRay(&r.p0, &r.p1, 0);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_VerticalProbe);

void BM_RaysPerTick(benchmark::State& state)
{
    if (!CityReady()) {
        state.SkipWithError("no sample city");
        return;
    }
    const std::vector<Ray> rays = MakeRays(0);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < RAYS_PER_TICK; i++) {
            const Ray& r = rays[i & (RAY_SET - 1)];
            hits += TraceRay(&r.p0, &r.p1, 1);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * RAYS_PER_TICK);
    // The share of one 16 ms tick the rays take, from the mean time.
    state.counters["tick_share"] =
        benchmark::Counter((double)state.iterations() * TICK_MS / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaysPerTick)->Unit(benchmark::kMillisecond);

}  // namespace
