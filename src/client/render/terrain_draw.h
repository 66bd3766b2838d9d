// Terrain drawing with seven levels of detail. Each tile is cut into 16 x 16
// patches of 128 x 128 samples. Near the viewer a patch is drawn from its
// own mesh at one of seven levels (level k samples every 2^k units); a tile
// whose centre is 4096 units or more away is drawn from its one coarse tile
// mesh. Patch meshes are built on demand, uploaded into a fixed pool of GPU
// slots per level, kept while used and recycled after four unused frames;
// each level has one shared index list, so a patch draw is that list with
// the slot's base vertex. Every mesh hangs a 16-unit skirt below its border
// that hides the cracks between patches of different levels.
//
// Per frame: SelectTerrainPatches (viewer), then DrawTerrain in the
// shadow-mask depth pass (TERRAIN_PASS_LIGHT, or 1 where that pass cannot
// light it), then DrawTerrain (0) in the colour pass unless the pre-pass
// lit the terrain. Main
// thread, GL context current.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/terrain_staging.h"
#include "world/world_memory.h"

constexpr int TERRAIN_POOL_MAX_SLOTS = 8192;
constexpr int TERRAIN_SLOT_LIFE = 4;  // frames a slot stays live after its last use
constexpr int TERRAIN_INDEX_BUFFER_IDS = 8;
constexpr int TERRAIN_COARSE_LEVEL = 3;  // the coarse tile meshes share this level's index list
// Tiles whose centre is at least this far (squared) from the viewer are far.
constexpr float TERRAIN_NEAR_TILE_DISTANCE2 = 16777216.0f;
constexpr int TERRAIN_MAX_TRIANGLES = 33800;

struct TerrainLodSlot
{
    int32_t tile;   // owning tile, -1 free
    int32_t patch;  // owning patch
    int32_t life;   // frames left before reuse; live while >= 1
    float low;      // lowest and highest height of the slot's mesh (skirt included),
    float high;     // for the view test
};

struct TerrainLodPool
{
    int32_t floatsPerVertex;    // 6 once a mesh of the level was built
    int32_t trianglesPerMesh;   // set by BuildTerrainLodIndices
    int32_t slotCount;          // a power of two
    int32_t verticesPerSlot;    // base-vertex step between slots
    int32_t bytesPerSlot;
    int32_t cursor;             // last slot handed out
    TerrainLodSlot slots[TERRAIN_POOL_MAX_SLOTS];
};

// One level of the level table.
struct TerrainLevelSpec
{
    int32_t step;          // samples between vertices
    int32_t rowVertices;   // 128 / step + 3
    int32_t slotCount;
    float limit2;          // chosen when the squared distance lies below (level 6: all farther)
};

extern const TerrainLevelSpec terrainLevels[TERRAIN_LEVEL_COUNT];

// Per tile: near flag (1 drawn patch by patch), then each patch's level.
struct TerrainTileSelection
{
    int32_t nearFlag;
    int32_t levels[TERRAIN_PATCHES_PER_TILE];
};

struct TerrainIndexStaging
{
    int32_t triangleCount;
    uint32_t indices[TERRAIN_MAX_TRIANGLES * 3];
};

extern TerrainLodPool terrainLodPools[TERRAIN_LEVEL_COUNT];
extern TerrainTileSelection terrainSelection[TERRAIN_TILE_COUNT];
extern int32_t terrainLevelCounts[TERRAIN_LEVEL_COUNT];
extern TerrainIndexStaging terrainIndexStaging;

// GPU buffer pair ids (gpu/gpu_buffers.h); -1 until InitTerrainDrawing.
extern int32_t terrainIndexBuffers[TERRAIN_INDEX_BUFFER_IDS];
extern int32_t terrainTileBuffers[TERRAIN_TILE_COUNT];
extern int32_t terrainLevelBuffers[TERRAIN_LEVEL_COUNT];

// Counters the tests and benchmarks read: patch meshes uploaded and draws
// issued since the last ResetTerrainDrawCounters.
struct TerrainDrawCounters
{
    int32_t patchUploads;
    int32_t slotDraws;
    int32_t tileDraws;
    int32_t patchTriangles;  // triangles of the patch meshes handed to the driver
};
extern TerrainDrawCounters terrainDrawCounters;
void ResetTerrainDrawCounters();

// The box around every vertex of a coarse tile mesh as it was last
// uploaded (world units); known 0 until the tile's first upload.
struct TerrainTileBounds
{
    int32_t known;
    Vec3 low, high;
};
extern TerrainTileBounds terrainTileBounds[TERRAIN_TILE_COUNT];
// 1 more at every coarse tile upload (what the environment map draws).
extern int32_t terrainTileUploads;
// 1 more at every change of what a selected patch or tile draws: a patch
// mesh built into a slot, a coarse tile upload, the patches' slots
// forgotten. Never set back, so a picture kept with an older value can
// never look current again after a reset.
extern int32_t terrainMeshChanges;

// Start-up, with the GL context current: hands out the buffer pair ids,
// sets each pool's constants from the level table, builds and uploads the
// index lists and builds the terrain program. Each level's vertex buffer
// gets its storage with the first patch placed in it. Once per process (later calls do nothing); 0 when the program
// does not build.
int InitTerrainDrawing();

// Whether the tile's coarse mesh can be drawn: the terrain drawing set up,
// the coarse index list built and the tile's mesh uploaded.
bool CoarseTileDrawable(int tile);

// Builds the seven index lists into terrainIndexStaging, sets each pool's
// trianglesPerMesh and uploads each list when its GPU buffer exists.
void BuildTerrainLodIndices();

// The index list of one level, built into terrainIndexStaging (no upload).
void BuildTerrainLevelIndices(int level);

// After new heights: every patch's slot numbers -1, every pool's cursor 0
// and its used slots freed.
void InvalidateTerrainPatches();

// Ages the slots, chooses the near tiles and each near patch's level for
// this frame and makes sure each chosen patch has its mesh. Keeps the
// viewer for DrawTerrain's "viewposition".
void SelectTerrainPatches(const Vec3* viewer);

// The viewer of the last selection (DrawTerrain's "viewposition").
Vec3 SelectedTerrainViewer();

// Refreshes the patch's slot at the level, or builds its mesh into a slot
// and uploads it.
void BuildTerrainPatchMesh(int tile, int patch, int level);

// The mesh of one patch at one level into terrainVertexStaging (no slot, no
// upload); returns the vertex count.
int BuildTerrainPatchVertices(int tile, int patch, int level);

// Uploads a coarse tile mesh (vertexCount vertices of 6 floats) into the
// tile's array buffer; does nothing before InitTerrainDrawing.
void UploadTerrainTileMesh(int tile, const float* vertices, int vertexCount);

// DrawTerrain's mode of the pre-pass that lights the terrain
// (terrain_light_pass.h); 0 (DRAW_PASS_COLOR) and 1 (DRAW_PASS_DEPTH) are
// the colour pass's and the plain depth pass's.
constexpr int TERRAIN_PASS_LIGHT = 2;
// DrawTerrain's mode of a pre-pass that keeps the terrain drawn before:
// the light program's set-up and the walk over the patches with every
// binding and slot refresh of TERRAIN_PASS_LIGHT, but no draw, so the GL
// state and the pools end as that pass leaves them.
constexpr int TERRAIN_PASS_KEPT = 3;

// Draws the terrain as selected. Mode 0: the colour pass with the terrain
// program, its uniforms and textures. TERRAIN_PASS_LIGHT: the same with the
// pre-pass's terrain program; TERRAIN_PASS_KEPT its set-up without a draw.
// Other modes: geometry only (program and
// uniforms left to the caller). Expects texture unit 0 active; leaves it
// active. Patches and tiles wholly outside the current view (the drawing
// layer's model-view-projection), and patches the land mask hides whole (both
// passes discard every fragment there), are skipped while terrainViewCulling
// is set.
void DrawTerrain(int mode);

// 1 (start-up): DrawTerrain skips what lies outside the view; tests clear it
// to compare pictures.
extern int32_t terrainViewCulling;

// The finer levels' patch meshes are cut into TERRAIN_BLOCKS_PER_SIDE^2
// blocks of quads, each with the box around its vertices, so a patch that
// reaches out of the view draws only the blocks inside it: a near patch is
// 33,800 triangles, and on a software renderer the triangles clipped away
// cost nearly as much as those drawn.
constexpr int TERRAIN_BLOCK_LEVELS = 3;
constexpr int TERRAIN_BLOCKS_PER_SIDE = 8;
constexpr int TERRAIN_BLOCK_MAX_SLOTS = 128;

struct TerrainBlockBounds
{
    Vec3 low[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
    Vec3 high[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
    // Blocks the land mask hides whole (the city stands on all of them),
    // as of the mask upload maskUploads counts; -1 until worked out.
    int32_t maskUploads;
    uint8_t hidden[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
};
extern TerrainBlockBounds terrainBlockBounds[TERRAIN_BLOCK_LEVELS][TERRAIN_BLOCK_MAX_SLOTS];

// The boxes of a slot's blocks from the patch mesh staged in
// terrainVertexStaging (BuildTerrainPatchVertices at that level).
void SetTerrainBlockBounds(int level, int slot);

// Draws the patch mesh in one slot of a level and refreshes its life; slot
// -1 does nothing. At the block levels, with view culling on, only the
// blocks neither wholly outside the current view nor wholly under the land
// mask's hidden squares are drawn, in the mesh's own triangle order.
void DrawTerrainSlot(int slot, int level);

// Draws one tile's coarse mesh (the caller has bound the program).
void DrawTerrainPatch(int tile);

// Pools, selection and counters back to start-up (tests); GL names are
// forgotten, not deleted.
void ResetTerrainDrawing();
