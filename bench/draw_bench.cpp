// Drawing layer throughput: batch vertices, glyphs, and icon atlas packing.
// The GL benchmarks need a display (run under xvfb-run); the data set is
// found through VELMORA_DATA_DIR (default ./data, the build folder's).

#include "draw/atlas.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/text.h"
#include "draw/view.h"
#include "support/draw_layer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures three layers of drawing: pushing and flushing batch vertices, drawing text, and finding
// places in an atlas. The two benchmarks that draw first ask for a hidden window with a GL
// context, and the text one also for a font; both helpers remember their outcome, so the work is
// tried once per process and a failure skips the benchmark. The push-only and packing benchmarks
// need neither, and run without a display.
bool OpenBenchContext()
{
    static int state = 0;   // 0 untried, 1 ready, -1 failed
    if (state)
        return state > 0;
    // Failure is recorded before the first attempt, so any early return below leaves it in place
    // and later calls do not try again.
    state = -1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 576, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // The order matters: creating the context also makes it current, which loading the GL
    // functions and asking for the version depend on.
    if (!window || !SDL_GL_CreateContext(window) || !LoadGLFunctions() || !GLVersionAtLeast33())
        return false;
    StartTestDrawLayer();
    state = 1;
    return true;
}

// Loads the font into slot 2 from the data folder. The working directory belongs to the whole
// process, so it is saved first and put back whether or not the font loaded.
bool LoadBenchFont()
{
    static int state = 0;
    if (state)
        return state > 0;
    state = -1;
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    char cwd[4096];
    // An empty VELMORA_DATA_DIR counts as unset and falls back to "data".
    if (!getcwd(cwd, sizeof(cwd)) || chdir(dir && *dir ? dir : "data") != 0)
        return false;
    const int ok = LoadBitmapFont(2, "rockwell", 0);
    if (chdir(cwd) != 0)
        return false;
    state = ok ? 1 : -1;
    return ok;
}

void BM_BatchVertices(benchmark::State& state)
{
    if (!OpenBenchContext()) {
        state.SkipWithError("no GL 3.3 context (run under xvfb-run)");
        return;
    }
    const int quads = (int)state.range(0);
    ZDBegin2D();
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    for (auto _ : state) {
        // The batch is opened by hand in each iteration, starting from zero vertices.
        batchState.mode = BATCH_QUADS;
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
        SetBatchColor(1, 0.5f, 0.25f, 1);
        for (int q = 0; q < quads; q++) {
            // Quads of 8 x 8 stand on a grid of step 10, 100 to a row and 50 rows, then start
            // over: quad 250 lands at (500, 20) and quad 5000 at (0, 0) again.
            const float x = (float)(q % 100) * 10, y = (float)(q / 100 % 50) * 10;
            ZDVertex2f(x, y);
            ZDVertex2f(x + 8, y);
            ZDVertex2f(x + 8, y + 8);
            ZDVertex2f(x, y + 8);
        }
        ZDFlushBatch();
        // Waits until the GL has finished, so the drawing falls inside the iteration; that wait
        // need not use processor time, hence UseRealTime below.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * quads * 4);
}
BENCHMARK(BM_BatchVertices)->Arg(1000)->Arg(16384)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Pushing alone, without the GL draw: the cost of the batch itself.
void BM_BatchPushOnly(benchmark::State& state)
{
    for (auto _ : state) {
        batchState.mode = BATCH_TRIANGLES;
        // Starting again from zero keeps the vertices of one iteration from piling onto the last,
        // as nothing in this loop flushes them.
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
        for (int i = 0; i < 60000; i++)
            ZDVertex3f((float)i, 1.0f, 2.0f);
        benchmark::DoNotOptimize(batchState.vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * 60000);
}
BENCHMARK(BM_BatchPushOnly)->Unit(benchmark::kMicrosecond);

void BM_GlyphsDrawn(benchmark::State& state)
{
    if (!OpenBenchContext() || !LoadBenchFont()) {
        state.SkipWithError("no GL context or no generated font (VELMORA_DATA_DIR)");
        return;
    }
    // The slot that LoadBenchFont filled.
    currentFont = 2;
    ZDBegin2D();
    const std::string line(100, 'x');
    for (auto _ : state) {
        for (int row = 0; row < 20; row++)
            vl_ZDDrawText(line.c_str(), 0, (float)row * 24, 20, TEXT_RAW, 1, 1, 1, 1);
        glFinish();
    }
    // Counts characters: 20 rows of 100, so 2000 per iteration.
    state.SetItemsProcessed(state.iterations() * 20 * 100);
}
BENCHMARK(BM_GlyphsDrawn)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Skyline placement of a set of pictures into a 2048 x 2048 atlas (the
// search alone; decoding and upload are not part of it).
void PackIcons(benchmark::State& state, const std::vector<int>& sizes)
{
    std::vector<AtlasEntry> entries(sizes.size());
    for (auto _ : state) {
        int count = 0;
        for (int size : sizes) {
            int x = 0, y = 0;
            // Asks for 2 pixels more each way than the picture, so a 64 icon reserves 66 x 66
            // while its entry keeps 64. Only the first count entries are passed, so each iteration
            // begins with an empty atlas.
            if (!ZDFindAtlasPlace(entries.data(), count, 2048, 2048, size + 2, size + 2, &x, &y))
                break;
            ZDMakeAtlasEntry(&entries[count], x, y, size, size, 2048, 2048);
            count++;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)sizes.size());
}

void BM_AtlasPackHudIcons(benchmark::State& state)
{
    // The HUD set: 24 item icons of 64 x 64 and 3 voice icons of 32 x 32.
    std::vector<int> sizes(24, 64);
    sizes.insert(sizes.end(), 3, 32);
    PackIcons(state, sizes);
}
BENCHMARK(BM_AtlasPackHudIcons)->Unit(benchmark::kMicrosecond);

void BM_AtlasPack200Icons(benchmark::State& state)
{
    PackIcons(state, std::vector<int>(200, 64));
}
BENCHMARK(BM_AtlasPack200Icons)->Unit(benchmark::kMillisecond);

}  // namespace
