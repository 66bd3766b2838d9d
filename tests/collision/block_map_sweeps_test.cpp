// Moving spheres against cells, fixtures, one block map and the world.
#include "collision/block_map_sweeps.h"

#include <cmath>

#include "collision/sphere_sweeps.h"
#include "models/item_sets.h"
#include "sweeps_fixture.h"
#include "world/hull_shape.h"

class MapSweepTest : public SweepsTest
{
protected:
    // Poisons the detail fields so that a test sees which ones a query wrote.
    void PoisonDetails()
    {
        traceHit.cell[0] = traceHit.cell[1] = traceHit.cell[2] = 77;
        traceHit.cellValue = 77;
        traceHit.blockPart = 77;
        traceHit.itemSet = 77;
        traceHit.itemSetRotation = 77;
        traceHit.itemSetEntry = 77;
        traceHit.fixtureShape = 77;
        traceHit.blockMap = 77;
    }
};

TEST_F(MapSweepTest, CubeFacesNeedBothBitsAndStopFromOutsideOnly)
{
    const int32_t cell[3] = {0, 0, 0};
    Vec3 p, n;
    float d;
    // Down onto the top, ending 0.25 above it.
    const Vec3 start{2, 6, 2}, end{2, 4.25f, 2};
    ASSERT_EQ(SweepSphereCube(&p, &n, &d, &start, &end, 0.5f, cell, CubeWord(0x20), 4.0f), 1);
    EXPECT_NEAR(d, 0.25f, 1e-6f);
    ExpectVecNear(n, 0, 1, 0);
    EXPECT_EQ(SweepSphereCube(&p, &n, &d, &start, &end, 0.5f, cell, CELL_KIND_CUBE | 0x3F, 4.0f), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);
    // A centre staying inside the cube is behind every face.
    const Vec3 in0{1, 1, 1}, in1{3, 3, 3};
    EXPECT_EQ(SweepSphereCube(&p, &n, &d, &in0, &in1, 0.5f, cell, CubeWord(0x3F), 4.0f), 0);
    // Carried out through the top: a crossing at distance 0.
    const Vec3 out{2, 5, 2};
    ASSERT_EQ(SweepSphereCube(&p, &n, &d, &in0, &out, 0.5f, cell, CubeWord(0x3F), 4.0f), 1);
    EXPECT_EQ(d, 0.0f);
}

TEST_F(MapSweepTest, BlockPartsFollowTheirBrokenBitsModuloThirtyTwo)
{
    // 34 identical parts standing at z = 0.5; only the broken rule tells
    // them apart.
    std::vector<std::array<Vec3, 4>> parts(34, std::array<Vec3, 4>{{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}});
    MakeBlockType(7, {}, {}, {}, parts);
    const int32_t cell[3] = {0, 0, 0};
    const Vec3 start{2, 2, 2.3f}, end{2, 2, 2.2f};  // in front of the part's back side
    Vec3 p, n;
    float d;
    int32_t part = -1;
    ASSERT_EQ(SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, cell, CELL_KIND_BLOCK | 7, 4.0f), 1);
    EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG);  // the first of the equal parts
    EXPECT_NEAR(d, 0.2f, 1e-5f);
    ExpectVecNear(n, 0, 0, 1);
    // Part 0 broken: part 1 is next; bits of parts 0 and 1 both set also
    // silence parts 32 and 33, leaving part 2.
    ASSERT_EQ(SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, cell, CELL_KIND_BLOCK | 7 | 1u << 16, 4.0f), 1);
    EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG + 1);
    // Bits 16..25 all set: parts 0..9 broken, part 10 answers.
    ASSERT_EQ(SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, cell, CELL_KIND_BLOCK | 7 | 0x3FFu << 16, 4.0f),
              1);
    EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG + 10);
}

TEST_F(MapSweepTest, HullShapeBoundRejectsBeforeAnyFace)
{
    BuildStartupHullShapes();
    const Vec3 position{0, 0, 0};
    const Mat3 I = Identity3();
    Vec3 p{5, 5, 5}, n;
    float d = -3;
    // Both ends far below the bound on y although the path crosses x = 0:
    // still rejected, outputs untouched.
    const Vec3 start{-10, -10, 0}, end{10, -10, 0};
    EXPECT_EQ(SweepSphereHullShape(&p, &n, &d, HULL_SHAPE_DOOR, &position, &I, &start, &end, 0.5f), 0);
    EXPECT_EQ(d, -3);
    // Towards the panel's -z face (z = -1.75) ending 0.25 in front of it.
    const Vec3 s1{0, 2, -3}, e1{0, 2, -2.0f};
    ASSERT_EQ(SweepSphereHullShape(&p, &n, &d, HULL_SHAPE_DOOR, &position, &I, &s1, &e1, 0.5f), 1);
    EXPECT_NEAR(d, 0.25f, 1e-6f);
    ExpectVecNear(n, 0, 0, -1);
}

TEST_F(MapSweepTest, MapSweepReportsTheWinnersDetailsOnly)
{
    StoreCell(0, 0, 0, 0, CubeWord(0x20));
    PoisonDetails();
    Vec3 p, n;
    float d;
    const Vec3 start{2, 6, 2}, end{2, 4.25f, 2};
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &start, &end, 0.5f), 1);
    EXPECT_NEAR(d, 0.25f, 1e-6f);
    ExpectVecNear(n, 0, 1, 0);
    EXPECT_EQ(traceHit.cell[0], 0);
    EXPECT_EQ(traceHit.cell[1], 0);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x20));
    EXPECT_EQ(traceHit.blockPart, 77);  // a cube has no part
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.fixtureShape, -1);

    // A box outside the map: nothing, distance 65536.
    const Vec3 farStart{-50, 2, 2}, farEnd{-40, 2, 2};
    EXPECT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &farStart, &farEnd, 0.5f), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);

    // Local x = -0.3 at both ends with radius 0.2: column x = 0 is visited
    // but its -x face is 0.3 away.
    StoreCell(0, 0, 0, 0, CubeWord(0x3F));
    const Vec3 s{-0.3f, 2, 1}, e{-0.3f, 2, 3};
    EXPECT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &s, &e, 0.2f), 0);
}

TEST_F(MapSweepTest, FixtureInALaterCellEndsTheSweepAndItemsBeatCubesOnTies)
{
    BuildStartupHullShapes();
    // A cube face at z = 4 (cell (1, 0, 0)) and the door of cell (1, 0, 1)
    // at z 4.25; the path runs along x at z = 4.1.
    StoreCell(0, 1, 0, 0, CubeWord(0x3F));
    SetFixtureCell(0, 1, 0, 1, HULL_SHAPE_DOOR | 2 << 10);  // two turns: the panel at the cell's +z side
    Vec3 p, n;
    float d;
    const Vec3 start{5, 2, 4.1f}, end{7, 2, 4.1f};
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &start, &end, 0.2f), 1);
    EXPECT_NEAR(d, 0.1f, 1e-5f);  // turned away: only the cube
    PoisonDetails();
    SetFixtureCell(0, 1, 0, 1, HULL_SHAPE_DOOR);
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &start, &end, 0.2f), 1);
    EXPECT_NEAR(d, 0.15f, 1e-5f);
    EXPECT_EQ(traceHit.cell[0], -1);
    EXPECT_EQ(traceHit.fixtureShape, HULL_SHAPE_DOOR);

    // Cell (2, 2, 2) holds a cube showing only its top (y = 12) and an
    // item set whose box reaches exactly that height: equal distances from
    // the item and from the cube in one cell go to the item (the earlier
    // layer).
    ItemMesh& shape = itemTypes[ITEM_BOX].collisionMesh;
    MakeBoxShape(&shape, Vec3{0.5f, 0.5f, 0.5f});
    ItemSet& set = itemSets[2];
    set.entryCount = 2;
    set.entries[0] = ItemSetEntry{};
    set.entries[1] = ItemSetEntry{};
    set.entries[0].typeIndex = -1;  // an unresolved type gives nothing
    set.entries[1].typeIndex = ITEM_BOX;
    set.entries[1].position = Vec3{0, 3.5f, 1.5f};  // from the anchor (10, 8, 10): y 11 .. 12
    set.entries[1].orientation = Identity3();
    StoreCell(0, 2, 2, 2, CubeWord(0x20));
    SetItemSetCell(0, 2, 2, 2, 2);
    PoisonDetails();
    const Vec3 s{10, 13.5f, 10}, e{10, 12.25f, 11.5f};
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &s, &e, 0.5f), 1);
    EXPECT_NEAR(d, 0.25f, 1e-5f);
    EXPECT_EQ(traceHit.itemSetEntry, 1);
    EXPECT_EQ(traceHit.itemSet, 2);
    EXPECT_EQ(traceHit.itemSetRotation, 0);
    EXPECT_EQ(traceHit.cellValue, 0u);
    EXPECT_EQ(traceHit.cell[1], 2);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    // Taken out into the world: the cube answers.
    SetItemSetSpawnMask(0, 2, 2, 2, 2);
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &s, &e, 0.5f), 1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x20));
}

TEST_F(MapSweepTest, WorldSweepResetsAndPrefersTheLowerMap)
{
    traceHit.blockMap = 9;
    const Vec3 a{1000, 1000, 1000}, b{1001, 1000, 1000};
    EXPECT_EQ(SweepSphere(&a, &b, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, SWEEP_NO_CONTACT);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.blockMap, 9);

    // A block contact in map 0 at 0.3 and one in map 1 (same place, its cube
    // 0.2 higher) at 0.1: map 1 wins with its own details.
    StoreCell(0, 0, 0, 0, CubeWord(0x20));
    const Vec3 origin1{0, 0.2f, 0};
    InitBlockMap(1, &origin1, 1, 1, 1, 4.0f);
    StoreCell(1, 0, 0, 0, CubeWord(0x3F));
    const Vec3 s{2, 6, 2}, e{2, 4.3f, 2};
    ASSERT_EQ(SweepSphere(&s, &e, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
    EXPECT_NEAR(traceHit.distance, 0.1f, 1e-5f);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x3F));
    EXPECT_EQ(traceHit.fraction, 1.0f);
    // Moved to the same height, the lower map wins the tie.
    blockMaps[1].origin = Vec3{0, 0, 0};
    ASSERT_EQ(SweepSphere(&s, &e, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x20));
    // A map not in use is never swept.
    blockMaps[0].inUse = 0;
    ASSERT_EQ(SweepSphere(&s, &e, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
}
