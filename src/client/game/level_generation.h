// The level generation's sequence: the world's steps with the navigation
// graph (vehicles) and the textures the renderer draws (the texture array's
// layers, the signs, the city map) between them, in their fixed order.
#pragma once

#include <cstdint>

// Test switch: names a file that a joined client's level generation waits
// for (tests/app's slow joiner).
inline constexpr const char* LEVEL_HOLD_ENV = "VELMORA_TEST_LEVEL_HOLD";

// Builds the level of mapName. Runs on the main thread; the GPU steps run
// only when a GL context is current, so the level's tables can also be built
// headless. World memory (world/world_memory.h) must be set up. Returns 0.
int32_t GenerateWorld();

// The game reset's level step: keeps the level when mapName is the map
// generated last, the level is of the same kind (a city, or a solo game's
// building of the same name) and worldReady is set (its props' run-time
// state and item spawns are reset and the brick quarter meshes dropped for
// rebuilding), otherwise generates it, records mapName as generated and
// draws the city map texture. Returns 1 when the level was generated, 0 when
// it was kept.
int32_t KeepOrGenerateLevel();
