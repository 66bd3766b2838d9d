// Model finishing and track queries: FinishModel on the largest procedural
// model (the burger) and on grids of rising size (the neighbour search is
// quadratic), and CollectTrackTriangles over a synthetic course.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "models/item_models.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/track_queries.h"
#include "world/track_store.h"

namespace {

void BM_BurgerModel(benchmark::State& state)
{
    ResetModelTables();
    for (auto _ : state)
        BuildBurgerModel(itemModels[30]);
    state.counters["triangles"] = modelSlots[itemModels[30]].triangleCount;
    ResetModelTables();
}
BENCHMARK(BM_BurgerModel)->Unit(benchmark::kMicrosecond);

// A closed grid of n x n quads (2 n^2 triangles), every inner edge shared.
void FillGrid(int n)
{
    ClearModelBuilder();
    for (int z = 0; z <= n; z++)
        for (int x = 0; x <= n; x++)
            modelBuilder.positions[modelBuilder.vertexCount++] = {(float)x, 0.0f, (float)z};
    for (int z = 0; z < n; z++)
        for (int x = 0; x < n; x++) {
            const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            const int quad[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : quad) {
                const int i = modelBuilder.triangleCount++;
                for (int m = 0; m < 3; m++)
                    modelBuilder.triangles[i][m] = t[m];
                modelBuilder.shading[i] = SHADING_FLAT;
            }
        }
}

void BM_FinishModelGrid(benchmark::State& state)
{
    ResetModelTables();
    const int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(n);
        state.ResumeTiming();
        FinishModel(1, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2LL * n * n);
    ResetModelTables();
}
BENCHMARK(BM_FinishModelGrid)->Arg(16)->Arg(32)->Arg(55)->Unit(benchmark::kMillisecond);

// 300 pieces of 48 triangles along a loop, queried with human-bone and
// vehicle sized boxes.
void BuildCourse()
{
    ResetTrackPieces();
    EnsureTrackPieces();
    for (int n = 0; n < 300; n++) {
        TrackPiece& p = trackPieces[n];
        const float x0 = 100.0f + 10.0f * (float)(n % 100), z0 = 100.0f + 300.0f * (float)(n / 100);
        p.vertexCount = 0;
        p.triangleCount = 0;
        for (int g = 0; g < 3; g++) {
            p.groupStart[g] = p.triangleCount;
            for (int s = 0; s < 8; s++) {
                const int v = p.vertexCount;
                const float x = x0 + 1.25f * (float)s;
                p.positions[v] = {x, (float)g, z0};
                p.positions[v + 1] = {x + 1.25f, (float)g, z0};
                p.positions[v + 2] = {x + 1.25f, (float)g, z0 + 12.0f};
                p.positions[v + 3] = {x, (float)g, z0 + 12.0f};
                p.vertexCount += 4;
                const int tris[2][3] = {{v, v + 1, v + 2}, {v, v + 2, v + 3}};
                for (const auto& t : tris) {
                    for (int m = 0; m < 3; m++)
                        p.triangles[p.triangleCount][m] = t[m];
                    p.triangleCount++;
                }
            }
            p.groupEnd[g] = p.triangleCount;
        }
        p.groupStart[3] = p.groupEnd[3] = p.triangleCount;
        FinishTrackPiece(n);
        trackPieceCount++;
    }
}

void BM_CollectTrackTriangles(benchmark::State& state)
{
    BuildCourse();
    const float size = (float)state.range(0) / 10.0f;
    static TrackTriangleList list;
    std::srand(1);
    int64_t gathered = 0;
    for (auto _ : state) {
        const float x = 100.0f + (float)(std::rand() % 1000), z = 100.0f + (float)(std::rand() % 900);
        const Vec3 lo = {x, -1.0f, z}, hi = {x + size, 3.0f, z + size};
        list.count = 0;
        CollectTrackTriangles(&list, &lo, &hi, 4);
        gathered += list.count;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles/query"] = benchmark::Counter((double)gathered / (double)state.iterations());
    ResetTrackPieces();
}
BENCHMARK(BM_CollectTrackTriangles)->Arg(5)->Arg(50);

}  // namespace

// [SECTION] The start-up load, step by step

#include <SDL.h>
#include <unistd.h>

#include <map>
#include <string>

#include "draw/atlas.h"
#include "draw/gl.h"
#include "gpu/geometry_pool.h"
#include "models/models_reset.h"
#include "models/world_assets.h"
#include "game/startup_loader.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "world/block_type_setup.h"

namespace {

bool OpenStartupWindow()
{
    static int state = 0;  // 0 not tried, 1 open, -1 failed
    if (state != 0)
        return state == 1;
    state = -1;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr || chdir(data) != 0)
        return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("Velmora bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr || SDL_GL_CreateContext(window) == nullptr || !LoadGLFunctions())
        return false;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    state = 1;
    return true;
}

std::map<std::string, double> stepMilliseconds;
std::string currentStep;
uint64_t stepStart;

void TimeStep(const char* step)
{
    const uint64_t now = SDL_GetPerformanceCounter();
    if (!currentStep.empty())
        stepMilliseconds[currentStep] += 1000.0 * (double)(now - stepStart) / (double)SDL_GetPerformanceFrequency();
    currentStep = step ? step : "";
    stepStart = now;
}

void ResetStartupTables()
{
    ResetModelsState();
    ResetGeometryPools();
    ResetBlockTypeSetup();
    ZDResetAtlases();
    ResetTerrainDrawing();
    ResetTerrainProgram();
}

// The whole start-up load with the sample data, each step's share reported
// as a counter (milliseconds per load). Run under xvfb-run with
// VELMORA_DATA_DIR set to the sample data.
void BM_LoadWorldAssetsSteps(benchmark::State& state)
{
    if (!OpenStartupWindow()) {
        state.SkipWithError("no GL 3.3 context (run under xvfb-run with VELMORA_DATA_DIR)");
        return;
    }
    stepMilliseconds.clear();
    startupStepHook = TimeStep;
    for (auto _ : state) {
        state.PauseTiming();
        ResetStartupTables();
        glFinish();
        state.ResumeTiming();
        currentStep.clear();
        LoadWorldAssets();
        glFinish();
        TimeStep(nullptr);
    }
    startupStepHook = nullptr;
    for (const auto& [step, ms] : stepMilliseconds)
        state.counters[step] = ms / (double)state.iterations();
    ResetStartupTables();
}
BENCHMARK(BM_LoadWorldAssetsSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// What one buffer's storage costs the GL (llvmpipe clears it as it
// allocates): about 370 MB of them in all (the geometry pools 256 MB, the
// posed humans 48 MB, the terrain levels, the streams), of which the start-up
// asks only for the posed humans and the streams; the pools and the terrain
// levels get theirs in the first level generation.
void BM_ArrayBufferStorage(benchmark::State& state)
{
    if (!OpenStartupWindow()) {
        state.SkipWithError("no GL 3.3 context (run under xvfb-run with VELMORA_DATA_DIR)");
        return;
    }
    const GLsizeiptr bytes = (GLsizeiptr)state.range(0) << 20;
    for (auto _ : state) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        state.PauseTiming();
        glDeleteBuffers(1, &name);
        glFinish();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_ArrayBufferStorage)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
