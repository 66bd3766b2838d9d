// The block maps: four grids of 64^3-cell chunks over one shared pool of
// Bricks, the cell words they hold and the slot arithmetic of a cell. The
// item grid, the collision and the meshers read them in place.
#pragma once

#include <cstdint>

#include "foundation/math.h"

using CellValue = uint32_t;

constexpr int MAX_BLOCK_MAPS = 4;
constexpr int MAX_MAP_CHUNKS = 512;
constexpr int MAX_BRICKS = 4096;
constexpr int CHUNK_BRICKS = 512;
constexpr int BRICK_CELLS = 512;
constexpr int CELL_FACE_VALUES = 8;
constexpr int PROP_PARAMS = 8;
constexpr int BRICK_QUARTERS = 4;
constexpr int CHUNK_CELLS_PER_AXIS = 64;

// CellValue kinds (bits 29-31) and fields.
constexpr CellValue CELL_KIND_MASK = 0xE0000000u;
constexpr CellValue CELL_KIND_CUBE = 0x40000000u;
constexpr CellValue CELL_KIND_BLOCK = 0x80000000u;
constexpr CellValue CELL_KIND_EXTENSION = 0xC0000000u;
constexpr CellValue CELL_ROTATION_MASK = 0x03000000u;
constexpr CellValue CELL_BLOCK_TYPE_MASK = 0x0000FFFFu;
constexpr CellValue CELL_BROKEN_PARTS_MASK = 0x00FF0000u;
constexpr CellValue CUBE_FACES_VISIBLE = 0x3Fu;

inline CellValue CellKind(CellValue v)
{
    return v & CELL_KIND_MASK;
}

// Offsets of an extension word back to its origin cell.
inline int32_t ExtensionDx(CellValue v) { return (int32_t)(v & 0xFF); }
inline int32_t ExtensionDz(CellValue v) { return (int32_t)((v >> 8) & 0xFF); }
inline int32_t ExtensionDy(CellValue v) { return (int32_t)((v >> 16) & 0xFF); }

inline CellValue MakeExtensionWord(int32_t dx, int32_t dy, int32_t dz)
{
    return CELL_KIND_EXTENSION | (CellValue)(dy & 0xFF) << 16 | (CellValue)(dz & 0xFF) << 8 | (CellValue)(dx & 0xFF);
}

struct BlockChunk
{
    int32_t inUse;
    int32_t bricks[CHUNK_BRICKS];  // Brick number per chunk slot, -1 none
};

struct BlockMap
{
    int32_t inUse;
    Vec3 origin;
    Mat3 rotation;  // identity; read by the collision layer only
    int32_t sizeX, sizeY, sizeZ;  // extent in chunks
    float cellSize;
    float cellsPerUnit;
    int32_t* chunkIndex;  // sizeX * sizeY * sizeZ entries, chunk number or -1
    Vec3 boxMin, boxMax;
    BlockChunk chunks[MAX_MAP_CHUNKS];
};

extern BlockMap blockMaps[MAX_BLOCK_MAPS];
// The item grid's chunk index per map, allocated by InitBlockMap with the
// size of the map's chunk index and filled by the item grid.
extern int32_t* itemGridChunkIndex[MAX_BLOCK_MAPS];

inline int32_t BrickSlot(int32_t x, int32_t y, int32_t z)
{
    return (y & 7) << 6 | (z & 7) << 3 | (x & 7);
}

inline int32_t ChunkSlot(int32_t x, int32_t y, int32_t z)
{
    return ((y >> 3) & 7) << 6 | ((z >> 3) & 7) << 3 | ((x >> 3) & 7);
}

inline int32_t CellQuarter(int32_t y)
{
    return (y >> 1) & 3;
}
