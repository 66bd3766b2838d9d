// The world frame on the sample city at 960 x 540: the assets and the level
// loaded and generated as the program does it, drawn by RenderWorldFrame
// from a fixed camera over the city. Reports the whole frame and each pass
// (glFinish after every pass, so a pass's figure is its own GPU work plus
// its CPU set-up; the finishes themselves cost little next to a frame on
// the software renderer). Run from the build folder under Xvfb with the
// sample data set:
//   VELMORA_DATA_DIR=$PWD/data xvfb-run -a -s "-screen 0 1280x720x24" bench/bench_render_frame
// Without a GL context or the data set the benchmark reports an error.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/reset_everything.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/random.h"
#include "models/world_assets.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "world/block_map.h"
#include "world/generate_world.h"

namespace {

constexpr int FRAME_WIDTH = 960;
constexpr int FRAME_HEIGHT = 540;
constexpr int MAX_PASSES = 32;

bool glReady = false;
bool cityReady = false;
std::string setUpError;

void OpenBenchGL()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setUpError = "no video (run under xvfb-run)";
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        setUpError = "no window";
        return;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || !LoadGLFunctions()) {
        setUpError = "no GL 3.3 core context";
        return;
    }
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glReady = true;
}

// Camera at eye looking at target, up being +y; rows right, up, back.
void LookAt(Vec3 eye, Vec3 target)
{
    Vec3 back{eye.x - target.x, eye.y - target.y, eye.z - target.z};
    float n = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
    back = {back.x / n, back.y / n, back.z / n};
    Vec3 right{back.z, 0.0f, -back.x};
    n = std::sqrt(right.x * right.x + right.z * right.z);
    right = {right.x / n, 0.0f, right.z / n};
    const Vec3 up{back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
                  back.x * right.y - back.y * right.x};
    worldCameraPosition = eye;
    worldCameraBasis = Mat3{{right.x, right.y, right.z, up.x, up.y, up.z, back.x, back.y, back.z}};
    worldCameraTangent = 1.0f;
}

void BuildSampleCity()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    OpenBenchGL();
    if (!glReady)
        return;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr || chdir(data) != 0) {
        setUpError = "VELMORA_DATA_DIR must name the sample data set";
        return;
    }
    ResetEverything();
    ZDInit(0);
    renderWidth = FRAME_WIDTH;
    renderHeight = FRAME_HEIGHT;
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
    InitBlockWorldMemory();
    if (zdTextures[0].glName == 0)
        ZDCreateLibraryTextures();
    LoadWorldAssets();
    CreateFramebuffers();
    SetupShaderPrograms();
    ZDRandomSeed(12345u);
    std::snprintf(mapName, sizeof mapName, "%s", "sample");
    isRoundMap = 0;
    isHost = 1;
    if (GenerateWorld() != 0) {
        setUpError = "the sample city did not generate";
        return;
    }
    sunAngle = 0.0f;
    LookAt(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    cityReady = true;
}

// Pass names in frame order and their summed times over the run.
const char* passNames[MAX_PASSES];
double passSeconds[MAX_PASSES];
int passCount;
std::chrono::steady_clock::time_point passStart;

void MarkPass(const char* pass)
{
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    int k = 0;
    while (k < passCount && std::strcmp(passNames[k], pass) != 0)
        k++;
    if (k == passCount && passCount < MAX_PASSES)
        passNames[passCount++] = pass;
    if (k < MAX_PASSES)
        passSeconds[k] += std::chrono::duration<double>(now - passStart).count();
    passStart = now;
}

void BM_WorldFrameSampleCity(benchmark::State& state)
{
    BuildSampleCity();
    if (!cityReady) {
        state.SkipWithError(setUpError.c_str());
        return;
    }
    // The first frame settles the visibility and uploads the lists.
    RenderWorldFrame();
    glFinish();
    passCount = 0;
    for (double& s : passSeconds)
        s = 0.0;
    worldFramePassDone = MarkPass;
    for (auto _ : state) {
        passStart = std::chrono::steady_clock::now();
        RenderWorldFrame();
        glFinish();
    }
    worldFramePassDone = nullptr;
    // "cube map terrain" is the six faces' terrain; "cube map" what follows
    // it (the sky and the filtered levels).
    for (int k = 0; k < passCount; k++)
        state.counters[std::string("ms ") + passNames[k]] =
            benchmark::Counter(passSeconds[k] * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WorldFrameSampleCity)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
