// Terrain drawing: the level table and pools, the shared index lists, the
// per-frame patch selection, patch meshes on demand, and the draw passes.
//
// Sections:
//   TABLES      level table, pools, staging, buffers, counters
//   SET-UP      InitTerrainDrawing, the index lists, invalidation
//   SELECTION   SelectTerrainPatches
//   MESHES      patch vertices, slot choice, uploads
//   DRAW        DrawTerrain, DrawTerrainSlot, DrawTerrainPatch
#include "render/terrain_draw.h"

#include <cmath>
#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "gpu/gpu_buffers.h"
#include "render/light_state.h"
#include "render/shader_programs.h"
#include "render/shadow_volumes.h"
#include "render/static_instances.h"
#include "render/terrain_light_pass.h"
#include "render/terrain_shader.h"
#include "world/land.h"
#include "world/terrain.h"

// ===========================================================================
// TABLES
// ===========================================================================

// Level k samples every 2^k units; its mesh has 128 / 2^k + 3 vertices a row
// (the rows -1 and 129 are the skirt).
const TerrainLevelSpec terrainLevels[TERRAIN_LEVEL_COUNT] = {
    {1, 131, 64, 262144.0f},     // closer than 512
    {2, 67, 128, 589824.0f},     // 768
    {4, 35, 128, 1048576.0f},    // 1024
    {8, 19, 512, 2359296.0f},    // 1536
    {16, 11, 1024, 4194304.0f},  // 2048
    {32, 7, 2048, 9437184.0f},   // 3072
    {64, 5, 4096, 0.0f},         // everything farther
};

static constexpr int TERRAIN_FAR_LEVEL = TERRAIN_LEVEL_COUNT - 1;
static constexpr int VERTEX_BYTES = TERRAIN_VERTEX_FLOATS * 4;
static constexpr float TERRAIN_TILE_HALF = 1024.0f;
static constexpr float TERRAIN_PATCH_HALF = 64.0f;

TerrainLodPool terrainLodPools[TERRAIN_LEVEL_COUNT];
TerrainTileSelection terrainSelection[TERRAIN_TILE_COUNT];
int32_t terrainLevelCounts[TERRAIN_LEVEL_COUNT];
float terrainVertexStaging[TERRAIN_MAX_MESH_VERTICES * 6];
TerrainIndexStaging terrainIndexStaging;
int32_t terrainIndexBuffers[TERRAIN_INDEX_BUFFER_IDS] = {-1, -1, -1, -1, -1, -1, -1, -1};
int32_t terrainTileBuffers[TERRAIN_TILE_COUNT];
int32_t terrainLevelBuffers[TERRAIN_LEVEL_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
TerrainDrawCounters terrainDrawCounters;
TerrainBlockBounds terrainBlockBounds[TERRAIN_BLOCK_LEVELS][TERRAIN_BLOCK_MAX_SLOTS];

// The viewer of the last selection, which the colour pass hands to the
// program as "viewposition".
static Vec3 terrainViewer;
int32_t terrainMeshChanges;
static int terrainDrawingReady;
// Set while DrawTerrain walks the patches for TERRAIN_PASS_KEPT: the slot
// and tile draws bind as always and draw nothing.
static int terrainDrawsKept;
// 1 once the level's pool buffer has its GL storage: asked for at the first
// patch a level generation places there, since a software GL driver
// zero-fills the pools' tens of megabytes that the front end never draws.
// -1 when the driver could not make it (or a patch's upload into it): the
// level's slots are not drawn until the next level generation asks again.
static int terrainLevelStorage[TERRAIN_LEVEL_COUNT];
// 1 where the driver could not make a level's index list or a coarse
// tile's mesh: nothing is drawn from it.
static uint8_t terrainIndicesFailed[TERRAIN_LEVEL_COUNT];
static uint8_t terrainTileFailed[TERRAIN_TILE_COUNT];

static void SetPoolConstants();
static void FreeAllTerrainSlots();

// The start-up state that a plain initialiser cannot spell: tile buffer ids
// unset and the pools' constants from the level table. The slots are freed
// by InitTerrainDrawing, before anything hands one out or ages them: marking
// the 8,000 slots free here would write 160 KB that the front end never
// reads, at every start.
static struct TerrainDrawingStart
{
    TerrainDrawingStart()
    {
        for (int32_t& id : terrainTileBuffers)
            id = -1;
        SetPoolConstants();
    }
} terrainDrawingStart;

void ResetTerrainDrawCounters()
{
    terrainDrawCounters = TerrainDrawCounters{};
}

// The GL buffer names of a pair id; 0 when the id was never handed out.
static uint32_t ArrayBufferOf(int32_t id)
{
    return (id >= 0 && id < gpuBufferPairCount) ? gpuBufferPairs[id].arrayBuffer : 0;
}

static uint32_t ElementBufferOf(int32_t id)
{
    return (id >= 0 && id < gpuBufferPairCount) ? gpuBufferPairs[id].elementBuffer : 0;
}

static void FreeAllTerrainSlots()
{
    for (TerrainLodPool& pool : terrainLodPools) {
        pool.cursor = 0;
        for (int s = 0; s < pool.slotCount; s++)
            pool.slots[s] = TerrainLodSlot{-1, 0, 0, 0.0f, 0.0f};
    }
}

static void SetPoolConstants()
{
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        TerrainLodPool* pool = &terrainLodPools[level];
        const TerrainLevelSpec& spec = terrainLevels[level];
        pool->slotCount = spec.slotCount;
        pool->verticesPerSlot = spec.rowVertices * spec.rowVertices;
        pool->bytesPerSlot = pool->verticesPerSlot * VERTEX_BYTES;
        VL_ASSERT((pool->slotCount & (pool->slotCount - 1)) == 0);
        VL_ASSERT(level >= TERRAIN_BLOCK_LEVELS || pool->slotCount <= TERRAIN_BLOCK_MAX_SLOTS);
    }
}

// ===========================================================================
// SET-UP
// ===========================================================================

void BuildTerrainLevelIndices(int level)
{
    VL_ASSERT_INDEX(level, TERRAIN_LEVEL_COUNT);
    const int n = TERRAIN_PATCH_SAMPLES / terrainLevels[level].step;
    const int q = n + 2;  // quads per row
    const int w = n + 3;  // vertices per row
    uint32_t* out = terrainIndexStaging.indices;
    int count = 0;
    for (int r = 1; r <= q; r++) {
        for (int j = 0; j < q; j++) {
            // Each quad is split from its (row - 1, column) corner to its
            // (row, column + 1) corner; both halves turn the same way.
            const uint32_t v = (uint32_t)(w * r + 1 + j);
            const uint32_t a = v - 1 - (uint32_t)w;
            out[0] = a;
            out[1] = v - (uint32_t)w;
            out[2] = v;
            out[3] = a;
            out[4] = v;
            out[5] = v - 1;
            out += 6;
            count += 2;
        }
    }
    terrainIndexStaging.triangleCount = count;
}

void BuildTerrainLodIndices()
{
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        BuildTerrainLevelIndices(level);
        terrainLodPools[level].trianglesPerMesh = terrainIndexStaging.triangleCount;
        const uint32_t buffer = ElementBufferOf(terrainIndexBuffers[level]);
        if (!buffer)
            continue;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)terrainIndexStaging.triangleCount * 12,
                     terrainIndexStaging.indices, GL_STATIC_DRAW);
        terrainIndicesFailed[level] = !GpuStorageMade(GPU_STORAGE_TERRAIN);
    }
}

void InvalidateTerrainPatches()
{
    terrainMeshChanges++;
    for (TerrainTile& tile : terrainTiles)
        for (TerrainPatch& patch : tile.patches)
            for (int32_t& slot : patch.slots)
                slot = -1;
    for (TerrainLodPool& pool : terrainLodPools) {
        pool.cursor = 0;
        for (int s = 0; s < pool.slotCount; s++)
            pool.slots[s].tile = -1;
    }
    for (int& storage : terrainLevelStorage)
        if (storage < 0)
            storage = 0;
}

bool CoarseTileDrawable(int tile)
{
    const int32_t id = terrainTileBuffers[tile];
    const int32_t indices = terrainIndexBuffers[TERRAIN_COARSE_LEVEL];
    return id >= 0 && id < gpuBufferPairCount && gpuBufferPairs[id].arrayBuffer != 0 && !terrainTileFailed[tile] &&
           !terrainIndicesFailed[TERRAIN_COARSE_LEVEL] && indices >= 0 &&
           indices < gpuBufferPairCount && gpuBufferPairs[indices].elementBuffer != 0 &&
           terrainLodPools[TERRAIN_COARSE_LEVEL].trianglesPerMesh > 0;
}

int InitTerrainDrawing()
{
    if (terrainDrawingReady)
        return 1;
    for (int k = 0; k < TERRAIN_INDEX_BUFFER_IDS; k++)
        terrainIndexBuffers[k] = CreateGpuBufferPair();
    for (int t = 0; t < TERRAIN_TILE_COUNT; t++)
        terrainTileBuffers[t] = CreateGpuBufferPair();
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++)
        terrainLevelBuffers[level] = CreateGpuBufferPair();
    SetPoolConstants();
    BuildTerrainLodIndices();
    for (int& storage : terrainLevelStorage)
        storage = 0;
    std::memset(terrainTileFailed, 0, sizeof terrainTileFailed);
    // Every slot free and every patch without a mesh until the first level
    // generation invalidates them again.
    FreeAllTerrainSlots();
    InvalidateTerrainPatches();
    if (!BuildTerrainProgram())
        return 0;
    terrainDrawingReady = 1;
    return 1;
}

TerrainTileBounds terrainTileBounds[TERRAIN_TILE_COUNT];
int32_t terrainTileUploads;

void UploadTerrainTileMesh(int tile, const float* vertices, int vertexCount)
{
    VL_ASSERT_INDEX(tile, TERRAIN_TILE_COUNT);
    const uint32_t buffer = ArrayBufferOf(terrainTileBuffers[tile]);
    if (!buffer)
        return;
    // The box the environment map culls the tile by, from exactly what is
    // drawn; an empty upload leaves the tile never culled.
    terrainTileUploads++;
    terrainMeshChanges++;
    TerrainTileBounds* box = &terrainTileBounds[tile];
    box->known = 0;
    for (int v = 0; vertices != nullptr && v < vertexCount; v++) {
        const float* p = vertices + (size_t)v * TERRAIN_VERTEX_FLOATS;
        if (!box->known) {
            box->low = box->high = Vec3{p[0], p[1], p[2]};
            box->known = 1;
            continue;
        }
        box->low = Vec3{std::fmin(box->low.x, p[0]), std::fmin(box->low.y, p[1]), std::fmin(box->low.z, p[2])};
        box->high = Vec3{std::fmax(box->high.x, p[0]), std::fmax(box->high.y, p[1]), std::fmax(box->high.z, p[2])};
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexCount * VERTEX_BYTES, vertices, GL_DYNAMIC_DRAW);
    terrainTileFailed[tile] = !GpuStorageMade(GPU_STORAGE_TERRAIN);
}

// ===========================================================================
// SELECTION
// ===========================================================================

static void AgeTerrainSlots()
{
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        terrainLevelCounts[level] = 0;
        TerrainLodPool* pool = &terrainLodPools[level];
        for (int s = 0; s < pool->slotCount; s++) {
            TerrainLodSlot* slot = &pool->slots[s];
            if (slot->tile < 0)
                slot->life = 0;
            else if (slot->life > 0)
                slot->life--;
        }
    }
}

// The first level whose limit lies above the squared distance (strictly).
static int LevelForDistance(float d2)
{
    for (int level = 0; level < TERRAIN_FAR_LEVEL; level++)
        if (d2 < terrainLevels[level].limit2)
            return level;
    return TERRAIN_FAR_LEVEL;
}

Vec3 SelectedTerrainViewer()
{
    return terrainViewer;
}

void SelectTerrainPatches(const Vec3* viewer)
{
    terrainViewer = *viewer;
    AgeTerrainSlots();
    for (int t = 0; t < TERRAIN_TILE_COUNT; t++) {
        const TerrainTile* tile = &terrainTiles[t];
        TerrainTileSelection* selection = &terrainSelection[t];
        const float ty = viewer->y - tile->originY;
        const float tx = viewer->x - (tile->originX + TERRAIN_TILE_HALF);
        const float tz = viewer->z - (tile->originZ + TERRAIN_TILE_HALF);
        const float tileD2 = ty * ty + tx * tx + tz * tz;
        if (!(tileD2 < TERRAIN_NEAR_TILE_DISTANCE2)) {
            selection->nearFlag = 0;
            continue;
        }
        selection->nearFlag = 1;
        for (int p = 0; p < TERRAIN_PATCHES_PER_TILE; p++) {
            const TerrainPatch* patch = &tile->patches[p];
            const float cx = (float)(patch->column * TERRAIN_PATCH_SAMPLES) + tile->originX + TERRAIN_PATCH_HALF;
            const float cz = (float)(patch->row * TERRAIN_PATCH_SAMPLES) + tile->originZ + TERRAIN_PATCH_HALF;
            const float dx = viewer->x - cx;
            const float dz = viewer->z - cz;
            const float d2 = dx * dx + ty * ty + dz * dz;
            int level = LevelForDistance(d2);
            // A level that already has a patch per slot this frame passes
            // the rest on to coarser ones.
            while (level < TERRAIN_FAR_LEVEL && terrainLevelCounts[level] >= terrainLodPools[level].slotCount)
                level++;
            if (terrainLevelCounts[level] >= terrainLodPools[level].slotCount)
                continue;
            terrainLevelCounts[level]++;
            selection->levels[p] = level;
            BuildTerrainPatchMesh(t, p, level);
        }
    }
}

// ===========================================================================
// MESHES
// ===========================================================================

// The row (or column) sequence of a patch mesh: -1, 0, s, 2s, ..., 128, 129.
static int NextPatchLine(int r, int step)
{
    return (r == -1 || r >= TERRAIN_PATCH_SAMPLES) ? r + 1 : r + step;
}

static int ClampPatchLocal(int r)
{
    return r < 0 ? 0 : (r > TERRAIN_PATCH_SAMPLES ? TERRAIN_PATCH_SAMPLES : r);
}

int BuildTerrainPatchVertices(int tile, int patch, int level)
{
    VL_ASSERT_INDEX(tile, TERRAIN_TILE_COUNT);
    VL_ASSERT_INDEX(patch, TERRAIN_PATCHES_PER_TILE);
    VL_ASSERT_INDEX(level, TERRAIN_LEVEL_COUNT);
    const TerrainTile* t = &terrainTiles[tile];
    const TerrainPatch* record = &t->patches[patch];
    const int s = terrainLevels[level].step;
    const float fs = (float)s;
    const int px = TERRAIN_PATCH_SAMPLES * record->column;
    const int pz = TERRAIN_PATCH_SAMPLES * record->row;
    float* out = terrainVertexStaging;
    int count = 0;
    for (int r = -1; r <= TERRAIN_PATCH_SAMPLES + 1; r = NextPatchLine(r, s)) {
        const int rc = ClampPatchLocal(r);
        for (int j = -1; j <= TERRAIN_PATCH_SAMPLES + 1; j = NextPatchLine(j, s)) {
            const int cc = ClampPatchLocal(j);
            float h = GetTerrainTileSample(tile, px + cc, pz + rc);
            if (r != rc || j != cc)
                h -= (float)TERRAIN_SKIRT_DEPTH;
            const int X = TERRAIN_TILE_SAMPLES * t->column + px + cc;
            const int Z = TERRAIN_TILE_SAMPLES * t->row + pz + rc;
            const float gx = (GetTerrainHeight(X - s, Z) - GetTerrainHeight(X + s, Z)) / fs;
            const float gz = (GetTerrainHeight(X, Z - s) - GetTerrainHeight(X, Z + s)) / fs;
            const float length = std::sqrt(gx * gx + 1.0f + gz * gz);
            out[0] = (float)(px + cc) + t->originX;
            out[1] = h + t->originY;
            out[2] = (float)(pz + rc) + t->originZ;
            if (length != 0.0f) {
                out[3] = gx / length;
                out[4] = 1.0f / length;
                out[5] = gz / length;
            } else {
                out[3] = out[4] = out[5] = 0.0f;
            }
            out += TERRAIN_VERTEX_FLOATS;
            count++;
        }
    }
    return count;
}

// Round-robin from the slot after the cursor to the first one not live; the
// first candidate when every slot is live.
static int ChooseTerrainSlot(TerrainLodPool* pool)
{
    const int mask = pool->slotCount - 1;
    pool->cursor = (pool->cursor + 1) & mask;
    for (int steps = 0; steps < pool->slotCount; steps++) {
        if (pool->slots[pool->cursor].life < 1)
            break;
        pool->cursor = (pool->cursor + 1) & mask;
    }
    return pool->cursor;
}

void BuildTerrainPatchMesh(int tile, int patch, int level)
{
    VL_ASSERT_INDEX(tile, TERRAIN_TILE_COUNT);
    VL_ASSERT_INDEX(patch, TERRAIN_PATCHES_PER_TILE);
    VL_ASSERT_INDEX(level, TERRAIN_LEVEL_COUNT);
    TerrainPatch* record = &terrainTiles[tile].patches[patch];
    TerrainLodPool* pool = &terrainLodPools[level];
    if (record->slots[level] != -1) {
        VL_ASSERT_INDEX(record->slots[level], pool->slotCount);
        pool->slots[record->slots[level]].life = TERRAIN_SLOT_LIFE;
        return;
    }
    pool->floatsPerVertex = TERRAIN_VERTEX_FLOATS;
    const int vertexCount = BuildTerrainPatchVertices(tile, patch, level);
    const int slot = ChooseTerrainSlot(pool);
    TerrainLodSlot* s = &pool->slots[slot];
    if (s->tile >= 0 && s->tile < TERRAIN_TILE_COUNT && s->patch >= 0 && s->patch < TERRAIN_PATCHES_PER_TILE)
        terrainTiles[s->tile].patches[s->patch].slots[level] = -1;
    s->tile = tile;
    s->patch = patch;
    s->life = TERRAIN_SLOT_LIFE;
    s->low = s->high = vertexCount > 0 ? terrainVertexStaging[1] : 0.0f;
    for (int v = 1; v < vertexCount; v++) {
        const float y = terrainVertexStaging[v * TERRAIN_VERTEX_FLOATS + 1];
        s->low = std::fmin(s->low, y);
        s->high = std::fmax(s->high, y);
    }
    record->slots[level] = slot;
    if (level < TERRAIN_BLOCK_LEVELS)
        SetTerrainBlockBounds(level, slot);
    terrainDrawCounters.patchUploads++;
    terrainMeshChanges++;
    const uint32_t buffer = ArrayBufferOf(terrainLevelBuffers[level]);
    if (!buffer)
        return;
    if (terrainLevelStorage[level] < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (!terrainLevelStorage[level]) {
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pool->slotCount * pool->bytesPerSlot, nullptr, GL_DYNAMIC_DRAW);
        terrainLevelStorage[level] = GpuStorageMade(GPU_STORAGE_TERRAIN) ? 1 : -1;
        if (terrainLevelStorage[level] < 0)
            return;
    }
    // A driver may make the storage only as it is first written.
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)slot * pool->bytesPerSlot,
                    (GLsizeiptr)vertexCount * pool->floatsPerVertex * 4, terrainVertexStaging);
    if (!GpuStorageMade(GPU_STORAGE_TERRAIN))
        terrainLevelStorage[level] = -1;
}

// ===========================================================================
// DRAW
// ===========================================================================

static void BindTexture(int unit, int32_t slot)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    const uint32_t name = (slot >= 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
    glBindTexture(GL_TEXTURE_2D, name);
}

static void SetTerrainAttributes(int strideBytes)
{
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, strideBytes, (const void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, strideBytes, (const void*)12);
}

// Quads a block spans along each side at a level: the level's quads a row
// (two skirt quads included) over the blocks a side, rounded up.
static int TerrainBlockQuads(int level)
{
    const int quads = TERRAIN_PATCH_SAMPLES / terrainLevels[level].step + 2;
    return (quads + TERRAIN_BLOCKS_PER_SIDE - 1) / TERRAIN_BLOCKS_PER_SIDE;
}

void SetTerrainBlockBounds(int level, int slot)
{
    VL_ASSERT_INDEX(level, TERRAIN_BLOCK_LEVELS);
    VL_ASSERT_INDEX(slot, TERRAIN_BLOCK_MAX_SLOTS);
    const int quads = TERRAIN_PATCH_SAMPLES / terrainLevels[level].step + 2;
    const int rowVertices = quads + 1;
    const int side = TerrainBlockQuads(level);
    TerrainBlockBounds* bounds = &terrainBlockBounds[level][slot];
    for (int bi = 0; bi < TERRAIN_BLOCKS_PER_SIDE; bi++) {
        for (int bj = 0; bj < TERRAIN_BLOCKS_PER_SIDE; bj++) {
            const int block = bi * TERRAIN_BLOCKS_PER_SIDE + bj;
            const int r0 = bi * side, c0 = bj * side;
            // A block past the last quad holds none: an empty box, never drawn.
            if (r0 >= quads || c0 >= quads) {
                bounds->low[block] = Vec3{1.0f, 1.0f, 1.0f};
                bounds->high[block] = Vec3{0.0f, 0.0f, 0.0f};
                continue;
            }
            const int r1 = r0 + side < quads ? r0 + side : quads;
            const int c1 = c0 + side < quads ? c0 + side : quads;
            const float* first = terrainVertexStaging + (size_t)(r0 * rowVertices + c0) * TERRAIN_VERTEX_FLOATS;
            Vec3 low = {first[0], first[1], first[2]};
            Vec3 high = low;
            for (int r = r0; r <= r1; r++) {
                for (int c = c0; c <= c1; c++) {
                    const float* v = terrainVertexStaging + (size_t)(r * rowVertices + c) * TERRAIN_VERTEX_FLOATS;
                    low = Vec3{std::fmin(low.x, v[0]), std::fmin(low.y, v[1]), std::fmin(low.z, v[2])};
                    high = Vec3{std::fmax(high.x, v[0]), std::fmax(high.y, v[1]), std::fmax(high.z, v[2])};
                }
            }
            bounds->low[block] = low;
            bounds->high[block] = high;
        }
    }
    bounds->maskUploads = -1;
}

// Which blocks of a slot the land mask hides, worked out again after each
// upload of the mask.
static void UpdateHiddenBlocks(TerrainBlockBounds* bounds)
{
    if (bounds->maskUploads == landMaskUploads)
        return;
    bounds->maskUploads = landMaskUploads;
    for (int block = 0; block < TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE; block++)
        bounds->hidden[block] = (uint8_t)LandMaskHidesBox(bounds->low[block].x, bounds->low[block].z,
                                                           bounds->high[block].x, bounds->high[block].z);
}

// The index ranges of one slot's blocks inside the view, row by row in the
// mesh's own order, adjacent ranges joined. Returns the range count; 0 when
// every block lies outside, -1 when every block lies inside (one whole draw).
static constexpr int TERRAIN_MAX_BLOCK_RANGES = 1024;
static GLsizei blockRangeCounts[TERRAIN_MAX_BLOCK_RANGES];
static const void* blockRangeOffsets[TERRAIN_MAX_BLOCK_RANGES];
static GLint blockRangeBases[TERRAIN_MAX_BLOCK_RANGES];

static int VisibleBlockRanges(int slot, int level, int* triangles)
{
    TerrainBlockBounds* bounds = &terrainBlockBounds[level][slot];
    UpdateHiddenBlocks(bounds);
    const int quads = TERRAIN_PATCH_SAMPLES / terrainLevels[level].step + 2;
    const int side = TerrainBlockQuads(level);
    const int blocksUsed = (quads + side - 1) / side;
    uint8_t inside[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
    int insideCount = 0;
    for (int bi = 0; bi < blocksUsed; bi++)
        for (int bj = 0; bj < blocksUsed; bj++) {
            const int block = bi * TERRAIN_BLOCKS_PER_SIDE + bj;
            inside[block] = !bounds->hidden[block] &&
                            !BoxOutsideView(&viewMatrices.mvp, &bounds->low[block], &bounds->high[block]);
            insideCount += inside[block];
        }
    *triangles = 0;
    if (insideCount == blocksUsed * blocksUsed)
        return -1;
    int ranges = 0;
    int64_t lastEnd = -1;  // index just past the last range, to join the next one onto it
    for (int row = 0; row < quads; row++) {
        const int bi = row / side;
        for (int bj = 0; bj < blocksUsed; bj++) {
            if (!inside[bi * TERRAIN_BLOCKS_PER_SIDE + bj])
                continue;
            const int c0 = bj * side;
            const int c1 = c0 + side < quads ? c0 + side : quads;
            const int64_t start = ((int64_t)row * quads + c0) * 6;
            const int64_t count = (int64_t)(c1 - c0) * 6;
            *triangles += (c1 - c0) * 2;
            if (start == lastEnd && ranges > 0) {
                blockRangeCounts[ranges - 1] += (GLsizei)count;
            } else {
                VL_ASSERT(ranges < TERRAIN_MAX_BLOCK_RANGES);
                blockRangeCounts[ranges] = (GLsizei)count;
                blockRangeOffsets[ranges] = (const void*)(uintptr_t)(start * 4);
                ranges++;
            }
            lastEnd = start + count;
        }
    }
    return ranges;
}

void DrawTerrainSlot(int slot, int level)
{
    if (slot == -1)
        return;
    VL_ASSERT_INDEX(level, TERRAIN_LEVEL_COUNT);
    TerrainLodPool* pool = &terrainLodPools[level];
    VL_ASSERT_INDEX(slot, pool->slotCount);
    pool->slots[slot].life = TERRAIN_SLOT_LIFE;
    // Never drawn from storage the driver could not make.
    if (terrainLevelStorage[level] < 0 || terrainIndicesFailed[level])
        return;
    int triangles = pool->trianglesPerMesh;
    const int ranges = (terrainViewCulling && level < TERRAIN_BLOCK_LEVELS) ? VisibleBlockRanges(slot, level, &triangles)
                                                                           : -1;
    if (ranges == 0)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ElementBufferOf(terrainIndexBuffers[level]));
    glBindBuffer(GL_ARRAY_BUFFER, ArrayBufferOf(terrainLevelBuffers[level]));
    SetTerrainAttributes(pool->floatsPerVertex * 4);
    if (terrainDrawsKept)
        return;
    if (ranges < 0) {
        triangles = pool->trianglesPerMesh;
        glDrawElementsBaseVertex(GL_TRIANGLES, 3 * pool->trianglesPerMesh, GL_UNSIGNED_INT, nullptr,
                                 slot * pool->verticesPerSlot);
    } else {
        for (int k = 0; k < ranges; k++)
            blockRangeBases[k] = slot * pool->verticesPerSlot;
        glMultiDrawElementsBaseVertex(GL_TRIANGLES, blockRangeCounts, GL_UNSIGNED_INT, blockRangeOffsets, ranges,
                                      blockRangeBases);
    }
    terrainDrawCounters.slotDraws++;
    terrainDrawCounters.patchTriangles += triangles;
}

void DrawTerrainPatch(int tile)
{
    VL_ASSERT_INDEX(tile, TERRAIN_TILE_COUNT);
    if (terrainTileFailed[tile] || terrainIndicesFailed[TERRAIN_COARSE_LEVEL])
        return;
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ElementBufferOf(terrainIndexBuffers[TERRAIN_COARSE_LEVEL]));
    glBindBuffer(GL_ARRAY_BUFFER, ArrayBufferOf(terrainTileBuffers[tile]));
    SetTerrainAttributes(VERTEX_BYTES);
    if (terrainDrawsKept)
        return;
    glDrawElements(GL_TRIANGLES, 3 * terrainLodPools[TERRAIN_COARSE_LEVEL].trianglesPerMesh, GL_UNSIGNED_INT,
                   nullptr);
    terrainDrawCounters.tileDraws++;
}

// The colour pass draws with the shader table's terrain program, the one
// the environment map draws the reflected terrain with, once the table is
// built; the pass's own program (terrain_shader.h) serves only before that
// (the start-up and tests that draw terrain without the table).
struct TerrainPassUniforms
{
    uint32_t program;
    int32_t lightDirection, lightAmbient, lightDiffuse, viewPosition, modelViewProjection, landUseMask;
};

static TerrainPassUniforms TerrainPassProgram()
{
    if (shaderPrograms[PROGRAM_TERRAIN].built && shaderPrograms[PROGRAM_TERRAIN].program != 0) {
        const int32_t* u = shaderPrograms[PROGRAM_TERRAIN].uniformLocations;
        return {shaderPrograms[PROGRAM_TERRAIN].program, u[UNIFORM_TERRAIN_LIGHTDIRECTION],
                u[UNIFORM_TERRAIN_LIGHTAMBIENT], u[UNIFORM_TERRAIN_LIGHTDIFFUSE], u[UNIFORM_TERRAIN_VIEWPOSITION],
                u[UNIFORM_TERRAIN_MVP], u[UNIFORM_TERRAIN_LAND_USEMASK]};
    }
    return {terrainProgram.program, terrainProgram.lightDirection, terrainProgram.lightAmbient,
            terrainProgram.lightDiffuse, terrainProgram.viewPosition, terrainProgram.modelViewProjection,
            terrainProgram.landUseMask};
}

int32_t terrainViewCulling = 1;

// A coarse tile whose whole mesh lies outside the view draws nothing.
static bool TileOutsideView(int tile)
{
    const TerrainTileBounds* box = &terrainTileBounds[tile];
    return terrainViewCulling && box->known && BoxOutsideView(&viewMatrices.mvp, &box->low, &box->high);
}

// A patch mesh spans its 128 x 128 squares and the heights its slot holds.
static bool PatchOutsideView(int tile, int patch, int slot, int level)
{
    if (!terrainViewCulling || slot < 0 || slot >= terrainLodPools[level].slotCount)
        return false;
    const TerrainTile* t = &terrainTiles[tile];
    const TerrainLodSlot* s = &terrainLodPools[level].slots[slot];
    const float x = (float)(t->patches[patch].column * TERRAIN_PATCH_SAMPLES) + t->originX;
    const float z = (float)(t->patches[patch].row * TERRAIN_PATCH_SAMPLES) + t->originZ;
    const Vec3 low = {x, s->low, z};
    const Vec3 high = {x + (float)TERRAIN_PATCH_SAMPLES, s->high, z + (float)TERRAIN_PATCH_SAMPLES};
    return BoxOutsideView(&viewMatrices.mvp, &low, &high) || LandMaskHidesBox(low.x, low.z, high.x, high.z);
}

// The pre-pass's terrain program (terrain_light_pass.h), with the same
// uniforms as the colour pass's.
static TerrainPassUniforms TerrainLightProgram()
{
    const TerrainLightPass* p = &terrainLightPass;
    return {p->prePassProgram, p->lightDirection, p->lightAmbient, p->lightDiffuse,
            p->viewPosition,   p->modelViewProjection, p->landUseMask};
}

void DrawTerrain(int mode)
{
    if (!terrainDrawingReady)
        return;
    const bool prePassLight = mode == TERRAIN_PASS_LIGHT || mode == TERRAIN_PASS_KEPT;
    const bool lit = mode == DRAW_PASS_COLOR || prePassLight;
    const TerrainPassUniforms pass = mode == DRAW_PASS_COLOR ? TerrainPassProgram()
                                     : prePassLight          ? TerrainLightProgram()
                                                             : TerrainPassUniforms{};
    if (lit) {
        glUseProgram(pass.program);
        glUniform3f(pass.lightDirection, lightDirection.x, lightDirection.y, lightDirection.z);
        glUniform3f(pass.lightAmbient, lightAmbient.x, lightAmbient.y, lightAmbient.z);
        glUniform3f(pass.lightDiffuse, lightDiffuse.x, lightDiffuse.y, lightDiffuse.z);
        glUniform3f(pass.viewPosition, terrainViewer.x, terrainViewer.y, terrainViewer.z);
        glUniformMatrix4fv(pass.modelViewProjection, 1, GL_FALSE, viewMatrices.mvp.m);
        glUniform1i(pass.landUseMask, landMaskStored);
        if (prePassLight)
            glUniformMatrix4fv(terrainLightPass.modelView, 1, GL_FALSE, viewMatrices.modelView.m);
        BindTexture(TERRAIN_UNIT_NORMAL, terrainNormalTexture);
        BindTexture(TERRAIN_UNIT_DETAIL, terrainDetailTexture);
        BindTexture(TERRAIN_UNIT_COLOR, terrainColorTexture);
        if (mode == DRAW_PASS_COLOR)
            BindTexture(TERRAIN_UNIT_SHADOW, shadowMaskTexture);
    }
    BindTexture(TERRAIN_UNIT_MASK, landMaskTexture);
    glActiveTexture(GL_TEXTURE0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    terrainDrawsKept = mode == TERRAIN_PASS_KEPT;
    for (int t = 0; t < TERRAIN_TILE_COUNT; t++) {
        const TerrainTileSelection* selection = &terrainSelection[t];
        if (!selection->nearFlag) {
            if (!TileOutsideView(t))
                DrawTerrainPatch(t);
            continue;
        }
        const TerrainTile* tile = &terrainTiles[t];
        for (int p = 0; p < TERRAIN_PATCHES_PER_TILE; p++) {
            const int level = selection->levels[p];
            const int slot = tile->patches[p].slots[level];
            if (!PatchOutsideView(t, p, slot, level))
                DrawTerrainSlot(slot, level);
        }
    }
    terrainDrawsKept = 0;
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    if (lit) {
        glUniform1i(pass.landUseMask, 0);
        glUseProgram(0);
    }
}

// ===========================================================================
// RESET
// ===========================================================================

void ResetTerrainDrawing()
{
    std::memset(terrainTileBounds, 0, sizeof(terrainTileBounds));
    std::memset(terrainBlockBounds, 0, sizeof(terrainBlockBounds));
    ZDClearTable(terrainLodPools, sizeof terrainLodPools);
    SetPoolConstants();
    FreeAllTerrainSlots();
    std::memset(terrainSelection, 0, sizeof(terrainSelection));
    std::memset(terrainLevelCounts, 0, sizeof(terrainLevelCounts));
    terrainIndexStaging.triangleCount = 0;
    for (int32_t& id : terrainIndexBuffers)
        id = -1;
    for (int32_t& id : terrainTileBuffers)
        id = -1;
    for (int32_t& id : terrainLevelBuffers)
        id = -1;
    for (int& storage : terrainLevelStorage)
        storage = 0;
    std::memset(terrainIndicesFailed, 0, sizeof terrainIndicesFailed);
    std::memset(terrainTileFailed, 0, sizeof terrainTileFailed);
    terrainViewer = Vec3{0.0f, 0.0f, 0.0f};
    terrainDrawingReady = 0;
    terrainViewCulling = 1;
    ResetTerrainDrawCounters();
    ResetTerrainProgram();
    ResetTerrainLightPass();
}
