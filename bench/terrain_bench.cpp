// Terrain benchmarks: a plain write of the terrain tables (what a fill that
// wrote every sample would cost at the least) beside the coarse terrain and
// the heightfield fill (which only marks the rows); terrain rays and boxes per second; and the CPU cost of a
// terrain frame's patch selection along a camera path, with the draws a pass
// would issue.
//
// The terrain memory is written once before anything is timed, so every
// figure is of memory already in the process (a fresh mapping costs its
// first-touch page faults once per process, which depend on the machine).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "collision/trace.h"
#include "render/terrain_draw.h"
#include "rules/map_choice.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/terrain_query.h"
#include "world/world_memory.h"

namespace {

constexpr size_t TERRAIN_BYTES =
    sizeof(float) * (size_t)TERRAIN_TILE_STRIDE * TERRAIN_TILE_STRIDE * TERRAIN_TILE_COUNT;

// World memory with a generated coarse terrain spread over the heightfield
// and the whole mask set: made once per process.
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

// A small, fixed sequence of pseudo-random numbers in [0, 1).
struct Sequence
{
    uint32_t state = 12345u;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 16777216.0f;
    }
};

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

void BM_TerrainTablePlainWrite(benchmark::State& state)
{
    EnsureTerrain();
    float value = 1.0f;
    for (auto _ : state) {
        std::memset(terrainTiles[0].heights, (int)value, TERRAIN_BYTES);
        benchmark::ClobberMemory();
        value += 1.0f;
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)TERRAIN_BYTES);
    FillTerrainFromCoarse();
}
BENCHMARK(BM_TerrainTablePlainWrite)->Unit(benchmark::kMillisecond);

void BM_FillTerrainFromCoarse(benchmark::State& state)
{
    EnsureTerrain();
    for (auto _ : state) {
        FillTerrainFromCoarse();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)TERRAIN_BYTES);
}
BENCHMARK(BM_FillTerrainFromCoarse)->Unit(benchmark::kMillisecond);

void BM_GenerateTerrainHeights(benchmark::State& state)
{
    EnsureTerrain();
    for (auto _ : state) {
        GenerateTerrainHeights();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE);
}
BENCHMARK(BM_GenerateTerrainHeights)->Unit(benchmark::kMillisecond);

void BM_BuildTerrainTileMeshes(benchmark::State& state)
{
    EnsureTerrain();
    for (auto _ : state)
        for (int t = 0; t < TERRAIN_TILE_COUNT; t++)
            BuildTerrainTileMesh(t);
    state.SetItemsProcessed((int64_t)state.iterations() * TERRAIN_TILE_COUNT);
}
BENCHMARK(BM_BuildTerrainTileMeshes)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

// Rays of the given length from a quarter of that length above the ground,
// downward at 30 degrees, in random directions over the middle of the
// terrain: most of them reach the ground near their middle.
void BM_RaycastTerrain(benchmark::State& state)
{
    EnsureTerrain();
    const float length = (float)state.range(0);
    Sequence random;
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = -2000.0f + 6000.0f * random.Next();
        const float z = -2000.0f + 6000.0f * random.Next();
        const float a = 6.2831853f * random.Next();
        const int sx = (int)(x + 4096.0f), sz = (int)(z + 4096.0f);
        const Vec3 start{x, GetTerrainHeight(sx, sz) + 0.25f * length, z};
        const Vec3 end{x + length * 0.866f * std::cos(a), start.y - length * 0.5f, z + length * 0.866f * std::sin(a)};
        TraceHit hit;
        hits += RaycastTerrain(&hit, &start, &end);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit share"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_RaycastTerrain)->Arg(10)->Arg(1000);

// Boxes around a sphere of the given radius resting on the ground.
void BM_CollectTerrainTriangles(benchmark::State& state)
{
    EnsureTerrain();
    const float r = (float)state.range(0);
    Sequence random;
    static CollisionPolygonList list;
    int64_t polygons = 0;
    for (auto _ : state) {
        const float x = -2000.0f + 6000.0f * random.Next();
        const float z = -2000.0f + 6000.0f * random.Next();
        const float y = GetTerrainHeight((int)(x + 4096.0f), (int)(z + 4096.0f));
        const Vec3 lo{x - r, y - r, z - r}, hi{x + r, y + r, z + r};
        list.vertexCount = 0;
        list.polygonCount = 0;
        list.extraCount = 0;
        CollectTerrainTriangles(&list, &lo, &hi);
        polygons += list.polygonCount;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = (double)polygons / (double)state.iterations();
}
BENCHMARK(BM_CollectTerrainTriangles)->Arg(1)->Arg(4)->Arg(16);

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

// The draws a pass issues for the current selection: one per near patch
// holding a mesh at its level, one per far tile.
int DrawsPerPass()
{
    int draws = 0;
    for (int t = 0; t < TERRAIN_TILE_COUNT; t++) {
        if (!terrainSelection[t].nearFlag) {
            draws++;
            continue;
        }
        for (int p = 0; p < TERRAIN_PATCHES_PER_TILE; p++)
            draws += terrainTiles[t].patches[p].slots[terrainSelection[t].levels[p]] != -1;
    }
    return draws;
}

// A camera flying across the city at 40 units a frame (about 2400 units a
// second at 60 frames), 30 above the ground: selection and mesh builds per
// frame (uploads skipped: no GL context here).
void BM_TerrainFrameSelection(benchmark::State& state)
{
    EnsureTerrain();
    ResetTerrainDrawing();
    InvalidateTerrainPatches();
    float s = 0.0f;
    int64_t uploads = 0, draws = 0;
    ResetTerrainDrawCounters();
    for (auto _ : state) {
        const float x = -1000.0f + std::fmod(s, 6000.0f);
        const float z = 1500.0f + 800.0f * std::sin(s * 0.001f);
        const Vec3 viewer{x, GetTerrainHeight((int)(x + 4096.0f), (int)(z + 4096.0f)) + 30.0f, z};
        SelectTerrainPatches(&viewer);
        state.PauseTiming();
        draws += DrawsPerPass();
        state.ResumeTiming();
        s += 40.0f;
    }
    uploads = terrainDrawCounters.patchUploads;
    state.counters["patch builds/frame"] = (double)uploads / (double)state.iterations();
    state.counters["draws/pass"] = (double)draws / (double)state.iterations();
}
BENCHMARK(BM_TerrainFrameSelection)->Unit(benchmark::kMillisecond);

// A still camera: after the first frame nothing is built.
void BM_TerrainFrameSelectionStill(benchmark::State& state)
{
    EnsureTerrain();
    ResetTerrainDrawing();
    InvalidateTerrainPatches();
    const Vec3 viewer{1536.0f, 60.0f, 1536.0f};
    SelectTerrainPatches(&viewer);
    for (auto _ : state)
        SelectTerrainPatches(&viewer);
    state.counters["draws/pass"] = DrawsPerPass();
}
BENCHMARK(BM_TerrainFrameSelectionStill)->Unit(benchmark::kMillisecond);

}  // namespace
