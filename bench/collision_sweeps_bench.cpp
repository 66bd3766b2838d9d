// Sphere and disc collision benchmarks: body-part sweeps (SweepSphere) and
// wheel-rim tests (CollideSphereWorld) on generated terrain and on a block
// map filled 30% with cubes, and hull and shape contacts for one pair of
// boxes. Each figure is queries per second; "contact share" says how many
// queries found something, so that a change that makes the scene empty
// shows.
#include <benchmark/benchmark.h>

#include <cstring>

#include "collision/block_map_sweeps.h"
#include "collision/disc_contacts.h"
#include "collision/hull_contacts.h"
#include "collision/item_shape_contacts.h"
#include "collision/trace.h"
#include "items/item.h"
#include "rules/map_choice.h"
#include "sim/convex_hulls.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/world_memory.h"

namespace {

struct Sequence
{
    uint32_t state = 12345u;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 16777216.0f;
    }
};

// Generated terrain (made once per process).
void EnsureTerrain()
{
    static int ready = 0;
    if (ready)
        return;
    ResetMapChoice();
    InitWorldMemory();
    ResetCityExtents();
    SetWholeLandMask();
    GenerateTerrainHeights();
    FillTerrainFromCoarse();
    ready = 1;
}

// Map 0 as a 2 x 1 x 2-chunk block of cells (128 x 64 x 128), 30% of its
// lower 16 layers cubes with every face shown, placed far from the terrain
// samples used below so that the two scenes stay apart.
constexpr float CITY_X = 20000.0f;
void EnsureCity()
{
    static int ready = 0;
    if (ready)
        return;
    const Vec3 origin{CITY_X, 0, 0};
    InitBlockMap(0, &origin, 2, 1, 2, 4.0f);
    Sequence random;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 128; ++z)
            for (int x = 0; x < 128; ++x)
                if (random.Next() < 0.3f)
                    StoreCell(0, x, y, z, 0x40000000u | 0xFFFu);
    ready = 1;
}

void BM_SweepSphereTerrain(benchmark::State& state)
{
    EnsureTerrain();
    Sequence random;
    int64_t contacts = 0;
    for (auto _ : state) {
        const float x = -2000.0f + 4000.0f * random.Next(), z = -2000.0f + 4000.0f * random.Next();
        const float y = GetTerrainHeight((int)(x + 4096.0f), (int)(z + 4096.0f)) + 0.05f;
        // A leg-sized capsule: 0.375 long, radius 0.09375.
        const Vec3 a{x, y, z}, b{x, y + 0.375f, z};
        contacts += SweepSphere(&a, &b, 0.09375f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["contact share"] = (double)contacts / (double)state.iterations();
}
BENCHMARK(BM_SweepSphereTerrain);

void BM_SweepSphereCity(benchmark::State& state)
{
    EnsureCity();
    Sequence random;
    int64_t contacts = 0;
    for (auto _ : state) {
        const Vec3 a{CITY_X + 512.0f * random.Next(), 64.0f * random.Next(), 512.0f * random.Next()};
        const Vec3 b{a.x + 0.25f, a.y + 0.25f, a.z};
        contacts += SweepSphere(&a, &b, 0.125f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["contact share"] = (double)contacts / (double)state.iterations();
}
BENCHMARK(BM_SweepSphereCity);

void BM_WheelRimTerrain(benchmark::State& state)
{
    EnsureTerrain();
    Sequence random;
    int64_t contacts = 0;
    const Vec3 axle{1, 0, 0};
    for (auto _ : state) {
        const float x = -2000.0f + 4000.0f * random.Next(), z = -2000.0f + 4000.0f * random.Next();
        const float y = GetTerrainHeight((int)(x + 4096.0f), (int)(z + 4096.0f)) + 0.3f;
        const Vec3 c{x, y, z};
        contacts += CollideSphereWorld(&c, &axle, 0.4f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["contact share"] = (double)contacts / (double)state.iterations();
}
BENCHMARK(BM_WheelRimTerrain);

void BM_WheelRimCity(benchmark::State& state)
{
    EnsureCity();
    Sequence random;
    int64_t contacts = 0;
    const Vec3 axle{0, 0, 1};
    for (auto _ : state) {
        const Vec3 c{CITY_X + 512.0f * random.Next(), 64.0f * random.Next(), 512.0f * random.Next()};
        contacts += CollideSphereWorld(&c, &axle, 0.4f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["contact share"] = (double)contacts / (double)state.iterations();
}
BENCHMARK(BM_WheelRimCity);

// One box hull resting 0.05 into another: the vehicle step's hull test.
void BM_CollideHullsBoxPair(benchmark::State& state)
{
    static const Vec3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                    {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    static const int32_t faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0},
                                        {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    static ConvexHull hull;
    if (hull.vertexCount == 0) {
        EmptyHullBuilder();
        for (const Vec3& c : corners)
            AddHullVertex(&c);
        for (const auto& f : faces)
            AddHullFace(4, f);
        FinishHull(&hull);
    }
    rigidBodies[1].inUse = rigidBodies[2].inUse = 1;
    rigidBodies[1].mass = rigidBodies[2].mass = 1.0f;
    const Mat3 I{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 a{0, 0, 0}, b{0.3f, 1.95f, 0.2f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollideHulls(1, 2, &hull, &hull, &a, &I, &b, &I, 1));
        // The contacts go; clearing the 16,384 joints is not what is measured.
        state.PauseTiming();
        ResetJointTables();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollideHullsBoxPair);

}  // namespace
