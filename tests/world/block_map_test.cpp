/*
 * Checks how cells are stored in and read back from block maps. A cell coordinate leads through
 * the map's chunk index to a chunk of 64 x 64 x 64 cells, then to a Brick of 8 x 8 x 8 cells, both
 * taken from limited pools on first write. Most cases call MakeMap first, write through the public
 * functions, then check both what the readers return and the global arrays bricks, blockMaps and
 * brickMeshes. Records are handed out in order from a known start, so exact record numbers can be
 * asserted. The later cases follow a quarter's mesh record as writes release it and a map setup
 * discards it.
 */
#include "world_fixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

// ---------------------------------------------------------------------------
// Addressing
// ---------------------------------------------------------------------------

TEST(BlockAddressing, SlotAndQuarterFormulas)
{
    // A slot packs the low three bits of each coordinate as y, z, x from high to low; the chunk
    // slot does the same with the coordinates shifted right by 3. For (73, 2, 17) the Brick slot
    // is 2 * 64 + 1 * 8 + 1 = 137, the chunk slot 2 * 8 + 1 = 17. The quarter is (y & 7) >> 1, so
    // y = 5 gives 2 and y = 8 starts again at 0.
    struct Case
    {
        int32_t x, y, z;
        int32_t brickSlot, chunkSlot, quarter;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 1, 0, 0},
        {0, 0, 1, 8, 0, 0},
        {0, 1, 0, 64, 0, 0},
        {7, 7, 7, 511, 0, 3},
        {8, 0, 0, 0, 1, 0},
        {0, 0, 8, 0, 8, 0},
        {0, 8, 0, 0, 64, 0},
        {63, 63, 63, 511, 511, 3},
        {64 + 9, 2, 17, (2 << 6) | (1 << 3) | 1, (2 << 3) | 1, 1},
        {0, 5, 0, 5 << 6, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrickSlot(c.x, c.y, c.z), c.brickSlot) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(ChunkSlot(c.x, c.y, c.z), c.chunkSlot) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(CellQuarter(c.y), c.quarter) << c.y;
    }
}

TEST_F(WorldTest, ChunkIndexEntryFollowsXThenZThenY)
{
    // Three different sizes make any swapped axis give a different entry. Chunk (2, 1, 3) lands on
    // 2 + 3 * (3 + 4) = 23, the last of the 24 entries.
    MakeMap(0, 3, 2, 4);
    StoreCell(0, 2 * 64 + 5, 1 * 64 + 3, 3 * 64 + 1, CELL_KIND_CUBE);
    const int32_t entry = 2 + 3 * (3 + 4 * 1);
    EXPECT_GE(blockMaps[0].chunkIndex[entry], 0);
    for (int i = 0; i < 3 * 2 * 4; ++i) {
        if (i != entry) {
            EXPECT_EQ(blockMaps[0].chunkIndex[i], -1) << i;
        }
    }
    const int32_t b = GetBrickIndex(0, 2 * 64 + 5, 1 * 64 + 3, 3 * 64 + 1);
    ASSERT_GE(b, 0);
    // Brick coordinates count across the whole map, not within the chunk: x = 133 gives 16.
    EXPECT_EQ(bricks[b].brickX, (2 * 64 + 5) >> 3);
    EXPECT_EQ(bricks[b].brickY, (64 + 3) >> 3);
    EXPECT_EQ(bricks[b].brickZ, (3 * 64 + 1) >> 3);
    EXPECT_EQ(bricks[b].map, 0);
}

TEST_F(WorldTest, InitBlockMapSetsBoxAndIdentity)
{
    const Vec3 origin{10, 20, 30};
    // Sizes are in chunks and the last argument is the edge of a cell, so x ends at 10 + 2 * 64 *
    // 4 = 522 and cellsPerUnit is its inverse, 1 / 4.
    InitBlockMap(1, &origin, 2, 1, 3, 4.0f);
    const BlockMap& m = blockMaps[1];
    EXPECT_EQ(m.inUse, 1);
    EXPECT_FLOAT_EQ(m.cellsPerUnit, 0.25f);
    EXPECT_FLOAT_EQ(m.boxMin.x, 10);
    EXPECT_FLOAT_EQ(m.boxMax.x, 10 + 2 * 64 * 4.0f);
    EXPECT_FLOAT_EQ(m.boxMax.y, 20 + 1 * 64 * 4.0f);
    EXPECT_FLOAT_EQ(m.boxMax.z, 30 + 3 * 64 * 4.0f);
    // The rotation is a 3 x 3 matrix in nine floats, with its diagonal at 0, 4 and 8.
    EXPECT_EQ(m.rotation.m[0], 1.0f);
    EXPECT_EQ(m.rotation.m[4], 1.0f);
    EXPECT_EQ(m.rotation.m[8], 1.0f);
    EXPECT_EQ(m.rotation.m[1], 0.0f);
    ASSERT_NE(itemGridChunkIndex[1], nullptr);

    // Map numbers above 3 are ignored.
    InitBlockMap(4, &origin, 2, 1, 3, 4.0f);
    // The map number is signed, so the lower bound has to be checked as well as the upper one.
    InitBlockMap(-1, &origin, 2, 1, 3, 4.0f);
}

// ---------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------

TEST_F(WorldTest, ReadersRefuseCellsOutsideTheMap)
{
    // The map is 128 x 64 x 128 cells. Filling both extreme corners shows that the bounds are
    // inclusive there, and that a 0 read just outside comes from the refusal.
    MakeMap(0, 2, 1, 2);
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 1);
    StoreCell(0, 127, 63, 127, CELL_KIND_CUBE | 2);
    struct Case
    {
        // The rows cover map numbers on both sides of the range, one step below and one past the
        // end on each axis, a map that was not set up, and the lowest integer.
        int32_t map, x, y, z;
    } refused[] = {
        {4, 0, 0, 0},   {-1, 0, 0, 0}, {0, -1, 0, 0},  {0, 0, -1, 0}, {0, 0, 0, -1},
        {0, 128, 0, 0}, {0, 0, 64, 0}, {0, 0, 0, 128}, {1, 0, 0, 0},  {0, INT32_MIN, 0, 0},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(GetCell(c.map, c.x, c.y, c.z), 0u);
        EXPECT_EQ(GetCellOrigin(c.map, c.x, c.y, c.z), 0u);
        // Face values are read unsigned, 0 to 0xFFFF, so -1 cannot be confused with stored data,
        // whereas a refused cell word reads as 0, the same as an empty cell.
        EXPECT_EQ(GetCellFaceData(c.map, c.x, c.y, c.z, 0), -1);
        EXPECT_EQ(GetCellFaceData7(c.map, c.x, c.y, c.z), -1);
        EXPECT_EQ(GetCellFaceMask(c.map, c.x, c.y, c.z), 0);
        EXPECT_EQ(SetCellFaceMask(c.map, c.x, c.y, c.z, 5), -1);
        EXPECT_EQ(GetPropCell(c.map, c.x, c.y, c.z), 0u);
        EXPECT_EQ(GetPropParam(c.map, c.x, c.y, c.z, 0), -1);
        EXPECT_EQ(GetItemSetCell(c.map, c.x, c.y, c.z), 0);
        EXPECT_EQ(GetItemSetSpawnMask(c.map, c.x, c.y, c.z), 0);
        EXPECT_EQ(GetBrickIndex(c.map, c.x, c.y, c.z), -1);
        // Writers outside the map create nothing.
        StoreCell(c.map, c.x, c.y, c.z, CELL_KIND_CUBE);
        SetPropCell(c.map, c.x, c.y, c.z, CELL_KIND_BLOCK);
        SetItemSetCell(c.map, c.x, c.y, c.z, 3);
    }
    // These are the Bricks of the two corner cells; a higher count would mean that a refused write
    // had still taken a record.
    EXPECT_EQ(CountBricksInUse(), 2);
    EXPECT_EQ(GetCell(0, 127, 63, 127), CELL_KIND_CUBE | 2u);
}

TEST_F(WorldTest, MapNeverSetUpRefusesEverything)
{
    EXPECT_EQ(GetCell(2, 0, 0, 0), 0u);
    StoreCell(2, 0, 0, 0, CELL_KIND_CUBE);
    EXPECT_EQ(CountBricksInUse(), 0);
}

// ---------------------------------------------------------------------------
// Allocation
// ---------------------------------------------------------------------------

TEST_F(WorldTest, FirstWriteTakesOneChunkAndOneBrick)
{
    // Setting up a map reserves no chunk; the first write does.
    MakeMap(0, 4, 2, 4);
    EXPECT_EQ(CountChunksInUse(0), 0);
    StoreCell(0, 70, 3, 5, CELL_KIND_CUBE | 0x3F);
    EXPECT_EQ(CountChunksInUse(0), 1);
    EXPECT_EQ(CountBricksInUse(), 1);
    const int32_t b = GetBrickIndex(0, 70, 3, 5);
    ASSERT_GE(b, 0);
    // A new Brick starts dirty with no quarter meshed, so all of it is due for meshing.
    EXPECT_EQ(bricks[b].dirty, 1);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(bricks[b].meshSlots[q], BRICK_MESH_NONE);

    // A second write into the same Brick takes nothing more.
    StoreCell(0, 71, 7, 0, CELL_KIND_CUBE);
    EXPECT_EQ(CountChunksInUse(0), 1);
    EXPECT_EQ(CountBricksInUse(), 1);
    // A write into another Brick of the same chunk takes one Brick.
    StoreCell(0, 64, 8, 0, CELL_KIND_CUBE);
    EXPECT_EQ(CountChunksInUse(0), 1);
    EXPECT_EQ(CountBricksInUse(), 2);
    EXPECT_EQ(GetCell(0, 70, 3, 5), CELL_KIND_CUBE | 0x3Fu);
}

TEST_F(WorldTest, NonAllocatingWritersCreateNothing)
{
    // These five calls only change a Brick that already exists. Something that allocates, such as
    // StoreCell, SetItemSetCell or SetPropBlock, has to come first, or the value is lost; only
    // SetCellFaceMask reports it, with -1.
    MakeMap(0, 2, 1, 2);
    StorePropCell(0, 1, 1, 1, CELL_KIND_BLOCK | 3);
    SetFixtureCell(0, 1, 1, 1, 6);
    SetItemSetSpawnMask(0, 1, 1, 1, 5);
    MarkBrickDirty(0, 1, 1, 1);
    EXPECT_EQ(SetCellFaceMask(0, 1, 1, 1, 7), -1);
    EXPECT_EQ(CountBricksInUse(), 0);
    EXPECT_EQ(CountChunksInUse(0), 0);
}

TEST_F(WorldTest, BrickPoolExhaustionDropsTheWrite)
{
    MakeMap(0, 4, 4, 4);
    // 16 x 16 x 16 bricks in 2 x 2 x 2 chunks use the whole pool.
    for (int32_t by = 0; by < 16; ++by)
        for (int32_t bz = 0; bz < 16; ++bz)
            for (int32_t bx = 0; bx < 16; ++bx)
                StoreCell(0, bx * 8, by * 8, bz * 8, CELL_KIND_CUBE | 1);
    // Stepping by 8 cells puts each write in its own Brick: 16 * 16 * 16 = 4096.
    EXPECT_EQ(CountBricksInUse(), MAX_BRICKS);
    // The 4097th Brick: nothing is written, reading still gives 0.
    StoreCell(0, 200, 0, 0, CELL_KIND_CUBE | 1);
    SetPropCell(0, 200, 0, 0, CELL_KIND_BLOCK | 1);
    SetItemSetCell(0, 200, 0, 0, 5);
    EXPECT_EQ(GetCell(0, 200, 0, 0), 0u);
    EXPECT_EQ(GetBrickIndex(0, 200, 0, 0), -1);
    // Writes into existing Bricks still work.
    StoreCell(0, 1, 0, 0, CELL_KIND_CUBE | 2);
    // Cell (1, 0, 0) lies in the first Brick, so this write needs no allocation and a full pool
    // does not matter.
    EXPECT_EQ(GetCell(0, 1, 0, 0), CELL_KIND_CUBE | 2u);
}

TEST_F(WorldTest, ChunkExhaustionDropsTheWrite)
{
    // The map has room for 32 * 32 = 1024 chunks, more than one map may take, so the chunk limit
    // is reached while the map still has free places.
    MakeMap(0, 32, 1, 32);
    for (int32_t i = 0; i < MAX_MAP_CHUNKS; ++i)
        StoreCell(0, (i % 32) * 64, 0, (i / 32) * 64, CELL_KIND_CUBE | 1);
    EXPECT_EQ(CountChunksInUse(0), MAX_MAP_CHUNKS);
    StoreCell(0, 0, 0, 16 * 64, CELL_KIND_CUBE | 1);
    EXPECT_EQ(GetCell(0, 0, 0, 16 * 64), 0u);
    // One Brick per chunk: the refused write must not leave a Brick taken without a chunk to hold
    // it.
    EXPECT_EQ(CountBricksInUse(), MAX_MAP_CHUNKS);
}

TEST_F(WorldTest, AllocatorsRefuseBadArguments)
{
    MakeMap(0, 2, 1, 2);
    // The map is 2 x 1 x 2 chunks, so chunk x = 2 and y = 1 are the first values out of range.
    EXPECT_EQ(AllocBlockChunk(4, 0, 0, 0), -1);
    EXPECT_EQ(AllocBlockChunk(0, -1, 0, 0), -1);
    EXPECT_EQ(AllocBlockChunk(0, 2, 0, 0), -1);
    EXPECT_EQ(AllocBlockChunk(0, 0, 1, 0), -1);
    EXPECT_EQ(AllocBrick(0, 512, 0, 0, 0), -1);
    EXPECT_EQ(AllocBrick(0, -1, 0, 0, 0), -1);
    // Two chunks are 16 Bricks wide, so Brick coordinate 16 is the first one past the edge.
    EXPECT_EQ(AllocBrick(0, 0, 16, 0, 0), -1);
    EXPECT_EQ(AllocBrick(0, 0, 0, -1, 0), -1);
    EXPECT_EQ(CountBricksInUse(), 0);
}

// ---------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------

TEST_F(WorldTest, ExtensionWordLeadsBackToItsOrigin)
{
    MakeMap(0, 1, 1, 1);
    StoreCell(0, 7, 4, 9, CELL_KIND_BLOCK | 42);
    // An extension word holds the distance back to the origin cell: y from bit 16, z from bit 8, x
    // in the low byte. From (10, 5, 11), going back (3, 1, 2) gives (7, 4, 9).
    const CellValue ext = CELL_KIND_EXTENSION | 1u << 16 | 2u << 8 | 3u;
    StoreCell(0, 10, 5, 11, ext);
    EXPECT_EQ(GetCell(0, 10, 5, 11), ext);
    EXPECT_EQ(GetCellOrigin(0, 10, 5, 11), CELL_KIND_BLOCK | 42u);
    EXPECT_EQ(MakeExtensionWord(3, 1, 2), ext);

    StorePropCell(0, 7, 4, 9, CELL_KIND_BLOCK | 43);
    SetPropCell(0, 7, 4, 9, CELL_KIND_BLOCK | 43);
    // The same word in the prop layer must resolve to 43, not 42, because each layer looks up its
    // origin among its own cells.
    SetPropCell(0, 10, 5, 11, ext);
    EXPECT_EQ(GetPropCellOrigin(0, 10, 5, 11), CELL_KIND_BLOCK | 43u);
    // An extension pointing outside the map reads 0.
    StoreCell(0, 0, 0, 0, CELL_KIND_EXTENSION | 5u);
    EXPECT_EQ(GetCellOrigin(0, 0, 0, 0), 0u);
}

TEST_F(WorldTest, FaceDataReadsUnsignedAndOutOfRangeSlotsReadSlotZero)
{
    MakeMap(0, 1, 1, 1);
    StoreCell(0, 1, 2, 3, CELL_KIND_CUBE);
    const int32_t b = GetBrickIndex(0, 1, 2, 3);
    ASSERT_GE(b, 0);
    // Writes the array directly, so that the readers are tested apart from any writer.
    int16_t* f = bricks[b].faceData[BrickSlot(1, 2, 3)];
    for (int k = 0; k < 8; ++k)
        f[k] = (int16_t)(100 + k);
    f[7] = -2;
    EXPECT_EQ(GetCellFaceData(0, 1, 2, 3, 3), 103);
    EXPECT_EQ(GetCellFaceData7(0, 1, 2, 3), 0xFFFE);
    // A slot outside 0 to 7 falls back to slot 0 instead of reading a neighbouring cell's data; it
    // does not give -1, which is kept for refused cells.
    EXPECT_EQ(GetCellFaceData(0, 1, 2, 3, 8), 100);
    EXPECT_EQ(GetCellFaceData(0, 1, 2, 3, -1), 100);
    EXPECT_EQ(GetCellFaceData(0, 1, 2, 3, 1 << 30), 100);

    // Prop parameters keep only their low 8 bits: 0x1FF and -1 both read back as 0xFF.
    const int16_t params[8] = {1, 2, 0x1FF, 4, 5, 6, 7, -1};
    SetPropBlock(0, 1, 2, 3, CELL_KIND_BLOCK, params);
    EXPECT_EQ(GetPropParam(0, 1, 2, 3, 2), 0xFF);
    EXPECT_EQ(GetPropParam(0, 1, 2, 3, 7), 0xFF);
    EXPECT_EQ(GetPropParam(0, 1, 2, 3, 99), 1);
}

TEST_F(WorldTest, ItemSetCellClearsSpawnMaskButNotTheReverse)
{
    MakeMap(0, 1, 1, 1);
    SetItemSetCell(0, 4, 4, 4, 9);
    const int32_t b = GetBrickIndex(0, 4, 4, 4);
    ASSERT_GE(b, 0);
    // Placing a set does not count as a change of items, but writing its spawn mask does.
    EXPECT_EQ(bricks[b].itemsChanged, 0);
    SetItemSetSpawnMask(0, 4, 4, 4, 0b101);
    EXPECT_EQ(GetItemSetSpawnMask(0, 4, 4, 4), 0b101);
    EXPECT_EQ(GetItemSetCell(0, 4, 4, 4), 9);
    EXPECT_EQ(bricks[b].itemsChanged, 1);
    // Placing another set clears the mask, so a mask does not outlive the set it was written for.
    // A caller that needs both must set the cell first and the mask second.
    SetItemSetCell(0, 4, 4, 4, 10);
    EXPECT_EQ(GetItemSetSpawnMask(0, 4, 4, 4), 0);
    EXPECT_EQ(GetItemSetCell(0, 4, 4, 4), 10);
}

TEST_F(WorldTest, SetPropBlockWritesExtensionsOnlyForBlockWords)
{
    MakeMap(0, 1, 1, 1);
    // The size has to be set before SetPropBlock, which uses it to decide the cells to cover: here
    // x 10 to 11, y 5 and z 20 to 22.
    SetBlockTypeSize(77, 2, 1, 3);
    const int16_t params[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetPropBlock(0, 10, 5, 20, CELL_KIND_BLOCK | 77, params);
    EXPECT_EQ(GetPropCell(0, 10, 5, 20), CELL_KIND_BLOCK | 77u);
    EXPECT_EQ(GetPropCell(0, 11, 5, 22), MakeExtensionWord(1, 0, 2));
    EXPECT_EQ(GetPropCellOrigin(0, 11, 5, 22), CELL_KIND_BLOCK | 77u);
    EXPECT_EQ(GetPropCell(0, 12, 5, 20), 0u);
    EXPECT_EQ(GetPropParam(0, 10, 5, 20, 4), 5);

    // A word that is not kind 4 stores nothing, but still releases the
    // quarter and marks the Brick dirty.
    const int32_t b = GetBrickIndex(0, 30, 3, 30);
    EXPECT_EQ(b, -1);
    SetPropBlock(0, 30, 3, 30, CELL_KIND_CUBE | 5, params);
    const int32_t nb = GetBrickIndex(0, 30, 3, 30);
    ASSERT_GE(nb, 0);
    // The first call only created the Brick. Both fields are put into a settled state so that the
    // effect of the second call can be seen; y = 3 belongs to quarter 1.
    bricks[nb].dirty = 0;
    bricks[nb].meshSlots[1] = BRICK_MESH_EMPTY;
    SetPropBlock(0, 30, 3, 30, CELL_KIND_CUBE | 5, params);
    EXPECT_EQ(GetPropCell(0, 30, 3, 30), 0u);
    EXPECT_EQ(bricks[nb].dirty, 1);
    EXPECT_EQ(bricks[nb].meshSlots[1], BRICK_MESH_NONE);
}

TEST_F(WorldTest, WritersReleaseOnlyTheirQuarter)
{
    MakeMap(0, 1, 1, 1);
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    ASSERT_GE(b, 0);
    // All records are free, so the claims return 0 to 3 in order, and each quarter's record number
    // equals the quarter.
    for (int q = 0; q < 4; ++q)
        ASSERT_EQ(ClaimBrickMesh(b, q), q);
    // Cleared so that the checks below show which writers set it again.
    bricks[b].dirty = 0;

    SetFixtureCell(0, 1, 5, 1, 6);  // y = 5: quarter 2
    EXPECT_EQ(bricks[b].meshSlots[2], BRICK_MESH_NONE);
    // A release clears both ends of the link: the Brick's slot and the record's owner.
    EXPECT_EQ(brickMeshes[2].owner, -1);
    EXPECT_EQ(bricks[b].meshSlots[0], 0);
    EXPECT_EQ(bricks[b].meshSlots[1], 1);
    EXPECT_EQ(bricks[b].meshSlots[3], 3);
    EXPECT_EQ(bricks[b].dirty, 0);  // fixtures do not rebuild the cell layer

    SetItemSetCell(0, 1, 7, 1, 2);  // quarter 3
    EXPECT_EQ(bricks[b].meshSlots[3], BRICK_MESH_NONE);
    // StorePropCell writes just the word; SetPropCell also releases the quarter and marks the
    // Brick dirty.
    StorePropCell(0, 1, 0, 1, CELL_KIND_BLOCK);  // no release
    EXPECT_EQ(bricks[b].meshSlots[0], 0);
    SetPropCell(0, 1, 2, 1, CELL_KIND_BLOCK);  // quarter 1, dirty
    EXPECT_EQ(bricks[b].meshSlots[1], BRICK_MESH_NONE);
    EXPECT_EQ(bricks[b].dirty, 1);
}

// A fixture or item set written at run time into a quarter that was meshed
// empty must be meshed again, or it would never be drawn.
TEST_F(WorldTest, FixtureAndItemSetWritesIntoAnEmptyQuarterAreMeshedAgain)
{
    MakeMap(0, 1, 1, 1);
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    ASSERT_GE(b, 0);
    // BRICK_MESH_EMPTY means meshed with nothing to draw, while BRICK_MESH_NONE means still to be
    // meshed. A writer that released only quarters holding a real record would leave these as they
    // are.
    for (int q = 0; q < 4; ++q)
        bricks[b].meshSlots[q] = BRICK_MESH_EMPTY;
    SetFixtureCell(0, 2, 0, 2, 0x7001);
    EXPECT_EQ(bricks[b].meshSlots[0], BRICK_MESH_NONE);
    SetItemSetCell(0, 2, 4, 2, 3);
    EXPECT_EQ(bricks[b].meshSlots[2], BRICK_MESH_NONE);
    EXPECT_EQ(bricks[b].meshSlots[1], BRICK_MESH_EMPTY);
    EXPECT_EQ(bricks[b].meshSlots[3], BRICK_MESH_EMPTY);
}

TEST_F(WorldTest, InitBlockMapDiscardsItsBricksAndFreesEveryMeshRecord)
{
    MakeMap(0, 2, 1, 2);
    MakeMap(1, 1, 1, 1);
    StoreCell(0, 3, 3, 3, CELL_KIND_CUBE);
    StoreCell(1, 3, 3, 3, CELL_KIND_CUBE);
    const int32_t b0 = GetBrickIndex(0, 3, 3, 3);
    const int32_t b1 = GetBrickIndex(1, 3, 3, 3);
    ASSERT_GE(b0, 0);
    ASSERT_GE(b1, 0);
    // One record belongs to each map, in different quarters, to show that setting up map 0 also
    // takes back the record of map 1.
    ClaimBrickMesh(b0, 0);
    ClaimBrickMesh(b1, 1);

    std::vector<int> released;
    // The hook is a plain function pointer, so the lambda cannot capture; a static pointer lets it
    // reach the local vector.
    static std::vector<int>* sink;
    sink = &released;
    geometrySlotRelease = [](int32_t pool, int32_t slot) { sink->push_back(pool * 10000 + slot); };
    MakeMap(0, 2, 1, 2);
    // The hook is removed before the vector goes out of scope, or a later release would write
    // through a dangling pointer.
    geometrySlotRelease = nullptr;

    EXPECT_EQ(GetCell(0, 3, 3, 3), 0u);
    EXPECT_EQ(bricks[b0].inUse, 0);
    EXPECT_EQ(CountChunksInUse(0), 0);
    // Map 1 keeps its cells; its quarter no longer names a freed record.
    EXPECT_EQ(GetCell(1, 3, 3, 3), CELL_KIND_CUBE);
    // The Brick of map 1 has to forget its record too, or it would point at one that the next
    // claim can give to another Brick.
    EXPECT_EQ(bricks[b1].meshSlots[1], BRICK_MESH_NONE);
    for (int n = 0; n < MAX_BRICK_MESHES; ++n)
        ASSERT_EQ(brickMeshes[n].owner, -1) << n;
    EXPECT_EQ(nextBrickMesh, 0);
    // Both records' GPU slots went back to pools 0, 3 and 5.
    EXPECT_EQ(released.size(), 6u);
}

// Pages of the Brick pool the system holds for the process.
static size_t ResidentBrickPoolPages()
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // mincore accepts only a page-aligned address, so the start is rounded down and the length
    // grows by the same amount.
    const uintptr_t first = (uintptr_t)bricks & ~(uintptr_t)(page - 1);
    const size_t bytes = (uintptr_t)bricks + sizeof(Brick) * MAX_BRICKS - first;
    std::vector<unsigned char> states((bytes + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), bytes, states.data()) != 0)
        return (size_t)-1;
    size_t resident = 0;
    // Only the lowest bit of each status byte says whether the page is resident.
    for (const unsigned char s : states)
        resident += s & 1u;
    return resident;
}

// Setting up a map on a fresh pool touches none of its records (the pool is
// about 100 MB of zeroed memory, committed only where touched); the walks
// stop past the highest record ever handed out, which stays put when the
// map discards its Bricks and their records are taken again.
TEST_F(WorldTest, BrickPoolWalksStopPastTheHighestRecordHandedOut)
{
    // Starts from a new pool, because pages touched earlier would count as resident.
    ResetBlockMaps();
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    EXPECT_EQ(brickPoolExtent, 0);
    MakeMap(0, 3, 2, 2);
    MakeMap(1, 1, 1, 1);
    // With 4 KiB pages the bound is 256 KiB, far below the size of the pool, so a walk over all
    // records would exceed it.
    EXPECT_LT(ResidentBrickPoolPages(), (size_t)64);

    StoreCell(0, 70, 9, 3, CELL_KIND_CUBE);
    StoreCell(1, 5, 60, 41, CELL_KIND_CUBE);
    StoreCell(0, 130, 100, 77, CELL_KIND_CUBE);
    // The three writes take records 0, 1 and 2 in order, with record 1 going to map 1.
    EXPECT_EQ(brickPoolExtent, 3);
    const int32_t kept = GetBrickIndex(1, 5, 60, 41);
    ASSERT_EQ(kept, 1);

    // Frees records 0 and 2 around the one still in use. The extent is a high-water mark, so it
    // stays 3 and walks still reach record 1.
    MakeMap(0, 3, 2, 2);
    EXPECT_EQ(bricks[0].inUse, 0);
    EXPECT_EQ(bricks[2].inUse, 0);
    EXPECT_EQ(bricks[1].inUse, 1);
    EXPECT_EQ(brickPoolExtent, 3);
    StoreCell(0, 11, 70, 100, CELL_KIND_CUBE);
    // The lowest free record is used again, so the extent does not grow.
    EXPECT_EQ(GetBrickIndex(0, 11, 70, 100), 0);
    EXPECT_EQ(brickPoolExtent, 3);
    EXPECT_EQ(GetCell(1, 5, 60, 41), CELL_KIND_CUBE);

    ResetBlockMaps();
    EXPECT_EQ(brickPoolExtent, 0);
}
