/*
 * Files items under block cells through two levels of records: a map's chunk index names a chunk
 * record, a slot of that names a brick record, and the brick holds one value list per cell.
 * RebuildItemGrid restarts both hand-out counters and files items again through AddItemToCell,
 * which takes records on first use. FindItemsInBox follows the same path and hands out nothing. A
 * record number at or above its counter counts as none.
 */
#include "sim/item_grid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/run_options.h"
#include "records/block_map.h"
#include "records/item.h"

int32_t itemGridChunks[ITEM_GRID_CHUNKS][512];
int32_t itemGridChunkCount;
int32_t itemGridBrickCount;
int32_t itemGridBrickCapacity;
ItemGridBrick* itemGridBricks;

namespace {

constexpr int ITEM_GRID_VALUE_MASK = 0xFFFF;
constexpr int ITEM_GRID_ITEM_MASK = 0x3FFF;

// The map's item-grid chunk index, or null when the map has none.
int32_t* ChunkIndexOf(int map)
{
    if ((unsigned)map >= (unsigned)MAX_BLOCK_MAPS || !blockMaps[map].inUse)
        return nullptr;
    return itemGridChunkIndex[map];
}

int ChunkIndexEntry(const BlockMap& bm, int cx, int cy, int cz)
{
    // With sizeX 4 and sizeZ 3, chunk (1, 2, 0) gets entry 1 + 4 * (0 + 3 * 2) = 25.
    return cx + bm.sizeX * (cz + bm.sizeZ * cy);
}

bool CellInMap(const BlockMap& bm, int x, int y, int z)
{
    // The signs are tested first because division rounds toward zero: cell -1 would otherwise pass
    // as chunk 0.
    return x >= 0 && y >= 0 && z >= 0 && x / CHUNK_CELLS_PER_AXIS < bm.sizeX && y / CHUNK_CELLS_PER_AXIS < bm.sizeY &&
           z / CHUNK_CELLS_PER_AXIS < bm.sizeZ;
}

int HandOutChunk(int32_t* index, int entry)
{
    if (itemGridChunkCount >= ITEM_GRID_CHUNKS)
        return -1;
    const int e = itemGridChunkCount++;
    index[entry] = e;
    // The record may still hold brick numbers from before the last restart; one below the new
    // brick count would name another cell's brick.
    for (int s = 0; s < 512; s++)
        itemGridChunks[e][s] = -1;
    return e;
}

// The chunk record a chunk-index entry names; an entry that names a record
// not handed out since the last rebuild counts as none.
int ChunkRecord(const int32_t* index, int entry)
{
    const int e = index[entry];
    return (e >= 0 && e < itemGridChunkCount) ? e : -1;
}

int Clip(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

int InitItemGridMemory()
{
    const int32_t capacity = test1Option ? ITEM_GRID_BRICKS_TEST1 : ITEM_GRID_BRICKS;
    // AddItemToCell calls this for every value, so a block of the right size returns at once.
    if (itemGridBricks && itemGridBrickCapacity == capacity)
        return 1;
    std::free(itemGridBricks);
    // Capacity and count drop to 0 before the allocation, so a failure leaves a null block with no
    // capacity and the next call tries again.
    itemGridBrickCapacity = 0;
    itemGridBrickCount = 0;
    itemGridBricks = static_cast<ItemGridBrick*>(std::calloc(capacity, sizeof(ItemGridBrick)));
    if (!itemGridBricks) {
        std::fprintf(stderr, "Colgrid malloc failed\n");
        return 0;
    }
    itemGridBrickCapacity = capacity;
    ResetItemGrid();  // the chunk records named bricks of the old block
    return 1;
}

void AddItemToCell(int map, int x, int y, int z, int value)
{
    int32_t* index = ChunkIndexOf(map);
    // The allocation comes before the index is read, because a new block resets the grid.
    if (!index || !InitItemGridMemory())
        return;
    const BlockMap& bm = blockMaps[map];
    if (!CellInMap(bm, x, y, z))
        return;
    const int entry =
        ChunkIndexEntry(bm, x / CHUNK_CELLS_PER_AXIS, y / CHUNK_CELLS_PER_AXIS, z / CHUNK_CELLS_PER_AXIS);
    int e = ChunkRecord(index, entry);
    if (e < 0) {
        e = HandOutChunk(index, entry);
        if (e < 0)
            return;
    }
    const int chunkSlot = ChunkSlot(x, y, z);
    int b = itemGridChunks[e][chunkSlot];
    // Reached for an empty slot; the new brick gets only its counts cleared, since values past a
    // count are not read.
    if (b < 0 || b >= itemGridBrickCount) {
        if (itemGridBrickCount >= itemGridBrickCapacity)
            return;
        b = itemGridBrickCount++;
        itemGridChunks[e][chunkSlot] = b;
        std::memset(itemGridBricks[b].counts, 0, sizeof itemGridBricks[b].counts);
    }
    ItemGridBrick* brick = &itemGridBricks[b];
    const int cell = BrickSlot(x, y, z);
    // Repeats are not looked for here: a value filed twice takes two of the cell's places.
    if (brick->counts[cell] >= ITEM_GRID_CELL_VALUES)
        return;
    brick->values[cell][brick->counts[cell]++] = value & ITEM_GRID_VALUE_MASK;
}

void RebuildItemGrid()
{
    // The counters restart before the map is looked up, so without a map 0 the grid ends up empty.
    itemGridChunkCount = 0;
    itemGridBrickCount = 0;
    int32_t* index = ChunkIndexOf(0);
    if (!index)
        return;
    const BlockMap& bm = blockMaps[0];
    // The index runs x fastest, then z, then y, with no gaps, so emptying it
    // is one fill of -1 (every byte 0xFF) over all its entries.
    if (bm.sizeX > 0 && bm.sizeY > 0 && bm.sizeZ > 0)
        std::memset(index, 0xFF, sizeof(int32_t) * (size_t)bm.sizeX * (size_t)bm.sizeY * (size_t)bm.sizeZ);

    // Cells outside the map are never filed, so the loops are clipped to it
    // first (a runaway cell box then costs nothing).
    const int maxX = bm.sizeX * CHUNK_CELLS_PER_AXIS - 1;
    const int maxY = bm.sizeY * CHUNK_CELLS_PER_AXIS - 1;
    const int maxZ = bm.sizeZ * CHUNK_CELLS_PER_AXIS - 1;
    // Items are filed in index order, so when records run out it is the later items that lose
    // cells.
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item* it = &items[i];
        if (!it->inUse || (unsigned)it->type >= (unsigned)MAX_ITEM_TYPES || !itemTypes[it->type].collides)
            continue;
        // The low end may clip to one past the map and the high end to -1, which makes a box
        // wholly outside an empty range. With maxX 63, cells 70..80 become 64..63 and cells -9..-2
        // become 0..-1; neither loops.
        const int y0 = Clip(it->cellMin[1], 0, maxY + 1), y1 = Clip(it->cellMax[1], -1, maxY);
        const int z0 = Clip(it->cellMin[2], 0, maxZ + 1), z1 = Clip(it->cellMax[2], -1, maxZ);
        const int x0 = Clip(it->cellMin[0], 0, maxX + 1), x1 = Clip(it->cellMax[0], -1, maxX);
        for (int y = y0; y <= y1; y++)
            for (int z = z0; z <= z1; z++)
                for (int x = x0; x <= x1; x++)
                    AddItemToCell(0, x, y, z, i | ITEM_GRID_ITEM_FLAG);
    }
}

int AllocItemGridChunk(int map, int cx, int cy, int cz)
{
    int32_t* index = ChunkIndexOf(map);
    if (!index)
        return -1;
    const BlockMap& bm = blockMaps[map];
    if (cx < 0 || cy < 0 || cz < 0 || cx >= bm.sizeX || cy >= bm.sizeY || cz >= bm.sizeZ)
        return -1;
    // An entry that already names a record is overwritten, so AddItemToCell looks for one first.
    return HandOutChunk(index, ChunkIndexEntry(bm, cx, cy, cz));
}

void FindItemsInBox(ItemGridResult* list, const int32_t cellMin[3], const int32_t cellMax[3])
{
    // Set before any return, so a missing map or block gives an empty result.
    list->count = 0;
    const int32_t* index = ChunkIndexOf(0);
    if (!index || !itemGridBricks)
        return;
    const BlockMap& bm = blockMaps[0];
    const int y0 = Clip(cellMin[1], 0, bm.sizeY * CHUNK_CELLS_PER_AXIS);
    const int y1 = Clip(cellMax[1], -1, bm.sizeY * CHUNK_CELLS_PER_AXIS - 1);
    const int z0 = Clip(cellMin[2], 0, bm.sizeZ * CHUNK_CELLS_PER_AXIS);
    const int z1 = Clip(cellMax[2], -1, bm.sizeZ * CHUNK_CELLS_PER_AXIS - 1);
    const int x0 = Clip(cellMin[0], 0, bm.sizeX * CHUNK_CELLS_PER_AXIS);
    const int x1 = Clip(cellMax[0], -1, bm.sizeX * CHUNK_CELLS_PER_AXIS - 1);
    for (int y = y0; y <= y1; y++) {
        for (int z = z0; z <= z1; z++) {
            for (int x = x0; x <= x1; x++) {
                const int e = ChunkRecord(index, ChunkIndexEntry(bm, x / CHUNK_CELLS_PER_AXIS,
                                                                  y / CHUNK_CELLS_PER_AXIS, z / CHUNK_CELLS_PER_AXIS));
                if (e < 0)
                    continue;
                const int b = itemGridChunks[e][ChunkSlot(x, y, z)];
                if (b < 0 || b >= itemGridBrickCount)
                    continue;
                const ItemGridBrick* brick = &itemGridBricks[b];
                const int cell = BrickSlot(x, y, z);
                for (int v = 0; v < brick->counts[cell] && v < ITEM_GRID_CELL_VALUES; v++) {
                    // Leaves only this cell's list; the remaining cells are still walked but add
                    // nothing.
                    if (list->count >= ITEM_GRID_RESULT_MAX)
                        break;
                    // Drops the flag the rebuild sets: item 5 is filed as 0x8005 and read back as
                    // 5.
                    const int item = brick->values[cell][v] & ITEM_GRID_ITEM_MASK;
                    bool known = false;
                    // An item covering several cells turns up in each of them, so the result so
                    // far is searched before adding.
                    for (int k = 0; k < list->count && !known; k++)
                        known = list->entries[k].item == item;
                    if (!known) {
                        list->entries[list->count].item = item;
                        list->entries[list->count].spare = 0;
                        list->count++;
                    }
                }
            }
        }
    }
}

// Unlike the rebuild, this also sets every chunk slot to -1. The brick block stays allocated, and
// its old counts are cleared when a brick is next handed out.
void ResetItemGrid()
{
    itemGridChunkCount = 0;
    itemGridBrickCount = 0;
    std::memset(itemGridChunks, 0xFF, sizeof itemGridChunks);
    int32_t* index = ChunkIndexOf(0);
    if (!index)
        return;
    const BlockMap& bm = blockMaps[0];
    const int count = bm.sizeX * bm.sizeY * bm.sizeZ;
    for (int i = 0; i < count; i++)
        index[i] = -1;
}
