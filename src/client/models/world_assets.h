// The numbering of the GPU buffer pairs that the start-up loader
// (game/startup_loader.h) creates, and the report of its steps.
#pragma once

#include <cstdint>

// Buffer pairs 0..1396 are numbered here once; pairs from 1397 on are handed
// out on demand (CreateGpuBufferPair) by the code that needs them.
constexpr int TRACK_BUFFER_PAIRS = 3;
constexpr int CHARACTER_BUFFER_PAIRS = 256;
constexpr int DYNAMIC_BUFFER_PAIRS = 16;
constexpr int POOL_BUFFER_PAIRS = 16;
constexpr int TERRAIN_INDEX_BUFFER_PAIRS = 8;
constexpr int TERRAIN_PATCH_BUFFER_PAIRS = 64;
constexpr int TERRAIN_LOD_BUFFER_PAIRS = 7;
constexpr int FIXED_BUFFER_PAIRS = 1397;

// Storage of the streamed and per-human buffers.
constexpr int64_t SCENE_STREAM_BYTES = 0x180000;
constexpr int64_t EFFECT_STREAM_BYTES = 0x60000;
constexpr int64_t DYNAMIC_BUFFER_0_BYTES = 0x200000;
constexpr int64_t DYNAMIC_BUFFER_1_BYTES = 0x100000;
constexpr int64_t HUMAN_POSE_BUFFER_BYTES = 0x30000;

extern int32_t trackBufferIndex[TRACK_BUFFER_PAIRS];
extern int32_t characterBufferIndex[CHARACTER_BUFFER_PAIRS];
extern int32_t dynamicBufferIndex[DYNAMIC_BUFFER_PAIRS];
extern int32_t poolBufferIndex[POOL_BUFFER_PAIRS];
extern int32_t terrainIndexBufferIndex[TERRAIN_INDEX_BUFFER_PAIRS];
extern int32_t terrainPatchBufferIndex[TERRAIN_PATCH_BUFFER_PAIRS];
extern int32_t terrainLodBufferIndex[TERRAIN_LOD_BUFFER_PAIRS];
extern int32_t sceneStreamBufferIndex;
extern int32_t effectStreamBufferIndex;

// Numbers the pair tables: track 0..2, pair 3 unused, then models 4..1027,
// characters, dynamic, pools, terrain index, patch and level buffers, the
// scene stream 1395 and the effect stream 1396.
void AssignBufferPairNumbers();


// When set, receives the name of each start-up step as it begins, in the
// order they run (tests record it).
using StartupStepFunction = void (*)(const char* step);
extern StartupStepFunction startupStepHook;
// Passes step to startupStepHook when one is set.
void NoteStartupStep(const char* step);
