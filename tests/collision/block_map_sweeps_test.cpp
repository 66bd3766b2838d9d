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
    // 34 parts: 0, 10, 32 and 33 stand at z = 0.5 in front of the sweep; the
    // others are out of its reach. Only the broken rule tells them apart.
    const std::array<Vec3, 4> near{{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}};
    const std::array<Vec3, 4> away{{{0, 9, 0.5f}, {1, 9, 0.5f}, {1, 10, 0.5f}, {0, 10, 0.5f}}};
    std::vector<std::array<Vec3, 4>> parts(34, away);
    parts[0] = parts[10] = parts[32] = parts[33] = near;
    MakeBlockType(7, {}, {}, {}, parts);
    const int32_t cell[3] = {0, 0, 0};
    const Vec3 start{2, 2, 2.3f}, end{2, 2, 2.2f};  // in front of the parts' back sides
    struct Case
    {
        uint32_t brokenBits;  // bits of parts 0..9
        int32_t part;         // the part answering, -1 none
    } cases[] = {
        {0x000, 0},    // the first of the equal parts
        {0x001, 10},   // part 0 broken: parts 10..31 always stand
        {0x3FF, 10},   // every breakable part broken
    };
    for (const Case& c : cases) {
        Vec3 p, n;
        float d;
        int32_t part = -1;
        ASSERT_EQ(SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, cell, CELL_KIND_BLOCK | 7 | c.brokenBits << 16,
                                   4.0f),
                  1);
        EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG + c.part) << c.brokenBits;
        EXPECT_NEAR(d, 0.2f, 1e-5f);
        ExpectVecNear(n, 0, 0, 1);
    }
    // Without part 10, part 32 answers to part 0's bit and part 33 to part
    // 1's.
    parts[10] = away;
    MakeBlockType(8, {}, {}, {}, parts);
    const struct
    {
        uint32_t brokenBits;
        int32_t part;
    } wrapped[] = {{0x001, 33}, {0x002, 0}, {0x003, -1}};
    for (const auto& c : wrapped) {
        Vec3 p, n;
        float d;
        int32_t part = -1;
        const int hit = SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, cell,
                                         CELL_KIND_BLOCK | 8 | c.brokenBits << 16, 4.0f);
        ASSERT_EQ(hit, c.part >= 0 ? 1 : 0) << c.brokenBits;
        if (hit) {
            EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG + c.part) << c.brokenBits;
        }
    }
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

TEST_F(MapSweepTest, ATurnedMapOffTheOriginSweepsInItsOwnRowsAndAnswersInTheWorld)
{
    // Map rows (2, -1, 2) / 3, (2, 2, -1) / 3, (-1, 2, 2) / 3 about
    // (3, -2, 5). Cell (1, 0, 1) shows its top (local y = 4). In the map the
    // sphere of radius 0.5 runs from (5.5, 6, 6.5) to (6.5, 4.3, 5.5): it
    // ends 0.3 above the top, over (6.5, 4, 5.5). The same points placed by
    // hand in the world:
    BlockMap& bm = blockMaps[0];
    bm.origin = Vec3{3, -2, 5};
    bm.rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
    bm.boxMin = Vec3{-300, -300, -300};
    bm.boxMax = Vec3{300, 300, 300};
    StoreCell(0, 1, 0, 1, CubeWord(0x20));
    PoisonDetails();
    const Vec3 start{8.5f, 4.5f, 11}, end{3 + 16.1f / 3, -2 + 13.1f / 3, 5 + 19.7f / 3};
    Vec3 p, n;
    float d;
    ASSERT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &start, &end, 0.5f), 1);
    EXPECT_NEAR(d, 0.3f, 1e-4f);
    ExpectVecNear(n, 2.0f / 3, 2.0f / 3, -1.0f / 3, 1e-5f);
    ExpectVecNear(p, 3 + 15.5f / 3, -2 + 12.5f / 3, 5 + 20.0f / 3, 1e-4f);
    EXPECT_EQ(traceHit.cell[0], 1);
    EXPECT_EQ(traceHit.cell[1], 0);
    EXPECT_EQ(traceHit.cell[2], 1);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x20));

    // The world sweep gives the same answer, from map 0.
    ASSERT_EQ(SweepSphere(&start, &end, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_NEAR(traceHit.distance, 0.3f, 1e-4f);
    ExpectVecNear(traceHit.normal, 2.0f / 3, 2.0f / 3, -1.0f / 3, 1e-5f);
    ExpectVecNear(traceHit.point, 3 + 15.5f / 3, -2 + 12.5f / 3, 5 + 20.0f / 3, 1e-4f);
}

// An extension cell stands for the block of its origin cell. When that
// origin holds no block (emptied, or a cube), read as block type 0 it would
// put a floor nobody sees under the sphere: the sweep tests nothing there.
TEST_F(MapSweepTest, AnExtensionWhoseOriginHoldsNoBlockStopsNothing)
{
    // Types 2 and 0 both have a floor two cells long, so that an origin read
    // as type 0 would show.
    const std::vector<Vec3> floor = {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}};
    MakeBlockType(2, floor, {{0, 1, 2, 3}}, {}, {});
    MakeBlockType(0, floor, {{0, 1, 2, 3}}, {}, {});
    StoreCell(0, 1, 0, 0, MakeExtensionWord(1, 0, 0));
    const Vec3 start{6.5f, 1.7f, 2.25f}, end{6.5f, 0.25f, 2.25f};  // down onto cell (1, 0, 0) only
    const int32_t origin[3] = {0, 0, 0};
    Vec3 p, n;
    float d;
    int32_t part;
    // What block type 0 at the origin would give: a contact 0.25 above the floor.
    ASSERT_EQ(SweepSphereBlock(&p, &n, &d, &part, &start, &end, 0.5f, origin, 0, 4.0f), 1);
    EXPECT_NEAR(d, 0.25f, 1e-5f);

    const struct {
        CellValue originValue;
        int contact;
    } cases[] = {{CELL_KIND_BLOCK | 2, 1}, {0, 0}, {CubeWord(0x3F), 0}};
    for (const auto& c : cases) {
        StoreCell(0, 0, 0, 0, c.originValue);
        PoisonDetails();
        EXPECT_EQ(SweepSphereBlockMap(&p, &n, &d, 0, &start, &end, 0.5f), c.contact) << std::hex << c.originValue;
        if (c.contact) {
            EXPECT_NEAR(d, 0.25f, 1e-5f);
            EXPECT_EQ(traceHit.cell[0], 0);
            EXPECT_EQ(traceHit.cellValue, (int32_t)c.originValue);
        } else {
            EXPECT_EQ(d, SWEEP_NO_CONTACT);
            EXPECT_EQ(traceHit.cell[0], 77);
        }
    }
}
