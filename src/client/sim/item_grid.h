// The item grid: the large items (boxes, tables, desks, doors, lamps, walls,
// computers: the item types with ItemType.collides set) filed every physics
// step under every block cell of map 0 that their cell box covers, so that
// collision code can ask for the items in a box of cells. The grid uses the
// block world's chunk and brick addressing (world/block_map.h) and its
// per-map chunk index array itemGridChunkIndex.
//
// Capacities: 512 chunk records, 2048 brick records of 512 cell lists, 32
// values per list. What does not fit (a cell outside the map, a 33rd value
// in a cell, a value that would need a 513th chunk or a 2049th brick) is
// not filed, without a report.
#pragma once

#include <cstdint>

constexpr int ITEM_GRID_CHUNKS = 512;
constexpr int ITEM_GRID_BRICKS = 2048;
// Brick records with the "-test1" switch (the larger collision grid).
constexpr int ITEM_GRID_BRICKS_TEST1 = 8192;
constexpr int ITEM_GRID_CELL_VALUES = 32;
constexpr int ITEM_GRID_RESULT_MAX = 256;
// Values filed by the rebuild: the item index or-ed with this flag.
constexpr int32_t ITEM_GRID_ITEM_FLAG = 0x8000;

// One brick record: the 512 cell lists of a brick, counts kept apart from
// the values so that handing a record out clears 2 KiB, not the whole record.
struct ItemGridBrick
{
    int32_t counts[512];
    int32_t values[512][ITEM_GRID_CELL_VALUES];
};

struct ItemGridEntry
{
    int32_t item;
    int32_t spare;
};

// The result of FindItemsInBox.
struct ItemGridResult
{
    int32_t count;
    ItemGridEntry entries[ITEM_GRID_RESULT_MAX];
};

extern int32_t itemGridChunks[ITEM_GRID_CHUNKS][512];   // brick record per chunk slot, -1 none
extern int32_t itemGridChunkCount;
extern int32_t itemGridBrickCount;
// Brick records the heap block holds: ITEM_GRID_BRICKS, or
// ITEM_GRID_BRICKS_TEST1 with "-test1"; 0 before InitItemGridMemory.
extern int32_t itemGridBrickCapacity;
// The brick records (heap, itemGridBrickCapacity of them); null until
// InitItemGridMemory.
extern ItemGridBrick* itemGridBricks;

// Allocates the brick records once (zeroed). 1 on success; on failure the
// grid files nothing ("Colgrid malloc failed" is logged).
int InitItemGridMemory();

// Files the low 16 bits of value under the cell.
void AddItemToCell(int map, int x, int y, int z, int value);

// Empties the grid of map 0 and files every item in use whose type has
// ItemType.collides set, under every cell from Item.cellMin to Item.cellMax.
void RebuildItemGrid();

// Hands out the next chunk record for chunk (cx, cy, cz) of the map, filled
// with -1; -1 when all 512 are handed out or the chunk is outside the map.
int AllocItemGridChunk(int map, int cx, int cy, int cz);

// Every distinct item filed in the inclusive cell box of map 0 (at most
// 256, in the order the cells y, z, x first meet them).
void FindItemsInBox(ItemGridResult* list, const int32_t cellMin[3], const int32_t cellMax[3]);

// Empties the grid (counts 0, map 0's chunk index -1) for tests and resets.
void ResetItemGrid();
