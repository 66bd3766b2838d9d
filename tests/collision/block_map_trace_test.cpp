#include "collision_fixture.h"

#include "collision/block_map_trace.h"
#include "models/item_sets.h"
#include "world/hull_shape.h"

#include <cmath>

namespace {

class BlockMapTraceTest : public CollisionTest {
protected:
    // Traces map 0; the details are poisoned first.
    int Trace(Vec3 p0, Vec3 p1)
    {
        std::memset(&detail, 0x55, sizeof detail);
        fraction = -1;
        return TraceBlockMap(&point, &normal, &fraction, &detail, 0, &p0, &p1);
    }

    void ExpectCell(int32_t x, int32_t y, int32_t z)
    {
        EXPECT_EQ(detail.cell[0], x);
        EXPECT_EQ(detail.cell[1], y);
        EXPECT_EQ(detail.cell[2], z);
    }

    Vec3 point, normal;
    float fraction;
    BlockMapHit detail;
};

TEST_F(BlockMapTraceTest, WalksEmptyCellsToTheFirstCubeAndReportsItsEntryFace)
{
    StoreCell(0, 5, 1, 2, SOLID_CUBE);
    StoreCell(0, 7, 1, 2, SOLID_CUBE);  // farther along: never reached
    ASSERT_EQ(Trace({0.5f, 6, 10}, {40.5f, 6, 10}), 1);
    ExpectCell(5, 1, 2);
    EXPECT_EQ(detail.cellValue, SOLID_CUBE);
    EXPECT_EQ(detail.blockPart, -1);
    EXPECT_EQ(detail.fixtureShape, -1);
    EXPECT_EQ(detail.itemSetEntry, -1);
    ExpectVecNear(normal, {-1, 0, 0}, 0);
    EXPECT_FLOAT_EQ(fraction, 19.5f / 40.0f);
    ExpectVecNear(point, {20, 6, 10});
}

TEST_F(BlockMapTraceTest, SameCellStartAndEndTestsOnlyThatCell)
{
    StoreCell(0, 2, 1, 2, SOLID_CUBE);  // x 8..12
    // Both ends in cell (1, 1, 2): the cube ahead is not looked at.
    EXPECT_EQ(Trace({5, 6, 10}, {7.5f, 6, 10}), 0);
    EXPECT_EQ(fraction, 1.0f);
    // Ending in the cube's cell finds it.
    EXPECT_EQ(Trace({5, 6, 10}, {9, 6, 10}), 1);
    EXPECT_FLOAT_EQ(fraction, 0.75f);
}

TEST_F(BlockMapTraceTest, SegmentBesideTheMapBoxLeavesTheOutputsAlone)
{
    StoreCell(0, 0, 0, 0, SOLID_CUBE);
    // The map spans 0..256 on each axis.
    EXPECT_EQ(Trace({-10, 2, 2}, {-1, 2, 2}), 0);
    EXPECT_EQ(fraction, -1.0f);
    EXPECT_EQ(Trace({2, 300, 2}, {2, 260, 2}), 0);
    EXPECT_EQ(fraction, -1.0f);
}

TEST_F(BlockMapTraceTest, NegativeStartsWalkFromTheCellTheyAreIn)
{
    // In cells, from (-0.5, 0.2) to (1.5, 1.8) on x and z: the segment
    // passes (-1, 0), (0, 0), (0, 1), (1, 1). Truncating the start would
    // begin at (0, 0), step to (1, 0) and never test (0, 1).
    StoreCell(0, 0, 1, 1, SOLID_CUBE);
    ASSERT_EQ(Trace({-2, 6, 0.8f}, {6, 6, 7.2f}), 1);
    ExpectCell(0, 1, 1);
    ExpectVecNear(normal, {0, 0, -1}, 0);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    ExpectVecNear(point, {2, 6, 4});
}

TEST_F(BlockMapTraceTest, OnTiedCrossingsYComesBeforeZAndZBeforeX)
{
    // A diagonal through the corner point (4, 4, 4) of cell (0, 0, 0) steps
    // up first, so the neighbours along +z and +x are never visited.
    StoreCell(0, 0, 1, 0, SOLID_CUBE);
    StoreCell(0, 0, 0, 1, SOLID_CUBE);
    StoreCell(0, 1, 0, 0, SOLID_CUBE);
    ASSERT_EQ(Trace({2, 2, 2}, {6, 6, 6}), 1);
    ExpectCell(0, 1, 0);
    StoreCell(0, 0, 1, 0, 0);
    EXPECT_EQ(Trace({2, 2, 2}, {6, 6, 6}), 0);
    // Tied on z and x only: +z first, so the +x neighbour is never visited.
    ASSERT_EQ(Trace({2, 2, 2}, {6, 3, 6}), 1);
    ExpectCell(0, 0, 1);
    ExpectVecNear(normal, {0, 0, -1}, 0);
    StoreCell(0, 0, 0, 1, 0);
    EXPECT_EQ(Trace({2, 2, 2}, {6, 3, 6}), 0);
}

// A block type two cells long on x with the six faces of its box.
struct LongBlock
{
    Vec3 vertices[8];
    int32_t faces[6][4];

    LongBlock()
    {
        for (int k = 0; k < 8; k++)
            vertices[k] = Vec3{CUBE_CORNERS[k].x * 2, CUBE_CORNERS[k].y, CUBE_CORNERS[k].z};
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++)
                faces[f][k] = CUBE_FACE_CORNERS[f][k];
    }
};

TEST_F(BlockMapTraceTest, ExtensionCellReportsItsBlocksOriginCellAndWord)
{
    LongBlock b;
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    const CellValue origin = CELL_KIND_BLOCK | TEST_BLOCK_TYPE;
    StoreCell(0, 4, 1, 4, origin);
    StoreCell(0, 5, 1, 4, MakeExtensionWord(1, 0, 0));
    // From +x the segment meets the extension cell (5, 1, 4) first.
    ASSERT_EQ(Trace({40, 6, 18}, {10, 6, 18}), 1);
    ExpectCell(4, 1, 4);
    EXPECT_EQ(detail.cellValue, origin);
    EXPECT_EQ(detail.blockPart, 4);  // the +x collision face
    ExpectVecNear(normal, {1, 0, 0}, 0);
    EXPECT_FLOAT_EQ(fraction, 16.0f / 30.0f);
}

TEST_F(BlockMapTraceTest, ExtensionWhoseOriginHoldsNoBlockHoldsNothing)
{
    // Block types 0 and 63 (the type bits of an untextured cube word) get
    // the long block's geometry, so reading an empty or cube origin as a
    // block would be seen.
    LongBlock b;
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    blockTypes[0] = blockTypes[TEST_BLOCK_TYPE];
    blockTypes[0x3F] = blockTypes[TEST_BLOCK_TYPE];
    StoreCell(0, 5, 1, 4, MakeExtensionWord(1, 0, 0));
    EXPECT_EQ(Trace({40, 6, 18}, {10, 6, 18}), 0);
    // The origin holds a cube (untextured, so no ray stops at the cube
    // itself).
    StoreCell(0, 4, 1, 4, CELL_KIND_CUBE | 0x3Fu);
    EXPECT_EQ(Trace({40, 6, 18}, {10, 6, 18}), 0);
    // The origin lies outside the map.
    StoreCell(0, 0, 1, 4, MakeExtensionWord(1, 0, 0));
    EXPECT_EQ(Trace({2, 6, 30}, {2, 6, 10}), 0);
    std::memset(&blockTypes[0], 0, sizeof(BlockType));
    std::memset(&blockTypes[0x3F], 0, sizeof(BlockType));
}

TEST_F(BlockMapTraceTest, PropLayerBlockAndItsExtension)
{
    LongBlock b;
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    const CellValue origin = CELL_KIND_BLOCK | TEST_BLOCK_TYPE;
    SetPropCell(0, 4, 1, 4, origin);
    SetPropCell(0, 5, 1, 4, MakeExtensionWord(1, 0, 0));
    ASSERT_EQ(Trace({40, 6, 18}, {10, 6, 18}), 1);
    ExpectCell(4, 1, 4);
    EXPECT_EQ(detail.cellValue, origin);
}

TEST_F(BlockMapTraceTest, DoorFixtureTurnsAboutTheCellsFloorCentre)
{
    ResetHullShapes();
    BuildStartupHullShapes();
    // The door stands at the cell's -z side: in cell (2, 0, 2) (base point
    // (10, 0, 10)) it spans x 8..12 and z 8.25..8.5; a quarter turn carries
    // it to x 11.5..11.75, z 8..12.
    struct Case {
        const char* name;
        int32_t turns;
        Vec3 p0, p1;
        int hit;
        Vec3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"unturned, along +z", 0, {10, 1, 0}, {10, 1, 20}, 1, {0, 0, -1}, 0.4125f},
        {"unturned, along -x", 0, {20, 1, 10}, {0, 1, 10}, 0, {}, 0},
        {"one turn, along +z", 1, {10, 1, 0}, {10, 1, 20}, 0, {}, 0},
        {"one turn, along -x", 1, {20, 1, 10}, {0, 1, 10}, 1, {1, 0, 0}, 0.4125f},
        {"two turns, along -z", 2, {10, 1, 20}, {10, 1, 0}, 1, {0, 0, 1}, 0.4125f},
        {"three turns, along +x", 3, {0, 1, 10}, {20, 1, 10}, 1, {-1, 0, 0}, 0.4125f},
    };
    for (const Case& c : cases) {
        StoreCell(0, 2, 0, 2, 0);  // takes the cell's brick
        SetFixtureCell(0, 2, 0, 2, HULL_SHAPE_DOOR | c.turns << 10);
        const int got = Trace(c.p0, c.p1);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got)
            continue;
        ExpectCell(2, 0, 2);
        EXPECT_EQ(detail.fixtureShape, HULL_SHAPE_DOOR) << c.name;
        EXPECT_EQ(detail.cellValue, 0u);
        EXPECT_EQ(detail.itemSetEntry, -1);
        ExpectVecNear(normal, c.normal);
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.name;
    }
}

TEST_F(BlockMapTraceTest, ShapeReachingIntoANeighbourIsFoundOnlyInItsOwnCell)
{
    // A bar from 7 to 1 units on the -z side of its cell's base point: in
    // cell (2, 0, 5) (base (10, 0, 22)) it spans z 15..21, while the cell
    // spans z 20..24.
    const int shape = 20;
    ResetHullShapes();
    AddBoxToHull(shape, 0, 1, -4, 1, 1, 6);
    hullShapes[shape].bound = 8;
    StoreCell(0, 2, 0, 5, 0);  // takes the cell's brick
    SetFixtureCell(0, 2, 0, 5, shape);
    // Down through the bar in cell (2, 0, 4): the walk never visits the
    // bar's own cell.
    EXPECT_EQ(Trace({10, 40, 17}, {10, 0.25f, 17}), 0);
    // Down through the part of the bar inside its own cell.
    ASSERT_EQ(Trace({10, 40, 20.5f}, {10, 0.25f, 20.5f}), 1);
    EXPECT_EQ(detail.fixtureShape, shape);
    ExpectVecNear(normal, {0, 1, 0});
    ExpectVecNear(point, {10, 1.5f, 20.5f});
}

TEST_F(BlockMapTraceTest, ItemSetEntryIsSolidUntilTakenOutAndTurnsWithTheCell)
{
    TestBoxShape box;
    box.Attach(&itemTypes[TEST_ITEM_TYPE].collisionMesh, 0.5f);
    ItemSet& set = itemSets[7];
    set.entryCount = 2;
    set.entries[0].typeIndex = -1;  // a name that did not resolve: no type
    set.entries[1].typeIndex = TEST_ITEM_TYPE;
    set.entries[1].position = Vec3{1, 0.5f, 0};
    set.entries[1].orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // Cell (2, 0, 2), base point (10, 0, 10): one quarter turn puts the
    // entry at (10, 0.5, 11), unturned it stands at (11, 0.5, 10).
    struct Case {
        const char* name;
        int32_t turns;
        int32_t presence;
        Vec3 p0, p1;
        int hit;
        float fraction;
    };
    const Case cases[] = {
        {"unturned, across z = 10", 0, 0, {0, 0.5f, 10}, {20, 0.5f, 10}, 1, 0.525f},
        {"unturned, across z = 11", 0, 0, {0, 0.5f, 11}, {20, 0.5f, 11}, 0, 0},
        {"one turn, across z = 11", 1, 0, {0, 0.5f, 11}, {20, 0.5f, 11}, 1, 0.475f},
        {"taken out", 1, 2, {0, 0.5f, 11}, {20, 0.5f, 11}, 0, 0},
        {"other entry taken out", 1, 1, {0, 0.5f, 11}, {20, 0.5f, 11}, 1, 0.475f},
    };
    for (const Case& c : cases) {
        SetItemSetCell(0, 2, 0, 2, 7 | c.turns << 24);
        SetItemSetSpawnMask(0, 2, 0, 2, c.presence);
        const int got = Trace(c.p0, c.p1);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got)
            continue;
        ExpectCell(2, 0, 2);
        EXPECT_EQ(detail.itemSet, 7);
        EXPECT_EQ(detail.itemSetRotation, c.turns);
        EXPECT_EQ(detail.itemSetEntry, 1);
        EXPECT_EQ(detail.cellValue, 0u);
        EXPECT_EQ(detail.fixtureShape, -1);
        ExpectVecNear(normal, {-1, 0, 0});
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.name;
    }
}

TEST_F(BlockMapTraceTest, NearestLayerOfTheFirstHitCellWins)
{
    // A cube in the cell layer and an item-set box inside it: the item-set
    // layer is tested first, but the cube's nearer entry face wins.
    TestBoxShape box;
    box.Attach(&itemTypes[TEST_ITEM_TYPE].collisionMesh, 0.25f);
    ItemSet& set = itemSets[3];
    set.entryCount = 1;
    set.entries[0].typeIndex = TEST_ITEM_TYPE;
    set.entries[0].position = Vec3{0, 2, 0};  // middle of the cell
    set.entries[0].orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    StoreCell(0, 2, 0, 2, SOLID_CUBE);
    SetItemSetCell(0, 2, 0, 2, 3);
    ASSERT_EQ(Trace({0, 2, 10}, {20, 2, 10}), 1);
    EXPECT_EQ(detail.cellValue, SOLID_CUBE);  // the cube's face (x = 8) is nearer than the box inside
    EXPECT_EQ(detail.itemSetEntry, -1);
    EXPECT_FLOAT_EQ(fraction, 0.4f);
    // Seen from inside the cube the box is all there is.
    ASSERT_EQ(Trace({8.5f, 2, 10}, {20, 2, 10}), 1);
    EXPECT_EQ(detail.itemSetEntry, 0);
    EXPECT_EQ(detail.cellValue, 0u);
}

TEST_F(BlockMapTraceTest, TurnedAndMovedMapCarriesTheHitBackToTheWorld)
{
    // Map 1 at (100, 0, 0) turned a quarter about y: local (x, y, z) lies at
    // origin + x * row0 + y * row1 + z * row2.
    const Vec3 origin{100, 0, 0};
    InitBlockMap(1, &origin, 1, 1, 1, 4.0f);
    BlockMap& m = blockMaps[1];
    m.rotation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    m.boxMin = Vec3{-200, -200, -200};
    m.boxMax = Vec3{400, 400, 400};
    StoreCell(1, 2, 0, 0, SOLID_CUBE);  // local x 8..12, z 0..4
    // The local +x axis is world +z: local point (0, 2, 2) is world (98, 2, 0).
    const Vec3 p0{98, 2, 0}, p1{98, 2, 20};
    Vec3 pt, n;
    float f;
    BlockMapHit d;
    ASSERT_EQ(TraceBlockMap(&pt, &n, &f, &d, 1, &p0, &p1), 1);
    EXPECT_FLOAT_EQ(f, 0.4f);
    ExpectVecNear(pt, {98, 2, 8});
    ExpectVecNear(n, {0, 0, -1});
}

}  // namespace
