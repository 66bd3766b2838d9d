/*
 * Checks what editing one cell does to that cell and its neighbours. SetCell stores cubes, whose
 * low six bits tell which sides show, and blocks, whose covered polygons are recorded in a face
 * mask; both are updated on either side of the edited cell, and ClearCell makes a neighbouring
 * cube's side show again. BreakPropPart works on the separate prop word, marking a broken part
 * there and, on the host, posting a game event. Except for the direct calls to UpdateFaceMask, the
 * tests need MakeMap on map 0 before any edit.
 */
#include "world_fixture.h"

#include "sim/game_events.h"
#include "world/cell_edit.h"

namespace {

// A face value of 0 counts as present; only negative values such as the -1 below mean that the
// face has none.
const int16_t ALL_FACES[8] = {0, 0, 0, 0, 0, 0, 0, 0};
const int16_t NO_FACES[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// Bits from 0x01 to 0x20 stand for the sides -y, +z, -x, -z, +x and +y in that order. A set bit
// means the side shows, so 0x3F is a cube with nothing against it.
CellValue CubeBits(int32_t x, int32_t y, int32_t z)
{
    return GetCell(0, x, y, z) & 0x3F;
}

} // namespace

// ---------------------------------------------------------------------------
// Cubes
// ---------------------------------------------------------------------------

TEST_F(WorldTest, SideBySideCubesHideTheirSharedFaces)
{
    MakeMap(0, 1, 1, 1);
    SetCell(0, 4, 3, 4, CELL_KIND_CUBE, ALL_FACES);
    EXPECT_EQ(CubeBits(4, 3, 4), 0x3Fu);
    SetCell(0, 5, 3, 4, CELL_KIND_CUBE, ALL_FACES);
    EXPECT_EQ(CubeBits(4, 3, 4), 0x3Fu & ~0x10u);
    EXPECT_EQ(CubeBits(5, 3, 4), 0x3Fu & ~0x04u);
    ClearCell(0, 5, 3, 4);
    EXPECT_EQ(CubeBits(4, 3, 4), 0x3Fu);
    EXPECT_EQ(GetCell(0, 5, 3, 4), 0u);
}

TEST_F(WorldTest, NeighbourTableCoversAllSixSides)
{
    MakeMap(0, 1, 1, 1);
    struct Case
    {
        int32_t dx, dy, dz;
        CellValue cellBit, neighbourBit;
    } cases[] = {
        {0, -1, 0, 0x01, 0x20}, {0, 1, 0, 0x20, 0x01}, {0, 0, 1, 0x02, 0x08},
        {0, 0, -1, 0x08, 0x02}, {-1, 0, 0, 0x04, 0x10}, {1, 0, 0, 0x10, 0x04},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty world, since cubes left by the previous case would hide
        // further sides. The memory must be set up again before MakeMap can be used.
        ResetBlockWorld();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        MakeMap(0, 1, 1, 1);
        // The neighbour goes in first, so the second SetCell has to correct a cube that is already
        // stored as well as work out its own sides.
        SetCell(0, 10 + c.dx, 10 + c.dy, 10 + c.dz, CELL_KIND_CUBE, ALL_FACES);
        SetCell(0, 10, 10, 10, CELL_KIND_CUBE, ALL_FACES);
        EXPECT_EQ(CubeBits(10, 10, 10), 0x3Fu & ~c.cellBit) << c.dx << c.dy << c.dz;
        EXPECT_EQ(CubeBits(10 + c.dx, 10 + c.dy, 10 + c.dz), 0x3Fu & ~c.neighbourBit);
        ClearCell(0, 10, 10, 10);
        EXPECT_EQ(CubeBits(10 + c.dx, 10 + c.dy, 10 + c.dz), 0x3Fu);
    }
}

TEST_F(WorldTest, BottomRowNeverShowsItsUnderside)
{
    MakeMap(0, 1, 1, 1);
    SetCell(0, 2, 0, 2, CELL_KIND_CUBE, ALL_FACES);
    // At y = 0 the -y bit is cleared although no cube lies below; at y = 1 the same empty space
    // leaves it set.
    EXPECT_EQ(CubeBits(2, 0, 2), 0x3Eu);
    SetCell(0, 6, 1, 6, CELL_KIND_CUBE, ALL_FACES);
    EXPECT_EQ(CubeBits(6, 1, 6), 0x3Fu);
}

TEST_F(WorldTest, CubeWordIsNormalisedAndFaceValuesSetPresenceBits)
{
    MakeMap(0, 1, 1, 1);
    const int16_t faces[8] = {5, -1, 0, -1, -1, -1, -1, 7};
    SetCell(0, 3, 3, 3, CELL_KIND_CUBE | 0x02FF1234u, faces);
    // The side bits given by the caller are replaced by computed ones, and bits 16 to 23 are
    // dropped, while 0x02000000 is kept. Face value k sets bit 6 + k when it is not negative:
    // entries 0, 2 and 7 give 0x40, 0x100 and 0x2000, so the word is 0x4200217F.
    EXPECT_EQ(GetCell(0, 3, 3, 3), 0x4000003Fu | 0x02000000u | 0x40u | 0x100u | 0x2000u);
    EXPECT_EQ(GetCellFaceData(0, 3, 3, 3, 0), 5);
    // Face data reads back unsigned, so an absent face is 0xFFFF and not -1.
    EXPECT_EQ(GetCellFaceData(0, 3, 3, 3, 1), 0xFFFF);
    EXPECT_EQ(GetCellFaceData7(0, 3, 3, 3), 7);
}

TEST_F(WorldTest, SetCellIgnoresZeroAndOtherKinds)
{
    MakeMap(0, 1, 1, 1);
    SetCell(0, 1, 1, 1, CELL_KIND_CUBE, ALL_FACES);
    const int32_t b = GetBrickIndex(0, 1, 1, 1);
    // Reset here so that the check below can show that ignored writes do not even mark the brick
    // for rebuilding.
    bricks[b].dirty = 0;
    SetCell(0, 1, 1, 1, 0, ALL_FACES);
    EXPECT_EQ(CubeBits(1, 1, 1), 0x3Fu);
    for (CellValue kind : {0x20000000u, CELL_KIND_EXTENSION, 0x60000000u, 0xA0000000u, 0xE0000000u}) {
        SetCell(0, 1, 1, 1, kind | 5, ALL_FACES);
        EXPECT_EQ(GetCell(0, 1, 1, 1) & CELL_KIND_MASK, CELL_KIND_CUBE);
    }
    EXPECT_EQ(bricks[b].dirty, 0);
    SetCell(0, -1, 0, 0, CELL_KIND_CUBE, ALL_FACES);
    SetCell(0, 64, 0, 0, CELL_KIND_CUBE, ALL_FACES);
    // The two writes outside the map must not allocate a brick, so only the one from the first
    // cube is in use.
    EXPECT_EQ(CountBricksInUse(), 1);
}

// ---------------------------------------------------------------------------
// BlockTypes and face masks
// ---------------------------------------------------------------------------

TEST_F(WorldTest, MultiCellBlockWritesExtensionCells)
{
    MakeMap(0, 1, 1, 1);
    SetBlockTypeSize(300, 2, 1, 3);
    SetCell(0, 10, 5, 20, CELL_KIND_BLOCK | 300, NO_FACES);
    EXPECT_EQ(GetCell(0, 10, 5, 20), CELL_KIND_BLOCK | 300u);
    // An extension cell stores its offset from the origin, x in the low byte and z from bit 8:
    // (11, 5, 22) is 1 and 2 away from (10, 5, 20), hence 0x201. GetCellOrigin uses this to return
    // the origin's word.
    EXPECT_EQ(GetCell(0, 11, 5, 22), 0xC0000201u);
    int extensions = 0;
    for (int z = 20; z < 23; ++z)
        for (int x = 10; x < 12; ++x)
            if ((GetCell(0, x, 5, z) & CELL_KIND_MASK) == CELL_KIND_EXTENSION)
                ++extensions;
    // The size 2 x 1 x 3 covers six cells, one of which is the origin.
    EXPECT_EQ(extensions, 5);
    EXPECT_EQ(GetCell(0, 12, 5, 20), 0u);
    EXPECT_EQ(GetCell(0, 10, 6, 20), 0u);
    EXPECT_EQ(GetCellOrigin(0, 11, 5, 22), CELL_KIND_BLOCK | 300u);

    // Clearing the origin leaves its extension cells.
    ClearCell(0, 10, 5, 20);
    EXPECT_EQ(GetCell(0, 10, 5, 20), 0u);
    EXPECT_EQ(GetCell(0, 11, 5, 22), 0xC0000201u);
}

TEST_F(WorldTest, MatchingFacesAlongZAndXSetFaceMaskBits)
{
    MakeMap(0, 1, 1, 1);
    BuildUnitCubeType(500);
    // Mask bits are numbered by polygon index within the type, not by side, so the expected values
    // below depend on this staging order.
    ASSERT_EQ(blockTypes[500].facePolygonCount, 6);
    // Face polygons in staged order: -x 0, -y 1, -z 2, +z 3, +y 4, +x 5.
    SetCell(0, 5, 5, 5, CELL_KIND_BLOCK | 500, NO_FACES);
    EXPECT_EQ(GetCellFaceMask(0, 5, 5, 5), 0);
    SetCell(0, 5, 5, 6, CELL_KIND_BLOCK | 500, NO_FACES);
    EXPECT_EQ(GetCellFaceMask(0, 5, 5, 5), 1 << 3);  // its +z polygon
    EXPECT_EQ(GetCellFaceMask(0, 5, 5, 6), 1 << 2);  // its -z polygon
    SetCell(0, 6, 5, 5, CELL_KIND_BLOCK | 500, NO_FACES);
    // The new neighbour adds bit 5 for the +x polygon and keeps bit 3 from the earlier edit; a
    // mask gathers the results of separate edits.
    EXPECT_EQ(GetCellFaceMask(0, 5, 5, 5), (1 << 3) | (1 << 5));
    EXPECT_EQ(GetCellFaceMask(0, 6, 5, 5), 1 << 0);
}

TEST_F(WorldTest, UpdateFaceMaskNeedsExactMatchesAndClearsItsFaceFirst)
{
    BuildUnitCubeType(10);
    // Type 11: a +z face polygon covering only half of the face.
    ResetStaging();
    // The quad spans the full width but only y from 0 to 0.5, so it lies on the +z side without
    // matching a full face there.
    StageTestQuad({0, 0.5f, 1}, {1, 0.5f, 1}, {1, 0, 1}, {0, 0, 1}, 0);
    SetBlockTypeSize(11, 1, 1, 1);
    FinishBlockType(11);
    ASSERT_EQ(blockTypes[11].polygonFaces[0], 3);

    EXPECT_EQ(UpdateFaceMask(10, 3, 0, 10), 1 << 3);
    EXPECT_EQ(UpdateFaceMask(11, 3, 0, 10), 0);
    // Bits of other faces stay; the face's own bits are recomputed.
    EXPECT_EQ(UpdateFaceMask(10, 3, (1 << 3) | (1 << 1), 11), 1 << 1);
    // Out-of-range faces and ids leave the mask unchanged.
    EXPECT_EQ(UpdateFaceMask(10, 6, 0x55, 10), 0x55);
    EXPECT_EQ(UpdateFaceMask(10, -1, 0x55, 10), 0x55);
    EXPECT_EQ(UpdateFaceMask(-1, 3, 0x55, 10), 0x55);
    EXPECT_EQ(UpdateFaceMask(10, 3, 0x55, 70000), 0x55);
}

TEST_F(WorldTest, ExtensionNeighbourIsNotConsulted)
{
    MakeMap(0, 1, 1, 1);
    BuildUnitCubeType(500);
    SetBlockTypeSize(501, 2, 1, 1);
    SetCell(0, 1, 1, 1, CELL_KIND_BLOCK | 501, NO_FACES);  // extension at (2, 1, 1)
    // The cell at x = 3 touches the extension at x = 2, not the origin at x = 1, so its -x polygon
    // (bit 0) stays uncovered.
    SetCell(0, 3, 1, 1, CELL_KIND_BLOCK | 500, NO_FACES);
    EXPECT_EQ(GetCellFaceMask(0, 3, 1, 1), 0);
}

// ---------------------------------------------------------------------------
// BreakPropPart
// ---------------------------------------------------------------------------

TEST_F(WorldTest, BreakPropPartSetsTheBitAndPostsOnTheHostOnly)
{
    ResetGameEvents();
    MakeMap(0, 1, 1, 1);
    const CellValue word = CELL_KIND_BLOCK | 0x01000000u | 40;
    SetPropCell(0, 2, 3, 4, word);

    // Client: no event, bit set locally.
    EXPECT_EQ(BreakPropPart(0, 2, 3, 4, word, 0x10003, nullptr, nullptr), 1);
    EXPECT_EQ(GetPropCell(0, 2, 3, 4), word | (1u << 19));
    EXPECT_EQ(gameEventWrite, 0);

    // Host: one prop-hit event with the cell, word and part number.
    isHost = 1;
    gameTick = 77;
    const Vec3 hit{1, 2, 3};
    EXPECT_EQ(BreakPropPart(0, 2, 3, 4, word, 0x10000, &hit, nullptr), 1);
    ASSERT_EQ(gameEventWrite, 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_PROP_HIT);
    EXPECT_EQ(e.tick, 77);
    // Two 16-bit values share one argument: map and x here, y and z in the next, so 3 + 4 * 65536
    // = 262147.
    EXPECT_EQ(e.args[0], 0 + 2 * 65536);
    EXPECT_EQ(e.args[1], 3 + 4 * 65536);
    EXPECT_EQ(e.args[2], (int32_t)word);
    EXPECT_EQ(e.args[3], 0);
    EXPECT_FLOAT_EQ(e.pointA.y, 2.0f);
    // A null second point arrives in the event as zero.
    EXPECT_FLOAT_EQ(e.pointB.x, 0.0f);
    // Bit 19 from the first call is gone: the stored word is built from the word passed in, not
    // from the cell's current content. A caller that passes an old word loses parts broken since.
    EXPECT_EQ(GetPropCell(0, 2, 3, 4), word | (1u << 16));
    gameTick = 0;
    ResetGameEvents();
}

TEST_F(WorldTest, BreakPropPartRefusals)
{
    ResetGameEvents();
    MakeMap(0, 1, 1, 1);
    const CellValue word = CELL_KIND_BLOCK | 0x01000000u | 40;
    SetPropCell(0, 2, 3, 4, word);
    struct Case
    {
        int32_t map, x;
        CellValue word;
        int32_t part;
    } refused[] = {
        {0, 2, word, 3},                        // bit 16 clear
        {4, 2, word, 0x10001},                  // bad map
        {0, -1, word, 0x10001},                 // negative x
        {0, 2, CELL_KIND_CUBE | 1, 0x10001},    // not a kind-4 word
        {0, 2, word, 0x10008},                  // would set rotation bit 24
        {0, 2, word, 0x1000D},                  // would set kind bit 29
        {0, 2, word, 0x1000F},
        {0, 2, word, 0x1FFFF},
    };
    // As host a successful call would post an event, so the zero count below shows that refusal
    // comes before posting.
    isHost = 1;
    for (const Case& c : refused) {
        EXPECT_EQ(BreakPropPart(c.map, c.x, 3, 4, c.word, c.part, nullptr, nullptr), 0) << c.part;
        EXPECT_EQ(GetPropCell(0, 2, 3, 4), word);
    }
    EXPECT_EQ(gameEventWrite, 0);
    EXPECT_TRUE(IsBreakablePartNumber(7));
    EXPECT_FALSE(IsBreakablePartNumber(8));
    EXPECT_FALSE(IsBreakablePartNumber(-1));
    ResetGameEvents();
}

TEST_F(WorldTest, BreakPropPartStoresOnlyIntoAnExistingBrickAndKeepsTheMesh)
{
    MakeMap(0, 1, 1, 1);
    // The call reports success even though there is no brick to store into, and it does not create
    // one.
    EXPECT_EQ(BreakPropPart(0, 9, 9, 9, CELL_KIND_BLOCK | 1, 0x10001, nullptr, nullptr), 1);
    EXPECT_EQ(CountBricksInUse(), 0);

    SetPropCell(0, 9, 9, 9, CELL_KIND_BLOCK | 1);
    const int32_t b = GetBrickIndex(0, 9, 9, 9);
    ClaimBrickMesh(b, CellQuarter(9));
    bricks[b].dirty = 0;
    BreakPropPart(0, 9, 9, 9, CELL_KIND_BLOCK | 1, 0x10001, nullptr, nullptr);
    // Breaking a part neither releases the claimed mesh slot nor marks the brick dirty, so it does
    // not by itself cause a rebuild of the mesh.
    EXPECT_EQ(bricks[b].meshSlots[CellQuarter(9)], 0);
    EXPECT_EQ(bricks[b].dirty, 0);
}
