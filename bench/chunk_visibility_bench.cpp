// Chunk visibility: BuildVisibleChunkList over a city of 4096 Bricks in use
// (the whole Brick table), each with three cell-mesh groups, all quarters
// built, from a camera inside the city (the steady state of a frame: marks,
// near list, draw lists and the sort, no meshing). Run under Xvfb
// (xvfb-run -a build/bench/bench_chunk_visibility) so that the cell slots
// sit in real GL pools and the draw lists fill; without a GL context the
// slots stay empty and the draw lists are left out of the figure.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "app/app_main.h"
#include "draw/gl.h"
#include "gpu/geometry_pool.h"
#include "render/chunk_visibility.h"
#include "render/world_frame.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/mesh_tables.h"
#include "world/world_reset.h"

namespace {

bool glReady = false;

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

// Bricks per axis: 32 x 8 x 16 = 4096, in map 0 of 4 x 1 x 2 chunks.
constexpr int32_t CITY_X = 32, CITY_Y = 8, CITY_Z = 16;
// Chunks per pool: 4096 slots at 128 blocks a chunk need 32 of them.
constexpr int32_t BENCH_POOL_CHUNKS = 34;

void BuildCity()
{
    OpenBenchGL();
    ResetBlockWorld();
    InitBlockWorldMemory();
    ResetMeshTables();
    if (glReady) {
        SetGeometryPoolChunks(BENCH_POOL_CHUNKS, BENCH_POOL_CHUNKS);
        CreateGeometryPools();
    }
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 4, 1, 2, 4.0f);
    const std::vector<uint8_t> vertices(64 * 24, 0), indices(12 * 36, 0);
    for (int32_t by = 0; by < CITY_Y; ++by)
        for (int32_t bz = 0; bz < CITY_Z; ++bz)
            for (int32_t bx = 0; bx < CITY_X; ++bx) {
                const int32_t b = GetOrAllocBrickIndex(0, 8 * bx, 8 * by, 8 * bz);
                if (b < 0)
                    continue;
                Brick& br = bricks[b];
                for (int32_t q = 0; q < BRICK_QUARTERS; ++q)
                    br.meshSlots[q] = BRICK_MESH_EMPTY;
                br.groupCount = 3;
                for (int32_t g = 0; g < 3; ++g)
                    br.groups[g] = BrickMeshGroup{(uint8_t)(b % 7 + 2 * g), 12, 12 * g};
                if (glReady) {
                    UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, b, vertices.data(), (int32_t)vertices.size());
                    UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, b, indices.data(), (int32_t)indices.size());
                }
            }
    cityTextures[DEFAULT_TEXTURE_ARRAY_MATERIAL].farOnly = 1;
}

void BM_BuildVisibleChunkList4096(benchmark::State& state)
{
    BuildCity();
    // Street level in the middle of the city, looking along the long axis.
    worldCameraPosition = Vec3{512.0f, 12.0f, 480.0f};
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (auto _ : state)
        BuildVisibleChunkList();
    int32_t draws = 0;
    for (int32_t m = 0; m < CITY_MATERIALS; ++m)
        draws += cityDrawLists ? cityDrawLists->drawCount[m] : 0;
    state.counters["listed"] = visibleChunkList.count;
    state.counters["draws"] = draws;
    state.counters["gl"] = glReady ? 1 : 0;
    ResetChunkVisibility();
    ResetBlockWorld();
}
BENCHMARK(BM_BuildVisibleChunkList4096)->Unit(benchmark::kMicrosecond);

}  // namespace
