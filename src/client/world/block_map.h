// The sparse block grid: four block maps of 64^3-cell chunks, each chunk
// split into 8^3 bricks of 8^3 cells whose contents live in one shared pool
// of 4096 Bricks. Chunks and Bricks are taken on the first write into them.
//
// Every cell has five layers: the cell layer (solid geometry, with a face
// mask and eight face values per cell), the prop layer (with eight parameter
// bytes), the fixture layer, the item-set layer and the item-set spawn mask.
//
// Addressing, for a cell (map, x, y, z) in map-local cell coordinates, y up:
//   chunk      (x >> 6, y >> 6, z >> 6), index cx + sizeX * (cz + sizeZ * cy)
//   chunk slot ((y >> 3) & 7) << 6 | ((z >> 3) & 7) << 3 | ((x >> 3) & 7)
//   brick slot (y & 7) << 6 | (z & 7) << 3 | (x & 7)
//   quarter    (y >> 1) & 3
//
// The accessors never report errors: readers return 0 (or -1 for face
// values, parameter bytes and Brick numbers) when the cell is refused or has
// no storage, writers do nothing, and allocating writers stop silently when
// a pool is full.
#pragma once

#include <cstdint>

#include "foundation/invariant.h"
#include "foundation/math.h"
#include "records/block_map.h"
#include "world/block_staging.h"

struct Brick
{
    int32_t inUse;
    int32_t map;
    CellValue cells[BRICK_CELLS];
    int32_t faceMasks[BRICK_CELLS];
    int16_t faceData[BRICK_CELLS][CELL_FACE_VALUES];
    CellValue props[BRICK_CELLS];
    uint8_t propParams[BRICK_CELLS][PROP_PARAMS];
    int32_t fixtures[BRICK_CELLS];
    int32_t itemSets[BRICK_CELLS];
    int32_t spawnMasks[BRICK_CELLS];
    int32_t meshSlots[BRICK_QUARTERS];
    int32_t brickX, brickY, brickZ;
    int32_t dirty;
    int32_t itemsChanged;
    // Cell-layer mesh state.
    int32_t triangleCount;
    int32_t groupCount;
    BrickMeshGroup groups[BRICK_MESH_GROUPS];
    // Renderer's visibility state.
    int32_t visible;
    int32_t quarterVisible[BRICK_QUARTERS];
};

// The Brick pool (MAX_BRICKS records on the heap; null until
// InitBlockWorldMemory).
extern Brick* bricks;

// One past the highest Brick record handed out since the pool was made:
// every record from it on is still as the pool came, all zero and not in
// use, so a walk over the pool stops there rather than touching (and so
// committing) the pages of records no level has used.
extern int32_t brickPoolExtent;

// ---------------------------------------------------------------------------
// Memory and state
// ---------------------------------------------------------------------------

// Allocates the large block-grid tables (Brick pool, BrickMesh ring) zeroed,
// if not yet done. Returns 1 on success.
int InitBlockWorldMemory();

// Returns the block grid to its start-up state: maps unset (index arrays
// freed), Brick pool and BrickMesh ring freed (they come back zeroed on the
// next InitBlockWorldMemory).
void ResetBlockMaps();

// ---------------------------------------------------------------------------
// Set-up and allocation
// ---------------------------------------------------------------------------

// Sets up map `map` (0..3) and discards all of its chunks and Bricks; every
// BrickMesh record is freed, whatever map it served.
void InitBlockMap(int32_t map, const Vec3* origin, int32_t sizeX, int32_t sizeY, int32_t sizeZ, float cellSize);

int32_t AllocBlockChunk(int32_t map, int32_t cx, int32_t cy, int32_t cz);
int32_t AllocBrick(int32_t map, int32_t chunkNumber, int32_t bx, int32_t by, int32_t bz);
int32_t GetBrickIndex(int32_t map, int32_t x, int32_t y, int32_t z);

// GetBrickIndex for a map whose number is already known good, read in place:
// the cell walks call it once per brick they enter, and the call and the map
// check cost more than the look-up itself.
inline int32_t BrickIndexInMap(const BlockMap& bm, int32_t x, int32_t y, int32_t z)
{
    if ((x | y | z) < 0 || (x >> 6) >= bm.sizeX || (y >> 6) >= bm.sizeY || (z >> 6) >= bm.sizeZ ||
        bm.chunkIndex == nullptr)
        return -1;
    const int32_t k = bm.chunkIndex[(x >> 6) + bm.sizeX * ((z >> 6) + bm.sizeZ * (y >> 6))];
    VL_ASSERT(k >= -1 && k < MAX_MAP_CHUNKS);
    if (k < 0)
        return -1;
    const int32_t b = bm.chunks[k].bricks[ChunkSlot(x, y, z)];
    VL_ASSERT(b >= -1 && b < MAX_BRICKS);
    if (b < 0 || !bricks)
        return -1;
    return b;
}

// 1 when (map, x, y, z) lies inside a set-up map (storage not required).
int IsCellInMap(int32_t map, int32_t x, int32_t y, int32_t z);

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

CellValue GetCell(int32_t map, int32_t x, int32_t y, int32_t z);
CellValue GetCellOrigin(int32_t map, int32_t x, int32_t y, int32_t z);
// Face value n as unsigned 16 bits, -1 when refused. A face slot n outside
// 0..7 reads slot 0.
int32_t GetCellFaceData(int32_t map, int32_t x, int32_t y, int32_t z, int32_t n);
int32_t GetCellFaceData7(int32_t map, int32_t x, int32_t y, int32_t z);
int32_t GetCellFaceMask(int32_t map, int32_t x, int32_t y, int32_t z);
int32_t SetCellFaceMask(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v);
void StoreCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v);

CellValue GetPropCell(int32_t map, int32_t x, int32_t y, int32_t z);
CellValue GetPropCellOrigin(int32_t map, int32_t x, int32_t y, int32_t z);
// Parameter byte n, -1 when refused. A byte number outside 0..7 reads byte 0.
int32_t GetPropParam(int32_t map, int32_t x, int32_t y, int32_t z, int32_t n);
void SetPropBlock(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v, const int16_t values[PROP_PARAMS]);
void SetPropCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v);
void StorePropCell(int32_t map, int32_t x, int32_t y, int32_t z, CellValue v);

int32_t GetItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z);
void SetItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v);
int32_t GetItemSetSpawnMask(int32_t map, int32_t x, int32_t y, int32_t z);
void SetItemSetSpawnMask(int32_t map, int32_t x, int32_t y, int32_t z, int32_t m);

void SetFixtureCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t v);
void MarkBrickDirty(int32_t map, int32_t x, int32_t y, int32_t z);

// Allocating cell lookup shared by the writers: the Brick number of the
// cell, taking a chunk and a Brick when missing; -1 when the cell is
// refused or a pool is full.
int32_t GetOrAllocBrickIndex(int32_t map, int32_t x, int32_t y, int32_t z);
