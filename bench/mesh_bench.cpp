// Meshing benchmarks: cell-layer Bricks meshed per second (dense, street and
// checkerboard fixtures), quarters meshed per second and per 15 ms frame
// budget, and geometry pool upload and compaction throughput. Run under
// Xvfb (xvfb-run -a build/bench/bench_mesh) so that the uploads go to real
// GL pools; without a GL context the pools stay unusable and only the CPU
// side is measured.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/app_main.h"
#include "draw/gl.h"
#include "foundation/clock.h"
#include "gpu/geometry_pool.h"
#include "world/block_map.h"
#include "world/block_staging.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"
#include "world/brick_mesher.h"
#include "world/cell_edit.h"
#include "world/mesh_tables.h"
#include "world/quarter_mesher.h"
#include "world/world_reset.h"

namespace {

bool glReady = false;

// A hidden window with a GL 3.3 core context, once per process.
void OpenBenchGL()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || !LoadGLFunctions())
        return;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glReady = true;
}

// A fresh block world with map 0 of 2 x 1 x 2 chunks and the pools.
void FreshWorld()
{
    OpenBenchGL();
    ResetBlockWorld();
    InitBlockWorldMemory();
    ResetMeshTables();
    ResetQuarterMesher();
    if (glReady) {
        if (!geometryPools)
            CreateGeometryPools();
        else
            CreateGeometryPools();  // empties every pool
    }
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 2, 1, 2, 4.0f);
}

void SetCube(int32_t x, int32_t y, int32_t z)
{
    const int16_t faces[CELL_FACE_VALUES] = {1, 1, 2, 2, 1, 3, 0, 0};
    SetCell(0, x, y, z, CELL_KIND_CUBE | CUBE_FACES_VISIBLE, faces);
}

// Fixtures of the Brick at the map's origin.
enum BrickFixture { FIXTURE_DENSE = 0, FIXTURE_STREET = 1, FIXTURE_CHECKERBOARD = 2 };

int32_t BuildBrickFixture(int kind)
{
    FreshWorld();
    for (int y = 0; y < 8; ++y)
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x) {
                if (kind == FIXTURE_DENSE)
                    SetCube(x, y, z);
                else if (kind == FIXTURE_STREET && y == 0)
                    SetCube(x, y, z);
                else if (kind == FIXTURE_CHECKERBOARD && ((x + y + z) & 1) == 0)
                    SetCube(x, y, z);
            }
    return GetBrickIndex(0, 0, 0, 0);
}

void BM_MeshBrick(benchmark::State& state)
{
    const int32_t b = BuildBrickFixture((int)state.range(0));
    for (auto _ : state)
        MeshBrick(b);
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = bricks[b].triangleCount;
    state.counters["gl"] = glReady ? 1 : 0;
    ResetBlockWorld();
}
BENCHMARK(BM_MeshBrick)->ArgName("dense0_street1_checker2")->Arg(FIXTURE_DENSE)->Arg(FIXTURE_STREET)->Arg(FIXTURE_CHECKERBOARD)
    ->Unit(benchmark::kMicrosecond);

// A block type of a unit cube plus four breakable panel parts (the shape of
// a small prop).
void BuildPropType(int32_t t)
{
    ResetStaging();
    const Vec3 zero{0, 0, 0};
    for (int f = 0; f < 6; ++f) {
        int c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = StageVertex(&CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]], &CUBE_FACE_NORMALS[f], &zero, 0, 0);
        StagePolygon(c[0], c[1], c[2], c[3], f & 3, 0);
    }
    for (int k = 0; k < 4; ++k) {
        const float y = 0.2f * (float)(k + 1);
        const Vec3 part[4] = {{0, y, 0}, {0, y, 1}, {1, y, 1}, {1, y, 0}};
        StagePart(part);
    }
    SetBlockTypeSize(t, 1, 1, 1);
    FinishBlockType(t);
}

// Quarter 0 of the origin Brick holds `props` props (at most 128) and a
// fixture.
int32_t BuildQuarterFixture(int props)
{
    FreshWorld();
    BuildPropType(70);
    const int16_t params[PROP_PARAMS] = {5, 6, 7, 8, 0, 0, 0, 0};
    int n = 0;
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                if (n < props && ((x + z) & 1) == 0) {
                    SetPropBlock(0, x, y, z, CELL_KIND_BLOCK | 70, params);
                    ++n;
                }
    StoreCell(0, 7, 7, 7, CELL_KIND_CUBE | CUBE_FACES_VISIBLE);
    SetFixtureCell(0, 1, 0, 0, 0x401);
    return GetBrickIndex(0, 0, 0, 0);
}

void BM_MeshBrickQuarter(benchmark::State& state)
{
    const int32_t b = BuildQuarterFixture((int)state.range(0));
    for (auto _ : state) {
        ReleaseBrickMesh(b, 0);
        quartersMeshedThisFrame = 0;
        MeshBrickQuarter(b, 0);
    }
    state.SetItemsProcessed(state.iterations());
    const int32_t s = bricks[b].meshSlots[0];
    state.counters["triangles"] = s >= 0 ? brickMeshes[s].triangleCount : 0;
    ResetBlockWorld();
}
BENCHMARK(BM_MeshBrickQuarter)->ArgName("props")->Arg(0)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// Quarters built in one frame under the 15 ms budget, with the real clock:
// 16 Bricks x 4 quarters of 32 props each, all unmeshed at the frame start.
void BM_QuartersPerFrame(benchmark::State& state)
{
    FreshWorld();
    vl_ResetClock();
    BuildPropType(70);
    const int16_t params[PROP_PARAMS] = {5, 6, 7, 8, 0, 0, 0, 0};
    std::vector<int32_t> brickList;
    for (int bz = 0; bz < 4; ++bz)
        for (int bx = 0; bx < 4; ++bx) {
            for (int y = 0; y < 8; ++y)
                for (int z = 0; z < 8; ++z)
                    for (int x = 0; x < 8; x += 2)
                        SetPropBlock(0, bx * 8 + x + (z & 1), y, bz * 8 + z, CELL_KIND_BLOCK | 70, params);
            brickList.push_back(GetBrickIndex(0, bx * 8, 0, bz * 8));
        }
    int64_t built = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t b : brickList)
            for (int q = 0; q < 4; ++q)
                ReleaseBrickMesh(b, q);
        state.ResumeTiming();
        BeginQuarterMeshFrame();
        for (int32_t b : brickList)
            for (int q = 0; q < 4; ++q)
                MeshBrickQuarter(b, q);
        built += quartersMeshedThisFrame;
        ++frames;
    }
    state.counters["quarters_per_frame"] = frames ? (double)built / (double)frames : 0;
    ResetBlockWorld();
}
BENCHMARK(BM_QuartersPerFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Upload then release of blocks of the given size, spread over 64 slots.
void BM_PoolUploadRelease(benchmark::State& state)
{
    FreshWorld();
    if (!glReady) {
        state.SkipWithError("no GL context");
        return;
    }
    const int32_t bytes = (int32_t)state.range(0);
    std::vector<uint8_t> data((size_t)bytes, 0x5A);
    int32_t slot = 0;
    for (auto _ : state) {
        UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, slot, data.data(), bytes);
        slot = (slot + 1) & 63;
        ReleaseGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, slot);
    }
    glFinish();
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
    ResetBlockWorld();
}
BENCHMARK(BM_PoolUploadRelease)->Arg(4096)->Arg(65536);

// Compaction: a chunk of 100 blocks of 4 KB; freeing its first block moves
// the other 99 down (one copy pair for the tail, or one per block with the
// block-wise switch).
void BM_PoolCompaction(benchmark::State& state)
{
    FreshWorld();
    if (!glReady) {
        state.SkipWithError("no GL context");
        return;
    }
    test2Option = (int)state.range(0);
    std::vector<uint8_t> data(4096, 0x33);
    for (int32_t s = 0; s < 100; ++s)
        UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, s, data.data(), 4096);
    int32_t next = 100;
    const int64_t bytesBefore = geometryPoolStats.bytesCopied;
    for (auto _ : state) {
        const int32_t first = geometryPools[GEOMETRY_POOL_QUARTER_INDICES].chunks[0].blocks[0].slot;
        ReleaseGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, first);
        UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, next, data.data(), 4096);
        next = next + 1 < GEOMETRY_POOL_SLOTS ? next + 1 : 100;
    }
    glFinish();
    state.SetBytesProcessed(geometryPoolStats.bytesCopied - bytesBefore);
    state.counters["copy_pairs"] = (double)geometryPoolStats.copyPairs;
    test2Option = 0;
    ResetBlockWorld();
}
BENCHMARK(BM_PoolCompaction)->ArgName("blockwise")->Arg(0)->Arg(1);

}  // namespace
