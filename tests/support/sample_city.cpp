/*
 * Brings up the drawing side of the program and a generated world in one call, and aims the world
 * camera in another. The loading steps build on each other: tables are reset first, and the render
 * size is set before the framebuffers are made. The first step that fails ends the load with its
 * message, and what was done before it stays done.
 */
#include "sample_city.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/reset_everything.h"
#include "game/level_generation.h"
#include "draw/batch.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/random.h"
#include "game/startup_loader.h"
#include "models/world_assets.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "world/block_map.h"
#include "sim/game_tick.h"
#include "world/generate_world.h"

std::string LoadSampleCity(int width, int height)
{
    ResetEverything();
    if (ZDInit(0) != 1)
        return "the drawing layer did not start";
    // The change of folder lasts for the whole process, so relative paths used from here on start
    // at the data set.
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr || chdir(data) != 0)
        return "VELMORA_DATA_DIR must name the sample data set";
    renderWidth = width;
    renderHeight = height;
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
    if (InitBlockWorldMemory() != 1)
        return "no block world memory";
    if (zdTextures[0].glName == 0)
        ZDCreateLibraryTextures();
    LoadWorldAssets();
    CreateFramebuffers();
    SetupShaderPrograms();
    // Seeded after the loading steps, so that random numbers drawn by them cannot change the city.
    ZDRandomSeed(12345u);
    std::snprintf(mapName, sizeof mapName, "%s", "sample");
    isRoundMap = 0;
    isHost = 1;
    if (GenerateWorld() != 0)
        return "the sample city did not generate";
    sunAngle = 0.0f;
    return "";
}

void LookAtSampleCity(Vec3 eye, Vec3 target)
{
    Vec3 back{eye.x - target.x, eye.y - target.y, eye.z - target.z};
    float n = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
    back = {back.x / n, back.y / n, back.z / n};
    // This is +y crossed with back, so eye and target must differ in x or z, or its length is
    // zero. With eye (0, 0, 10) and target at the origin, back is (0, 0, 1), right (1, 0, 0) and
    // up (0, 1, 0).
    Vec3 right{back.z, 0.0f, -back.x};
    n = std::sqrt(right.x * right.x + right.z * right.z);
    right = {right.x / n, 0.0f, right.z / n};
    const Vec3 up{back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
                  back.x * right.y - back.y * right.x};
    worldCameraPosition = eye;
    worldCameraBasis = Mat3{{right.x, right.y, right.z, up.x, up.y, up.z, back.x, back.y, back.z}};
    worldCameraTangent = 1.0f;
}
