#include "game/level_generation.h"

#include <unistd.h>

#include <cstdlib>

#include "draw/gl.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "render/level_textures.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "vehicles/nav_graph.h"
#include "world/generate_world.h"
#include "world/mesh_tables.h"
#include "world/world_memory.h"

namespace {

constexpr uint32_t LEVEL_HOLD_POLL_MS = 50;
constexpr uint32_t LEVEL_HOLD_MAX_MS = 600000;

// Test switch: a joined client's level generation waits until the file that
// LEVEL_HOLD_ENV names exists (at most LEVEL_HOLD_MAX_MS), as a generation
// on a busy machine would, so that a test can hold a joiner in his loading
// past the host's silence limit and let him go when it has seen the host's
// answer to that.
void HoldLevelForTest()
{
    const char* file = std::getenv(LEVEL_HOLD_ENV);
    if (file == nullptr || file[0] == '\0' || isHost || replayPlaying)
        return;
    vl_debug_log("Test switch %s: the level generation waits for %s", LEVEL_HOLD_ENV, file);
    const uint32_t start = vl_GetTicks();
    while (access(file, F_OK) != 0 && vl_GetTicks() - start < LEVEL_HOLD_MAX_MS)
        vl_Sleep(LEVEL_HOLD_POLL_MS);
    vl_debug_log("Test switch %s: the level generation goes on after %u ms", LEVEL_HOLD_ENV,
                 (unsigned)(vl_GetTicks() - start));
}

}  // namespace

int32_t GenerateWorld()
{
    const int32_t gpu = LevelOnGpu();
    if (StartLevelGeneration())
        BuildNavGraph();
    PlaceLevelCity();
    if (gpu)
    {
        RenderTextureArrayLayers(textureArrayMaterial, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        MeshLevel();
        for (int n = 0; n < SIGN_TEXTURE_COUNT; n++)
            RenderSignTexture(signTextures[n], n);
    }
    FinishLevelGeneration();
    return 0;
}

int32_t KeepOrGenerateLevel()
{
    if (KeepLevel())
        return 0;
    HoldLevelForTest();
    GenerateWorld();
    RecordGeneratedLevel();
    if (LevelOnGpu())
        RenderCityMapTexture();
    return 1;
}
