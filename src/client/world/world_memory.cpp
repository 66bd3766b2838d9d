// World memory: the start-up allocation of the terrain and land tables, the
// tile records, the named texture slots and the start-up hull shapes.
#include "world/world_memory.h"

#include <sys/mman.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/run_options.h"
#include "sim/item_grid.h"
#include "sim/physics_node.h"
#include "world/hull_shape.h"
#include "world/land.h"
#include "world/mesh_tables.h"
#include "world/terrain.h"
#include "world/terrain_bounds.h"

TerrainTile terrainTiles[TERRAIN_TILE_COUNT];
Vec3 terrainOrigin;

int32_t cityTextureSlots[CITY_TEXTURE_SLOT_COUNT][CITY_TEXTURE_SLOT_KINDS];
int32_t cityMapTexture;
int32_t landMaskTexture;
int32_t signTextures[SIGN_TEXTURE_COUNT];
int32_t terrainNormalTexture;
int32_t terrainDetailTexture;
int32_t terrainColorTexture;
int32_t terrainReflectionTexture;
int32_t shadowMaskTexture;

// The level's named textures take one block of the texture table, above the
// slots the front end and the item screens use and below the composited
// frame's slot (2047): four per city texture, then the single ones.
static constexpr int32_t WORLD_TEXTURE_BASE = 600;

static constexpr size_t TILE_HEIGHT_FLOATS = (size_t)TERRAIN_TILE_STRIDE * TERRAIN_TILE_STRIDE;
static constexpr size_t TERRAIN_HEIGHT_BYTES = TILE_HEIGHT_FLOATS * TERRAIN_TILE_COUNT * sizeof(float);

static float* terrainHeightMemory;
static int worldMemoryReady;

// ---------------------------------------------------------------------------
// Mapped memory
// ---------------------------------------------------------------------------

void* MapZeroedMemory(size_t bytes)
{
    // MAP_NORESERVE: the tables are far larger than what one level writes
    // into most of them; commit charge is taken page by page as written.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Large pages cut the page faults of the rows a level writes (runs of
    // neighbouring rows under the city) where the system offers them;
    // refused, the mapping works the same with small pages.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void ZeroMappedMemory(void* memory, size_t bytes)
{
    if (memory)
        madvise(memory, bytes, MADV_DONTNEED);
}

void UnmapZeroedMemory(void* memory, size_t bytes)
{
    if (memory)
        munmap(memory, bytes);
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

static void AssignWorldTextureSlots()
{
    int32_t next = WORLD_TEXTURE_BASE;
    for (int i = 0; i < CITY_TEXTURE_SLOT_COUNT; i++)
        for (int k = 0; k < CITY_TEXTURE_SLOT_KINDS; k++)
            cityTextureSlots[i][k] = next++;
    cityMapTexture = next++;
    landMaskTexture = next++;
    for (int i = 0; i < SIGN_TEXTURE_COUNT; i++)
        signTextures[i] = next++;
    terrainNormalTexture = next++;
    terrainDetailTexture = next++;
    terrainColorTexture = next++;
    terrainReflectionTexture = next++;
    shadowMaskTexture = next++;
}

static void FillTerrainTiles()
{
    // A new table: whatever bounds were kept described the old one.
    ForgetTerrainBounds();
    for (int t = 0; t < TERRAIN_TILE_COUNT; t++) {
        TerrainTile* tile = &terrainTiles[t];
        tile->column = t % TERRAIN_TILES_PER_SIDE;
        tile->row = t / TERRAIN_TILES_PER_SIDE;
        tile->originX = (float)(TERRAIN_TILE_SAMPLES * tile->column) + TERRAIN_ORIGIN_XZ;
        tile->originY = 0.0f;
        tile->originZ = (float)(TERRAIN_TILE_SAMPLES * tile->row) + TERRAIN_ORIGIN_XZ;
        tile->heights = terrainHeightMemory + TILE_HEIGHT_FLOATS * (size_t)t;
        for (int p = 0; p < TERRAIN_PATCHES_PER_TILE; p++) {
            TerrainPatch* patch = &tile->patches[p];
            patch->column = p % TERRAIN_PATCHES_PER_SIDE;
            patch->row = p / TERRAIN_PATCHES_PER_SIDE;
            // No mesh yet: a patch drawn before the first level generation
            // finds nothing rather than another patch's slot.
            for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++)
                patch->slots[level] = -1;
        }
    }
    terrainOrigin = Vec3{TERRAIN_ORIGIN_XZ, 0.0f, TERRAIN_ORIGIN_XZ};
}

int worldMemoryRefusal = WORLD_MEMORY_GRANTED;

// The start-up failure message: a message box titled "Error" (only the log
// and stderr when dialogs are switched off, as in tests and CI), and the
// main loop told to end before its first frame.
static void FailWorldMemory(const char* text)
{
    if (vl_debug_is_ready())
        vl_debug_log("Error: %s", text);
    else
        std::fprintf(stderr, "Error: %s\n", text);
    if (!DialogsDisabled())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr);
    windowClosed = 1;
}

uint8_t* replayBuffer;
int32_t replayCapacity;

int InitWorldMemory()
{
    if (worldMemoryReady)
        return 1;
    // In the order of the world buffers: the item grid's brick pool, the
    // tile heights, the land mask (with the land heightmap and coarse
    // terrain beside it), the replay buffer.
    if (worldMemoryRefusal == WORLD_MEMORY_REFUSE_COLGRID || !InitItemGridMemory()) {
        FailWorldMemory("Colgrid malloc failed");
        return 0;
    }
    if (!terrainHeightMemory && worldMemoryRefusal != WORLD_MEMORY_REFUSE_LAND)
        terrainHeightMemory = static_cast<float*>(MapZeroedMemory(TERRAIN_HEIGHT_BYTES));
    if (!terrainHeightMemory) {
        FailWorldMemory("Land malloc failed");
        return 0;
    }
    const int land = worldMemoryRefusal != WORLD_MEMORY_REFUSE_LANDMASK && AllocateLandTables();
    if (!land) {
        FailWorldMemory(landMask == nullptr || worldMemoryRefusal == WORLD_MEMORY_REFUSE_LANDMASK
                            ? "Landmask malloc failed"
                            : "Land malloc failed");
        return 0;
    }
    if (!replayBuffer && worldMemoryRefusal != WORLD_MEMORY_REFUSE_REPLAY)
        replayBuffer = static_cast<uint8_t*>(std::calloc(REPLAY_BUFFER_BYTES, 1));
    if (!replayBuffer) {
        FailWorldMemory("Replay malloc failed");
        return 0;
    }
    // Physics nodes get no gravity in this program: whatever moves them
    // applies its own forces.
    nodeGravityOff = 1;
    replayCapacity = REPLAY_BUFFER_BYTES;
    FillTerrainTiles();
    AssignWorldTextureSlots();
    ResetHullShapes();
    BuildStartupHullShapes();
    // The fixture mesher places each fixture by its shape's reference point.
    for (int k = 0; k < MAX_HULL_SHAPES && k < MAX_FIXTURE_SHAPES; k++)
        fixtureAnchorOffsets[k] = hullShapes[k].referencePoint;
    worldMemoryReady = 1;
    return 1;
}

int32_t ReplayCapacityFor(int32_t capacity, int32_t needed)
{
    if (needed <= capacity)
        return capacity;
    if (needed > REPLAY_BUFFER_MAX_BYTES)
        return 0;
    const int64_t steps = ((int64_t)needed - capacity + REPLAY_BUFFER_STEP_BYTES - 1) / REPLAY_BUFFER_STEP_BYTES;
    const int64_t grown = capacity + steps * REPLAY_BUFFER_STEP_BYTES;
    return (int32_t)(grown < REPLAY_BUFFER_MAX_BYTES ? grown : REPLAY_BUFFER_MAX_BYTES);
}

int GrowReplayBuffer(int32_t needed)
{
    if (replayBuffer == nullptr)
        return 0;
    const int32_t capacity = ReplayCapacityFor(replayCapacity, needed);
    if (capacity == 0 || worldMemoryRefusal == WORLD_MEMORY_REFUSE_REPLAY)
        return 0;
    if (capacity == replayCapacity)
        return 1;
    // A large block is moved by remapping its pages, not copied.
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(replayBuffer, (size_t)capacity));
    if (grown == nullptr)
        return 0;
    replayBuffer = grown;
    replayCapacity = capacity;
    return 1;
}

void ShrinkReplayBuffer()
{
    if (replayBuffer == nullptr || replayCapacity <= REPLAY_BUFFER_BYTES)
        return;
    uint8_t* small = static_cast<uint8_t*>(std::realloc(replayBuffer, REPLAY_BUFFER_BYTES));
    if (small != nullptr)
        replayBuffer = small;
    // A refused shrink keeps the block, of which only the start size is used.
    replayCapacity = REPLAY_BUFFER_BYTES;
}

int WorldMemoryReady()
{
    return worldMemoryReady;
}

void ResetWorldMemory()
{
    // The terrain's row marks go with the table they describe.
    ClearTerrainHeights();
    FreeLandTables();
    UnmapZeroedMemory(terrainHeightMemory, TERRAIN_HEIGHT_BYTES);
    terrainHeightMemory = nullptr;
    ZDClearTable(terrainTiles, sizeof terrainTiles);
    terrainOrigin = Vec3{0.0f, 0.0f, 0.0f};
    std::memset(cityTextureSlots, 0, sizeof(cityTextureSlots));
    cityMapTexture = 0;
    landMaskTexture = 0;
    std::memset(signTextures, 0, sizeof(signTextures));
    terrainNormalTexture = 0;
    terrainDetailTexture = 0;
    terrainColorTexture = 0;
    terrainReflectionTexture = 0;
    shadowMaskTexture = 0;
    std::free(replayBuffer);
    replayBuffer = nullptr;
    replayCapacity = 0;
    ResetHullShapes();
    worldMemoryReady = 0;
    worldMemoryRefusal = WORLD_MEMORY_GRANTED;
}
