// Block maps, chunks and bricks: records, addressing, allocation, map set-up
// and the per-layer accessors.
//
// Sections:
//   MEMORY       the heap tables and the reset to start-up state
//   SET-UP       InitBlockMap, AllocBlockChunk, AllocBrick
//   LOOKUP       the shared cell lookup (plain and allocating)
//   ACCESSORS    the layer readers and writers
#include "world/block_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/kept_tables.h"
#include "world/block_types.h"
#include "world/brick_mesh.h"

BlockMap blockMaps[MAX_BLOCK_MAPS];
Brick* bricks;
// One past the highest brick number taken since the pool was allocated. Freed bricks do not lower
// it, so a scan up to it meets every brick in use.
int32_t brickPoolExtent;
// Runs parallel to a map's chunkIndex, with one zeroed entry per chunk; both arrays are allocated
// and freed together.
int32_t* itemGridChunkIndex[MAX_BLOCK_MAPS];

// Largest chunk index a map may have (a 64 x 8 x 64 city uses 32768).
static constexpr int64_t MAX_CHUNK_INDEX_ENTRIES = 1 << 24;

// ===========================================================================
// MEMORY
// ===========================================================================

int InitBlockWorldMemory()
{
    // Each table is taken only while it is missing, so repeated calls cost little, and a call
    // after a failed second table keeps the first.
    if (!bricks) {
        bricks = static_cast<Brick*>(ZDTakeTable(MAX_BRICKS * sizeof(Brick)));
        brickPoolExtent = 0;
        if (!bricks) {
            std::fprintf(stderr, "world: cannot allocate the Brick pool\n");
            return 0;
        }
    }
    if (!brickMeshes) {
        brickMeshes = static_cast<BrickMesh*>(ZDTakeTable(MAX_BRICK_MESHES * sizeof(BrickMesh)));
        if (!brickMeshes) {
            std::fprintf(stderr, "world: cannot allocate the BrickMesh ring\n");
            return 0;
        }
        for (int32_t n = 0; n < MAX_BRICK_MESHES; ++n)
            brickMeshes[n].owner = -1;
        nextBrickMesh = 0;
    }
    return 1;
}

void ResetBlockMaps()
{
    for (int m = 0; m < MAX_BLOCK_MAPS; ++m) {
        // The two index arrays go before the record is cleared, since clearing it wipes the
        // pointer needed to free them.
        std::free(blockMaps[m].chunkIndex);
        std::free(itemGridChunkIndex[m]);
        itemGridChunkIndex[m] = nullptr;
        ZDClearTable(&blockMaps[m], sizeof(BlockMap));
    }
    ZDGiveBackTable(bricks);
    bricks = nullptr;
    brickPoolExtent = 0;
    ZDGiveBackTable(brickMeshes);
    brickMeshes = nullptr;
    nextBrickMesh = 0;
}

// ===========================================================================
// SET-UP
// ===========================================================================

static int IsMapNumber(int32_t map)
{
    return (uint32_t)map < (uint32_t)MAX_BLOCK_MAPS;
}

// Also restarts a map that is in use: its index arrays are replaced, its chunks and bricks are
// freed, and the shared mesh ring is reset for the other maps too. The origin must not be null.
void InitBlockMap(int32_t map, const Vec3* origin, int32_t sizeX, int32_t sizeY, int32_t sizeZ, float cellSize)
{
    if (!IsMapNumber(map))
        return;
    BlockMap& bm = blockMaps[map];
    if (sizeX < 0)
        sizeX = 0;
    if (sizeY < 0)
        sizeY = 0;
    if (sizeZ < 0)
        sizeZ = 0;
    // Multiplied in 64 bits: 2048 x 2048 x 1024 chunks is 2^32, which would wrap to 0 in 32 bits
    // and pass the limit.
    int64_t count = (int64_t)sizeX * sizeY * sizeZ;
    if (count > MAX_CHUNK_INDEX_ENTRIES) {
        std::fprintf(stderr, "world: block map %d of %d x %d x %d chunks is too large\n", (int)map, (int)sizeX,
                     (int)sizeY, (int)sizeZ);
        // A map that is too large is still set up and marked in use, but with no cells.
        sizeX = sizeY = sizeZ = 0;
        count = 0;
    }

    bm.inUse = 1;
    bm.origin = *origin;
    std::memset(&bm.rotation, 0, sizeof(bm.rotation));
    bm.rotation.m[0] = bm.rotation.m[4] = bm.rotation.m[8] = 1.0f;
    bm.cellSize = cellSize;
    // The reciprocal turns positions into cell numbers in the collision queries, so cellSize must
    // not be 0.
    bm.cellsPerUnit = 1.0f / cellSize;

    std::free(bm.chunkIndex);
    std::free(itemGridChunkIndex[map]);
    // Nulled at once, so that a map with no chunks does not keep pointers to freed memory.
    bm.chunkIndex = nullptr;
    itemGridChunkIndex[map] = nullptr;
    if (count > 0) {
        bm.chunkIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t)count));
        itemGridChunkIndex[map] = static_cast<int32_t*>(std::calloc((size_t)count, sizeof(int32_t)));
        // Any one failure frees both arrays, so a map ends with both or with neither. The brick
        // pool and mesh ring are shared and are taken when the first map with cells is set up.
        if (!bm.chunkIndex || !itemGridChunkIndex[map] || !InitBlockWorldMemory()) {
            std::fprintf(stderr, "world: cannot allocate block map %d\n", (int)map);
            std::free(bm.chunkIndex);
            std::free(itemGridChunkIndex[map]);
            bm.chunkIndex = nullptr;
            itemGridChunkIndex[map] = nullptr;
            sizeX = sizeY = sizeZ = 0;
            count = 0;
        }
    }
    // A map without storage has sizes 0 and refuses every cell.
    bm.sizeX = sizeX;
    bm.sizeY = sizeY;
    bm.sizeZ = sizeZ;
    // The map's world box (identity rotation): the collision queries reject
    // a map by it before visiting any cell.
    const float extent = (float)CHUNK_CELLS_PER_AXIS * cellSize;
    bm.boxMin = *origin;
    bm.boxMax = Vec3{origin->x + (float)sizeX * extent, origin->y + (float)sizeY * extent,
                     origin->z + (float)sizeZ * extent};
    // malloc leaves the entries unset, and -1 is what marks a chunk as not allocated. After a
    // failure count is 0, so the null array is not touched.
    for (int64_t i = 0; i < count; ++i)
        bm.chunkIndex[i] = -1;

    // Clearing the flag is enough: AllocBlockChunk resets the brick list when it hands the record
    // out again.
    for (int c = 0; c < MAX_MAP_CHUNKS; ++c)
        bm.chunks[c].inUse = 0;

    // Every BrickMesh record is freed, whatever map it served; quarters of
    // other maps that pointed at a record are sent back to be built again so
    // that none of them keeps naming a record that a new owner will take.
    ResetBrickMeshRing();
    if (bricks) {
        for (int32_t b = 0; b < brickPoolExtent; ++b) {
            Brick& br = bricks[b];
            if (br.map == map) {
                // The contents stay in the record; AllocBrick clears the layers when the brick is
                // taken again.
                br.inUse = 0;
                continue;
            }
            if (!br.inUse)
                continue;
            for (int q = 0; q < BRICK_QUARTERS; ++q)
                if (br.meshSlots[q] >= 0)
                    br.meshSlots[q] = BRICK_MESH_NONE;
        }
    }

    bm.boxMin = *origin;
    bm.boxMax = Vec3{origin->x + (float)(64 * sizeX) * cellSize, origin->y + (float)(64 * sizeY) * cellSize,
                     origin->z + (float)(64 * sizeZ) * cellSize};
}

int32_t AllocBlockChunk(int32_t map, int32_t cx, int32_t cy, int32_t cz)
{
    if (!IsMapNumber(map) || cx < 0 || cy < 0 || cz < 0)
        return -1;
    BlockMap& bm = blockMaps[map];
    if (cx >= bm.sizeX || cy >= bm.sizeY || cz >= bm.sizeZ || !bm.chunkIndex)
        return -1;
    // Takes the first free record of the map. The caller must have found the index entry empty: a
    // chunk already named there would stay in use with nothing pointing to it.
    for (int32_t c = 0; c < MAX_MAP_CHUNKS; ++c) {
        if (bm.chunks[c].inUse)
            continue;
        // The same order as ChunkIndexEntry, x fastest, then z, then y. The two formulas must
        // change together.
        bm.chunkIndex[cx + bm.sizeX * (cz + bm.sizeZ * cy)] = c;
        bm.chunks[c].inUse = 1;
        // A reused record still names bricks of its former life, which may since have gone to
        // other chunks.
        for (int s = 0; s < CHUNK_BRICKS; ++s)
            bm.chunks[c].bricks[s] = -1;
        return c;
    }
    // The map has used up its chunk records; writers then drop the write.
    return -1;
}

int32_t AllocBrick(int32_t map, int32_t chunkNumber, int32_t bx, int32_t by, int32_t bz)
{
    if (!IsMapNumber(map) || (uint32_t)chunkNumber >= (uint32_t)MAX_MAP_CHUNKS || bx < 0 || by < 0 || bz < 0)
        return -1;
    BlockMap& bm = blockMaps[map];
    // bx, by and bz count bricks across the whole map, eight to a chunk on each axis, so the shift
    // gives the chunk. The chunk number itself is checked for range, not for covering this brick;
    // that is up to the caller.
    if ((bx >> 3) >= bm.sizeX || (by >> 3) >= bm.sizeY || (bz >> 3) >= bm.sizeZ || !bricks)
        return -1;
    for (int32_t b = 0; b < MAX_BRICKS; ++b) {
        Brick& br = bricks[b];
        if (br.inUse)
            continue;
        br.inUse = 1;
        // Raised as soon as the brick is taken, because InitBlockMap frees the bricks of a map by
        // scanning no further than this.
        if (b >= brickPoolExtent)
            brickPoolExtent = b + 1;
        br.map = map;
        br.brickX = bx;
        br.brickY = by;
        br.brickZ = bz;
        // The low three bits place the brick inside its chunk, in the order y, z, x: brick (10, 1,
        // 3) goes to 1 * 64 + 3 * 8 + 2 = 90.
        bm.chunks[chunkNumber].bricks[(by & 7) << 6 | (bz & 7) << 3 | (bx & 7)] = b;
        // The record may have served another place or map, and its old words would show up as
        // blocks here; 0 reads as an empty cell.
        std::memset(br.cells, 0, sizeof(br.cells));
        std::memset(br.faceMasks, 0, sizeof(br.faceMasks));
        std::memset(br.props, 0, sizeof(br.props));
        std::memset(br.fixtures, 0, sizeof(br.fixtures));
        std::memset(br.itemSets, 0, sizeof(br.itemSets));
        br.groupCount = 0;
        for (int q = 0; q < BRICK_QUARTERS; ++q)
            br.meshSlots[q] = BRICK_MESH_NONE;
        return b;
    }
    return -1;
}

// ===========================================================================
// LOOKUP
// ===========================================================================

// The cell test of IsCellInMap for a map number already checked.
static int IsCellInMapRecord(const BlockMap& bm, int32_t x, int32_t y, int32_t z)
{
    // The OR of the three is negative as soon as one of them is, so one test covers all the lower
    // bounds. For the upper ones, with sizeX 2, cell 127 is in chunk 1 and passes, while cell 128
    // is in chunk 2 and fails.
    return (x | y | z) >= 0 && (x >> 6) < bm.sizeX && (y >> 6) < bm.sizeY && (z >> 6) < bm.sizeZ &&
           bm.chunkIndex != nullptr;
}

int IsCellInMap(int32_t map, int32_t x, int32_t y, int32_t z)
{
    return IsMapNumber(map) && IsCellInMapRecord(blockMaps[map], x, y, z);
}

static int32_t ChunkIndexEntry(const BlockMap& bm, int32_t x, int32_t y, int32_t z)
{
    // Cell (70, 70, 130) is in chunk (1, 1, 2); with sizeX 4 and sizeZ 3 its entry is 1 + 4 * (2 +
    // 3 * 1) = 21. The caller must have checked the cell first.
    return (x >> 6) + bm.sizeX * ((z >> 6) + bm.sizeZ * (y >> 6));
}

// Every collision query asks this once per cell or brick it visits, so the
// map test is worked here rather than called.
int32_t GetBrickIndex(int32_t map, int32_t x, int32_t y, int32_t z)
{
    if (!IsMapNumber(map))
        return -1;
    return BrickIndexInMap(blockMaps[map], x, y, z);
}

int32_t GetOrAllocBrickIndex(int32_t map, int32_t x, int32_t y, int32_t z)
{
    // Cells outside the map are refused before anything is allocated, so a stray write costs no
    // chunk or brick.
    if (!IsCellInMap(map, x, y, z))
        return -1;
    BlockMap& bm = blockMaps[map];
    const int32_t e = ChunkIndexEntry(bm, x, y, z);
    int32_t k = bm.chunkIndex[e];
    VL_ASSERT(k >= -1 && k < MAX_MAP_CHUNKS);
    if (k < 0) {
        // If the brick allocation below then fails, this chunk stays in place with no bricks, and
        // the next call finds it through the index.
        k = AllocBlockChunk(map, x >> 6, y >> 6, z >> 6);
        if (k < 0)
            return -1;
    }
    int32_t b = bm.chunks[k].bricks[ChunkSlot(x, y, z)];
    VL_ASSERT(b >= -1 && b < MAX_BRICKS);
    if (b < 0 || !bricks) {
        b = AllocBrick(map, k, x >> 3, y >> 3, z >> 3);
        if (b < 0)
            return -1;
    }
    return b;
}

// "Release the quarter" of a writer: a quarter holding a mesh record is
// dropped so that the timed mesher builds it again. A quarter found empty
// when it was last meshed is sent back to be built as well, so that a
// fixture or item set written into it at run time is drawn.
static void ReleaseCellQuarter(int32_t brick, int32_t y)
{
    const int32_t q = CellQuarter(y);
    const int32_t s = bricks[brick].meshSlots[q];
    // The remaining state is a quarter that has no mesh yet; it is already waiting to be built and
    // needs nothing.
    if (s >= 0 || s == BRICK_MESH_EMPTY)
        ReleaseBrickMesh(brick, q);
}

// ===========================================================================
// ACCESSORS
// ===========================================================================

CellValue GetCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    // A missing brick reads as 0, just like an empty cell, so callers cannot tell the two apart.
    return b < 0 ? 0 : bricks[b].cells[BrickSlot(x, y, z)];
}

CellValue GetCellOrigin(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const CellValue v = GetCell(map, x, y, z);
    if (CellKind(v) != CELL_KIND_EXTENSION)
        return v;
    // Follows one step: whatever word lies at the computed origin is returned, even if it is an
    // extension itself.
    return GetCell(map, x - ExtensionDx(v), y - ExtensionDy(v), z - ExtensionDz(v));
}

// Face slots outside 0..7 read slot 0.
static int32_t FaceSlot(int32_t n)
{
    return (uint32_t)n < (uint32_t)CELL_FACE_VALUES ? n : 0;
}

int32_t GetCellFaceData(int32_t map, int32_t x, int32_t y, int32_t z, int32_t n)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return -1;
    // The cast keeps stored values in 0..65535, which leaves -1 free to mean that there is no
    // brick.
    return (uint16_t)bricks[b].faceData[BrickSlot(x, y, z)][FaceSlot(n)];
}

int32_t GetCellFaceData7(int32_t map, int32_t x, int32_t y, int32_t z)
{
    return GetCellFaceData(map, x, y, z, 7);
}

int32_t GetCellFaceMask(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    return b < 0 ? 0 : bricks[b].faceMasks[BrickSlot(x, y, z)];
}

int32_t SetCellFaceMask(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v)
{
    // Does not allocate: a cell without a brick is refused with -1. The write neither marks the
    // brick dirty nor releases its mesh.
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return -1;
    bricks[b].faceMasks[BrickSlot(x, y, z)] = v;
    return v;
}

void StoreCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v)
{
    const int32_t b = GetOrAllocBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    // Marks the brick dirty but, unlike SetPropCell, leaves the quarter's mesh alone.
    bricks[b].cells[BrickSlot(x, y, z)] = v;
    bricks[b].dirty = 1;
}

CellValue GetPropCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    return b < 0 ? 0 : bricks[b].props[BrickSlot(x, y, z)];
}

CellValue GetPropCellOrigin(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const CellValue v = GetPropCell(map, x, y, z);
    if (CellKind(v) != CELL_KIND_EXTENSION)
        return v;
    return GetPropCell(map, x - ExtensionDx(v), y - ExtensionDy(v), z - ExtensionDz(v));
}

int32_t GetPropParam(int32_t map, int32_t x, int32_t y, int32_t z, int32_t n)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return -1;
    const int32_t k = (uint32_t)n < (uint32_t)PROP_PARAMS ? n : 0;
    return bricks[b].propParams[BrickSlot(x, y, z)][k];
}

void SetPropBlock(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v, const int16_t values[PROP_PARAMS])
{
    const int32_t b = GetOrAllocBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    // Only a block word is stored. With any other kind the props stay as they are, though the
    // quarter is released all the same.
    if (CellKind(v) == CELL_KIND_BLOCK) {
        const int32_t slot = BrickSlot(x, y, z);
        bricks[b].props[slot] = v;
        // Parameters are kept as bytes, so just the low eight bits survive: 300 becomes 44 and -1
        // becomes 255. A null array stores zeros.
        for (int k = 0; k < PROP_PARAMS; ++k)
            bricks[b].propParams[slot][k] = values ? (uint8_t)(values[k] & 0xFF) : 0;
        int32_t size[3];
        GetBlockTypeSize((int32_t)(v & CELL_BLOCK_TYPE_MASK), size);
        // Fills the rest of the block's volume with words that lead back to the origin. A 2 x 1 x
        // 2 block at (10, 4, 6) writes (11, 4, 6), (10, 4, 7) and (11, 4, 7), the last with offset
        // (1, 0, 1).
        for (int32_t dy = 0; dy < size[1]; ++dy)
            for (int32_t dz = 0; dz < size[2]; ++dz)
                for (int32_t dx = 0; dx < size[0]; ++dx) {
                    // The origin cell already holds the block word and must not be overwritten
                    // with an extension.
                    if (dx == 0 && dy == 0 && dz == 0)
                        continue;
                    // These cells may lie in other bricks, which SetPropCell allocates, releases
                    // and marks by itself; cells outside the map are skipped. Any prop that was
                    // there is replaced.
                    SetPropCell(map, x + dx, y + dy, z + dz, MakeExtensionWord(dx, dy, dz));
                }
    }
    // The extension writes may not have moved the pool, but the Brick of the
    // origin cell is the one looked up above.
    ReleaseCellQuarter(b, y);
    bricks[b].dirty = 1;
}

void SetPropCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v)
{
    const int32_t b = GetOrAllocBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].props[BrickSlot(x, y, z)] = v;
    ReleaseCellQuarter(b, y);
    bricks[b].dirty = 1;
}

void StorePropCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v)
{
    // The bare write: it needs an existing brick, and it neither releases the mesh nor marks the
    // brick dirty. Use SetPropCell where those effects are wanted.
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].props[BrickSlot(x, y, z)] = v;
}

int32_t GetItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    return b < 0 ? 0 : bricks[b].itemSets[BrickSlot(x, y, z)];
}

void SetItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v)
{
    const int32_t b = GetOrAllocBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    const int32_t slot = BrickSlot(x, y, z);
    bricks[b].itemSets[slot] = v;
    // The mask belonged to the item set that was here before, so the new one starts from 0. A
    // caller that wants a mask must set it after this call.
    bricks[b].spawnMasks[slot] = 0;
    ReleaseCellQuarter(b, y);
}

int32_t GetItemSetSpawnMask(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    return b < 0 ? 0 : bricks[b].spawnMasks[BrickSlot(x, y, z)];
}

void SetItemSetSpawnMask(int32_t map, int32_t x, int32_t y, int32_t z, int32_t m)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].spawnMasks[BrickSlot(x, y, z)] = m;
    // Raises its own flag rather than dirty, and leaves the mesh alone.
    bricks[b].itemsChanged = 1;
}

void SetFixtureCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v)
{
    // Fixtures go only into bricks that exist, unlike item sets, which allocate one.
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].fixtures[BrickSlot(x, y, z)] = v;
    ReleaseCellQuarter(b, y);
}

void MarkBrickDirty(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t b = GetBrickIndex(map, x, y, z);
    if (b < 0)
        return;
    bricks[b].dirty = 1;
}
