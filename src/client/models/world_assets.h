// The start-up loading of everything that lives for the whole process: GL
// buffer pairs and their numbering, the random seed, the geometry pools,
// sphere meshes, world memory and block types, the item sets, then every
// model, the texture names and the tables of the sound stage.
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

// Loads every start-up asset (GL context current). Stops after the world
// memory set-up when that fails (its message shown, windowClosed set):
// nothing later could be numbered or kept.
void LoadWorldAssets();

// Loads everything that needs no GL context: the world memory, the model and
// texture slot numbers (icons -1), bullet kinds, block types, the item
// types' model files, the vehicle types' mesh files and the item sets (the
// part of LoadWorldAssets tests without a window can run). 0 when the world
// memory set-up failed; nothing else has then run.
int LoadWorldTables();

// When set, receives the name of each start-up step as it begins, in the
// order they run (tests record it).
using StartupStepFunction = void (*)(const char* step);
extern StartupStepFunction startupStepHook;
// Passes step to startupStepHook when one is set.
void NoteStartupStep(const char* step);
