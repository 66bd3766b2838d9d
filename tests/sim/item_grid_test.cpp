// The item grid over block map 0: filing, queries and every cap.
#include <vector>

#include "foundation/run_options.h"
#include "sim/item_grid.h"
#include "simb_fixture.h"
#include "world/block_map.h"

namespace {

// Fixture with block map 0 at 64 x 8 x 64 chunks of 64 cells a side, so valid cells run to (4095,
// 511, 4095). A test files items, rebuilds the grid, then looks at it through Query or straight at
// its tables through CellCount.
class ItemGridTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first. InitBlockMap must come before the check below, since the
        // grid's chunk index for map 0 has to exist before anything is filed. A failed ASSERT here
        // skips the test body.
        SimCoreTest::SetUp();
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
        ASSERT_NE(itemGridChunkIndex[0], nullptr);
        ASSERT_EQ(InitItemGridMemory(), 1);
        ResetItemGrid();
        itemTypes[ITEM_BOX].collides = 1;
    }

    void TearDown() override
    {
        ResetBlockMaps();
        SimCoreTest::TearDown();
    }

    // Writes only the item record, with a cell box inclusive at both ends. Nothing reaches the
    // grid until RebuildItemGrid runs, and a second call with the same index moves the item.
    static void FileItem(int i, int x0, int y0, int z0, int x1, int y1, int z1, int type = ITEM_BOX)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].cellMin[0] = x0;
        items[i].cellMin[1] = y0;
        items[i].cellMin[2] = z0;
        items[i].cellMax[0] = x1;
        items[i].cellMax[1] = y1;
        items[i].cellMax[2] = z1;
    }

    // Returns the item numbers in the order the grid reports them, unsorted, so tests can check
    // order and duplicates as well as membership. Both corners are inclusive.
    static std::vector<int> Query(int x0, int y0, int z0, int x1, int y1, int z1)
    {
        ItemGridResult result;
        const int32_t lo[3] = {x0, y0, z0};
        const int32_t hi[3] = {x1, y1, z1};
        FindItemsInBox(&result, lo, hi);
        std::vector<int> found;
        for (int k = 0; k < result.count; k++)
            found.push_back(result.entries[k].item);
        return found;
    }

    // Reads a cell's list length from the tables without a query. The entry formula has the 64 x
    // 64 chunk sides of the SetUp map built in, so it is wrong for a map of other sides, and the
    // cell must lie inside the map. Cell (70, 2, 130) gives entry 1 + 64 x 2 = 129.
    static int CellCount(int x, int y, int z)
    {
        const int e = itemGridChunkIndex[0][(x >> 6) + 64 * ((z >> 6) + 64 * (y >> 6))];
        if (e < 0)
            return 0;
        // A negative value means no brick record for this part of the chunk, which counts as an
        // empty cell.
        const int b = itemGridChunks[e][ChunkSlot(x, y, z)];
        return b < 0 ? 0 : itemGridBricks[b].counts[BrickSlot(x, y, z)];
    }
};

TEST_F(ItemGridTest, ItemIsFiledInEveryCellOfItsBoxAndFoundOnce)
{
    FileItem(7, 10, 4, 20, 11, 6, 20);   // 2 x 3 x 1 cells
    FileItem(8, 10, 4, 20, 10, 4, 20, ITEM_AK47);   // not a filed type
    RebuildItemGrid();
    int lists = 0;
    for (int y = 4; y <= 6; y++)
        for (int x = 10; x <= 11; x++)
            lists += CellCount(x, y, 20);
    // Item 8 shares cell (10, 4, 20), so filing it too would make this 7.
    EXPECT_EQ(lists, 6);
    // The item stands in six lists, yet the query must name it once.
    EXPECT_EQ(Query(10, 4, 20, 11, 6, 20), std::vector<int>{7});
    EXPECT_EQ(Query(0, 0, 0, 9, 9, 9), std::vector<int>{});
    EXPECT_EQ(itemGridChunkCount, 1);
    EXPECT_EQ(itemGridBrickCount, 1);
}

TEST_F(ItemGridTest, ACellKeepsThe32FirstValues)
{
    for (int i = 0; i < 33; i++)
        FileItem(i, 5, 5, 5, 5, 5, 5);
    RebuildItemGrid();
    // Item 32, the last in index order, is the one dropped.
    EXPECT_EQ(CellCount(5, 5, 5), 32);
    const std::vector<int> found = Query(5, 5, 5, 5, 5, 5);
    ASSERT_EQ(found.size(), 32u);
    EXPECT_EQ(found.front(), 0);
    EXPECT_EQ(found.back(), 31);
}

TEST_F(ItemGridTest, QueriesAreClippedToTheMap)
{
    FileItem(3, 0, 0, 0, 0, 0, 0);
    // The last cell of the map on all three axes: 64 x 64 - 1 = 4095 and 8 x 64 - 1 = 511.
    FileItem(4, 4095, 511, 4095, 4095, 511, 4095);
    FileItem(5, -10, -3, -10, -1, -1, -1);   // wholly outside: not filed
    RebuildItemGrid();
    EXPECT_EQ(Query(-5, -5, -5, 2, 2, 2), std::vector<int>{3});
    EXPECT_EQ(Query(4090, 500, 4090, 5000, 600, 5000), std::vector<int>{4});
    EXPECT_EQ(Query(-100, -100, -100, -1, -1, -1), std::vector<int>{});
    EXPECT_EQ(itemGridChunkCount, 2);
}

TEST_F(ItemGridTest, EmptyAfterARebuildWithoutLargeItems)
{
    FileItem(3, 0, 0, 0, 3, 3, 3);
    RebuildItemGrid();
    EXPECT_EQ(Query(0, 0, 0, 3, 3, 3).size(), 1u);
    items[3].inUse = 0;
    RebuildItemGrid();
    EXPECT_EQ(Query(0, 0, 0, 100, 100, 100), std::vector<int>{});
    EXPECT_EQ(itemGridChunkCount, 0);
    EXPECT_EQ(itemGridBrickCount, 0);
}

// A rebuild must forget every chunk the last one handed out, including the
// last entry of a map whose sides differ: a stale entry would name the record
// the new rebuild gives to another chunk and show the item where it is not.
TEST_F(ItemGridTest, ARebuildForgetsTheChunksOfTheLastOneOverTheWholeMap)
{
    ResetBlockMaps();
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 5, 3, 7, 4.0f);   // chunks of 64 cells a side
    ASSERT_NE(itemGridChunkIndex[0], nullptr);
    // Cell (318, 189, 443) lies in chunk (4, 2, 6), entry 4 + 5 x (6 + 7 x 2) = 104, the last of
    // the 105.
    const int far[3] = {5 * 64 - 2, 3 * 64 - 3, 7 * 64 - 5};
    FileItem(9, far[0], far[1], far[2], far[0], far[1], far[2]);
    RebuildItemGrid();
    ASSERT_EQ(Query(far[0], far[1], far[2], far[0], far[1], far[2]), std::vector<int>{9});
    FileItem(9, 70, 2, 130, 70, 2, 130);   // moved to chunk (1, 0, 2)
    RebuildItemGrid();
    EXPECT_EQ(Query(far[0], far[1], far[2], far[0], far[1], far[2]), std::vector<int>{});
    EXPECT_EQ(Query(70, 2, 130, 70, 2, 130), std::vector<int>{9});
    EXPECT_EQ(itemGridChunkCount, 1);
    // The strides here are 5 and 7, so CellCount can't be used. Chunk (1, 0, 2) is entry 11 and
    // gets record 0; the others, 104 among them, must be back at -1.
    for (int e = 0; e < 5 * 3 * 7; e++)
        EXPECT_EQ(itemGridChunkIndex[0][e], e == 1 + 5 * 2 ? 0 : -1) << "entry " << e;
}

TEST_F(ItemGridTest, AQueryReturnsTheFirst256ItemsInCellOrder)
{
    // 300 items, one per cell along x, filed in the opposite index order.
    for (int i = 0; i < 300; i++)
        FileItem(i, 299 - i, 1, 1, 299 - i, 1, 1);
    RebuildItemGrid();
    const std::vector<int> found = Query(0, 0, 0, 400, 2, 2);
    ASSERT_EQ(found.size(), 256u);
    // Cell x = 0 holds item 299, so the result follows the cells; index order would start with
    // item 0.
    EXPECT_EQ(found[0], 299);
    EXPECT_EQ(found[255], 299 - 255);
}

TEST_F(ItemGridTest, NoMoreThan512ChunkRecords)
{
    // 513 items, each alone in its own chunk.
    for (int i = 0; i < 513; i++) {
        // Chunks fill along x, then z: item 511 is in chunk (63, 0, 7) and item 512 in (0, 0, 8).
        const int x = 64 * (i % 64);
        const int z = 64 * (i / 64);
        FileItem(i, x, 0, z, x, 0, z);
    }
    RebuildItemGrid();
    EXPECT_EQ(itemGridChunkCount, ITEM_GRID_CHUNKS);
    EXPECT_EQ(Query(64 * 63, 0, 64 * 7, 64 * 63, 0, 64 * 7), std::vector<int>{511});
    EXPECT_EQ(Query(0, 0, 64 * 8, 0, 0, 64 * 8), std::vector<int>{});   // the 513th chunk
    // Chunk (5, 5, 5) is inside the map and has no record yet, so the -1 comes from the records
    // being used up.
    EXPECT_EQ(AllocItemGridChunk(0, 5, 5, 5), -1);
}

TEST_F(ItemGridTest, NoMoreThan2048BrickRecords)
{
    // One item over 64 x 33 bricks of one brick layer (2112 bricks).
    FileItem(9, 0, 0, 0, 8 * 64 - 1, 0, 8 * 33 - 1);
    RebuildItemGrid();
    EXPECT_EQ(itemGridBrickCount, ITEM_GRID_BRICKS);
    EXPECT_EQ(Query(0, 0, 0, 0, 0, 0), std::vector<int>{9});
    EXPECT_EQ(Query(8 * 63, 0, 8 * 32, 8 * 63, 0, 8 * 32), std::vector<int>{});
}

TEST_F(ItemGridTest, TheTest1SwitchGivesFourTimesTheBrickRecords)
{
    // The same 2112 bricks fit the larger grid whole.
    test1Option = 1;
    // The capacity is chosen when the memory is set up, so the switch must be set before this
    // call.
    ASSERT_EQ(InitItemGridMemory(), 1);
    EXPECT_EQ(itemGridBrickCapacity, ITEM_GRID_BRICKS_TEST1);
    FileItem(9, 0, 0, 0, 8 * 64 - 1, 0, 8 * 33 - 1);
    RebuildItemGrid();
    EXPECT_EQ(itemGridBrickCount, 64 * 33);
    EXPECT_EQ(Query(8 * 63, 0, 8 * 32, 8 * 63, 0, 8 * 32), std::vector<int>{9});
    test1Option = 0;
    ASSERT_EQ(InitItemGridMemory(), 1);
    EXPECT_EQ(itemGridBrickCapacity, ITEM_GRID_BRICKS);
    // Item 9 is still in use and no rebuild has run, so setting up the memory itself empties the
    // grid.
    EXPECT_EQ(itemGridBrickCount, 0);
}

TEST_F(ItemGridTest, AddItemToCellKeepsTheLow16BitsAndRefusesOutsideCells)
{
    AddItemToCell(0, 1, 2, 3, 0x12345);
    EXPECT_EQ(CellCount(1, 2, 3), 1);
    const int e = itemGridChunkIndex[0][0];
    const int b = itemGridChunks[e][ChunkSlot(1, 2, 3)];
    EXPECT_EQ(itemGridBricks[b].values[BrickSlot(1, 2, 3)][0], 0x2345);
    // 0x2345 has its two top bits clear, so the 14-bit mask leaves it whole.
    EXPECT_EQ(Query(1, 2, 3, 1, 2, 3), std::vector<int>{0x2345 & 0x3FFF});

    // A refused call must not take a chunk record. The cells tried are one before the map in x,
    // and one past it in x (4096) and in y (512).
    const int before = itemGridChunkCount;
    AddItemToCell(4, 1, 1, 1, 1);
    AddItemToCell(0, -1, 1, 1, 1);
    AddItemToCell(0, 64 * 64, 1, 1, 1);
    AddItemToCell(0, 1, 64 * 8, 1, 1);
    AddItemToCell(1, 1, 1, 1, 1);   // map 1 is not set up
    EXPECT_EQ(itemGridChunkCount, before);

    // Takes chunk coordinates, not cells. Record 0 already belongs to chunk (0, 0, 0), so the next
    // one is 1, and its slots start at -1, no brick.
    EXPECT_EQ(AllocItemGridChunk(0, 3, 0, 3), 1);
    EXPECT_EQ(itemGridChunks[1][0], -1);
    EXPECT_EQ(AllocItemGridChunk(0, 64, 0, 0), -1);
    EXPECT_EQ(AllocItemGridChunk(7, 0, 0, 0), -1);
}

} // namespace
