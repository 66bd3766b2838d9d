// World memory, set up once at start-up and kept for the life of the
// process: the terrain tiles with their heights (64 tiles of 2049 x 2049
// floats, about 1.07 GB), the land heightmap, the land mask and the coarse
// terrain, the terrain's world corner, the texture slot numbers of the
// level's named textures and the start-up hull shapes.
//
// The big height tables are anonymous memory mapped at set-up: zero when
// first read and committed page by page only where something is written, so
// a process that never generates a level (most test binaries) costs nothing
// for them, and the terrain's never-written far edge reads as 0. A level
// writes only the terrain rows its street shaping changes (the others are
// read from the coarse terrain), so it commits a few megabytes of the tile
// heights, not the gigabyte: fresh pages are slow and unsteady to come by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math.h"

constexpr int TERRAIN_TILES_PER_SIDE = 8;
constexpr int TERRAIN_TILE_COUNT = TERRAIN_TILES_PER_SIDE * TERRAIN_TILES_PER_SIDE;
constexpr int TERRAIN_TILE_SAMPLES = 2048;                     // samples per tile side (without the shared edge)
constexpr int TERRAIN_TILE_STRIDE = TERRAIN_TILE_SAMPLES + 1;  // floats per tile row, shared edge included
constexpr int TERRAIN_SAMPLES = TERRAIN_TILES_PER_SIDE * TERRAIN_TILE_SAMPLES;  // 16384 per terrain side
constexpr int TERRAIN_PATCHES_PER_SIDE = 16;
constexpr int TERRAIN_PATCHES_PER_TILE = TERRAIN_PATCHES_PER_SIDE * TERRAIN_PATCHES_PER_SIDE;
constexpr int TERRAIN_PATCH_SAMPLES = 128;
constexpr int TERRAIN_LEVEL_COUNT = 7;
constexpr float TERRAIN_ORIGIN_XZ = -4096.0f;

// One 128 x 128-sample patch of a tile and the pool slot of its mesh at
// each detail level (-1 none).
struct TerrainPatch
{
    int32_t column;  // p mod 16, along x
    int32_t row;     // p div 16, along z
    int32_t slots[TERRAIN_LEVEL_COUNT];
};

// One of the 8 x 8 terrain tiles; tile index row * 8 + column.
struct TerrainTile
{
    float originX;  // 2048 * column - 4096
    float originY;  // 0
    float originZ;  // 2048 * row - 4096
    int32_t column;
    int32_t row;
    float* heights;  // 2049 x 2049, entry localRow * 2049 + localColumn
    TerrainPatch patches[TERRAIN_PATCHES_PER_TILE];
};

constexpr int CITY_TEXTURE_SLOT_COUNT = 256;
constexpr int CITY_TEXTURE_SLOT_KINDS = 4;  // colour, material and two the level generation leaves alone
constexpr int CITY_TEXTURE_COLOUR = 0;
constexpr int CITY_TEXTURE_MATERIAL = 1;
constexpr int SIGN_TEXTURE_COUNT = 17;

extern TerrainTile terrainTiles[TERRAIN_TILE_COUNT];
extern Vec3 terrainOrigin;  // (-4096, 0, -4096) once set up

// Texture slot numbers (indices of the drawing layer's texture table, which
// the game's texture slots share) of the level's named textures.
extern int32_t cityTextureSlots[CITY_TEXTURE_SLOT_COUNT][CITY_TEXTURE_SLOT_KINDS];
extern int32_t cityMapTexture;
extern int32_t landMaskTexture;
extern int32_t signTextures[SIGN_TEXTURE_COUNT];
extern int32_t terrainNormalTexture;
extern int32_t terrainDetailTexture;
extern int32_t terrainColorTexture;
extern int32_t terrainReflectionTexture;
extern int32_t shadowMaskTexture;

// Allocates the item grid's brick pool, the tile heights, the land mask, the
// land heightmap and the coarse terrain (once per process; later calls only
// return 1), fills the tile records and the terrain origin, assigns the
// texture slot numbers and builds the start-up hull shapes. Needs no GL
// context. When an allocation fails it shows an "Error" message box with that
// allocation's text ("Colgrid malloc failed", "Land malloc failed" or
// "Landmask malloc failed"), sets windowClosed and returns 0 at once:
// start-up then ends without numbering or loading anything.
int InitWorldMemory();

// Tests make one allocation of InitWorldMemory fail (reset by
// ResetWorldMemory).
enum WorldMemoryRefusal
{
    WORLD_MEMORY_GRANTED,
    WORLD_MEMORY_REFUSE_COLGRID,
    WORLD_MEMORY_REFUSE_LAND,
    WORLD_MEMORY_REFUSE_LANDMASK,
    WORLD_MEMORY_REFUSE_REPLAY,
};
extern int worldMemoryRefusal;

constexpr int32_t REPLAY_BUFFER_BYTES = 0x400000;
// A recording, or a replay file being loaded, that needs more grows the
// buffer a step at a time up to the most it may take: what the file's
// 32-bit size field holds, less room for one more frame. A Round of the
// longest time the rule files allow (60 minutes, with its warm-up and end)
// with 128 walking players takes about 1.9 GiB of it.
constexpr int32_t REPLAY_BUFFER_STEP_BYTES = 0x1000000;
constexpr int32_t REPLAY_BUFFER_MAX_BYTES = 0x7F000000;
// The replay recorder's and player's buffer (REPLAY_BUFFER_BYTES, zeroed, at
// first), made with the other world buffers; null before, and
// replayCapacity 0.
extern uint8_t* replayBuffer;
extern int32_t replayCapacity;

// The capacity a buffer of `capacity` bytes grows to so that it holds
// `needed` bytes: whole steps more, or `capacity` itself when it already
// holds them; 0 when that would pass REPLAY_BUFFER_MAX_BYTES.
int32_t ReplayCapacityFor(int32_t capacity, int32_t needed);
// Grows the replay buffer (its bytes kept) until it holds `needed` bytes.
// 1 when it does; 0 when that passes the most or the system has no memory
// for it, the buffer as it was.
int GrowReplayBuffer(int32_t needed);
// Gives back what the buffer grew past REPLAY_BUFFER_BYTES (its bytes past
// that are dropped): a new recording or file starts small again.
void ShrinkReplayBuffer();

// 1 once InitWorldMemory has succeeded.
int WorldMemoryReady();

// Anonymous memory of `bytes` bytes that reads as zero and is committed only
// where written; null when the system refuses it.
void* MapZeroedMemory(size_t bytes);
// Gives the pages back: the memory reads as zero again and costs nothing
// until written. The mapping stays.
void ZeroMappedMemory(void* memory, size_t bytes);
// Unmaps memory from MapZeroedMemory (null is ignored).
void UnmapZeroedMemory(void* memory, size_t bytes);

// Back to the state before InitWorldMemory, for tests: the tables are
// unmapped (so the next set-up starts from zeroed, uncommitted memory) and
// every record above cleared.
void ResetWorldMemory();
