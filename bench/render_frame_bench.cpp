// The world frame on the sample city at 960 x 540: the assets and the level
// loaded and generated as the program does it, drawn by RenderWorldFrame
// from a fixed camera over the city. Reports the whole frame and each pass
// (glFinish after every pass, so a pass's figure is its own GPU work plus
// its CPU set-up; the finishes themselves cost little next to a frame on
// the software renderer). Run from the build folder under Xvfb with the
// sample data set:
//   VELMORA_DATA_DIR=$PWD/data xvfb-run -a -s "-screen 0 1280x720x24" bench/bench_render_frame
// VELMORA_BENCH_FRAME_SIZE=WxH (for example 320x180 or 1280x720) draws the
// frame at another size. Without a GL context or the data set the benchmark
// reports an error.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/gl.h"
#include "foundation/frame_heap.h"
#include "render/shadow_volumes.h"
#include "render/terrain_draw.h"
#include "render/world_frame.h"
#include "support/sample_city.h"

#include "run_length.h"

namespace {

constexpr int DEFAULT_FRAME_WIDTH = 960;
constexpr int DEFAULT_FRAME_HEIGHT = 540;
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
    // The program's entry sets the heap's thresholds; the frames here must
    // see the same heap.
    KeepFrameHeap();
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

void BuildSampleCity()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    OpenBenchGL();
    if (!glReady)
        return;
    int width = DEFAULT_FRAME_WIDTH, height = DEFAULT_FRAME_HEIGHT;
    const char* size = std::getenv("VELMORA_BENCH_FRAME_SIZE");
    if (size != nullptr && (std::sscanf(size, "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
                            width > 4096 || height > 4096)) {
        setUpError = "VELMORA_BENCH_FRAME_SIZE must read WxH, for example 320x180";
        return;
    }
    setUpError = LoadSampleCity(width, height);
    if (!setUpError.empty())
        return;
    LookAtSampleCity(Vec3{2560.0f, 90.0f, 1060.0f}, Vec3{2300.0f, 40.0f, 900.0f});
    cityReady = true;
}

// Pass names in frame order and their summed times over the run: wall time,
// and the CPU time of the whole process (the software renderer's drawing
// threads included), which a machine busy with other work inflates far
// less than the wall time.
const char* passNames[MAX_PASSES];
double passSeconds[MAX_PASSES];
double passCpuSeconds[MAX_PASSES];
int passCount;
std::chrono::steady_clock::time_point passStart;
double passCpuStart;

double ProcessCpuSeconds()
{
    timespec t = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void MarkPass(const char* pass)
{
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    int k = 0;
    while (k < passCount && std::strcmp(passNames[k], pass) != 0)
        k++;
    if (k == passCount && passCount < MAX_PASSES)
        passNames[passCount++] = pass;
    if (k < MAX_PASSES) {
        passSeconds[k] += std::chrono::duration<double>(now - passStart).count();
        passCpuSeconds[k] += cpu - passCpuStart;
    }
    passStart = now;
    passCpuStart = cpu;
}

// Draws the benchmark's frames, each after step() (which moves the camera
// or nothing), with each pass's wall and CPU time in the counters; returns
// the CPU seconds of the frames. "cube map terrain" is the six faces'
// terrain; "cube map" what follows it (the sky and the filtered levels).
template <typename Step>
double TimeFramesByPass(benchmark::State& state, Step step)
{
    passCount = 0;
    for (double& s : passSeconds)
        s = 0.0;
    for (double& s : passCpuSeconds)
        s = 0.0;
    double frameCpu = 0.0;
    worldFramePassDone = MarkPass;
    for (auto _ : state) {
        step();
        passStart = std::chrono::steady_clock::now();
        passCpuStart = ProcessCpuSeconds();
        const double start = passCpuStart;
        RenderWorldFrame();
        glFinish();
        frameCpu += ProcessCpuSeconds() - start;
    }
    worldFramePassDone = nullptr;
    for (int k = 0; k < passCount; k++) {
        state.counters[std::string("ms ") + passNames[k]] =
            benchmark::Counter(passSeconds[k] * 1000.0, benchmark::Counter::kAvgIterations);
        state.counters[std::string("cpu ms ") + passNames[k]] =
            benchmark::Counter(passCpuSeconds[k] * 1000.0, benchmark::Counter::kAvgIterations);
    }
    return frameCpu;
}

// state.range(0) 0 draws the frame as the program does; 1 with the view
// tests of the shadow volumes and the terrain switched off, for comparison.
void BM_WorldFrameSampleCity(benchmark::State& state)
{
    BuildSampleCity();
    const int culled = state.range(0) == 0;
    shadowVolumeCulling = culled;
    terrainViewCulling = culled;
    if (!cityReady) {
        state.SkipWithError(setUpError.c_str());
        return;
    }
    // The first frame settles the visibility and uploads the lists; the
    // second the light the environment map is lit with (the previous
    // frame's); the third, the second with the same inputs, keeps the depth
    // pre-pass's static layer. The timed frames are those of a camera that
    // has stood still for a while.
    RenderWorldFrame();
    RenderWorldFrame();
    RenderWorldFrame();
    glFinish();
    const double frameCpu = TimeFramesByPass(state, [] {});
    shadowVolumeCulling = 1;
    terrainViewCulling = 1;
    state.counters["cpu ms frame"] = benchmark::Counter(frameCpu * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WorldFrameSampleCity)->Unit(benchmark::kMillisecond)->Iterations(BenchCount(3, 1))->ArgName("unculled")->Arg(0)->Arg(1);

// The frame of a walking player: the camera steps a quarter unit along x
// each frame, so nothing kept from the frame before holds (the environment
// map is drawn again every frame); per pass as the still frame.
void BM_WorldFrameSampleCityMovingCamera(benchmark::State& state)
{
    BuildSampleCity();
    if (!cityReady) {
        state.SkipWithError(setUpError.c_str());
        return;
    }
    const Vec3 start = worldCameraPosition;
    RenderWorldFrame();
    glFinish();
    const double frameCpu = TimeFramesByPass(state, [] { worldCameraPosition.x += 0.25f; });
    worldCameraPosition = start;
    state.counters["cpu ms frame"] = benchmark::Counter(frameCpu * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WorldFrameSampleCityMovingCamera)->Unit(benchmark::kMillisecond)->Iterations(BenchCount(3, 1));

}  // namespace
