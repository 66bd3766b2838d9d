// The walk over a block map's cells: only the cells that lie in a brick, y
// slowest, then z, then x (the order that decides which contact of two at
// one distance a query keeps), and nothing at all for an empty range.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "collision/map_cells.h"
#include "sweeps_fixture.h"

namespace {

using Cell = std::array<int32_t, 3>;

class MapCellWalkTest : public SweepsTest
{
protected:
    // Bricks are 8 cells a side: one at the map's corner, one up and across.
    void SetUp() override
    {
        SweepsTest::SetUp();
        corner = GetOrAllocBrickIndex(0, 0, 0, 0);
        across = GetOrAllocBrickIndex(0, 8, 8, 0);
        ASSERT_GE(corner, 0);
        ASSERT_GE(across, 0);
    }

    static std::vector<Cell> Walk(Cell lo, Cell hi)
    {
        std::vector<Cell> cells;
        BlockMapCellWalk walk = StartBlockMapCellWalk(0, lo.data(), hi.data());
        while (NextBlockMapCell(&walk) && cells.size() < 4096)
            cells.push_back(Cell{walk.cell[0], walk.cell[1], walk.cell[2]});
        return cells;
    }

    int32_t corner = -1, across = -1;
};

TEST_F(MapCellWalkTest, CellsInBricksComeYThenZThenX)
{
    const std::vector<Cell> expected = {
        {6, 6, 6}, {7, 6, 6}, {6, 6, 7}, {7, 6, 7},  // y 6: the corner brick
        {6, 7, 6}, {7, 7, 6}, {6, 7, 7}, {7, 7, 7},  // y 7
        {8, 8, 6}, {9, 8, 6}, {8, 8, 7}, {9, 8, 7},  // y 8: the brick across
        {8, 9, 6}, {9, 9, 6}, {8, 9, 7}, {9, 9, 7},  // y 9
    };
    EXPECT_EQ(Walk({6, 6, 6}, {9, 9, 7}), expected);

    // Each cell comes with its brick and its slot in it.
    const Cell lo{7, 6, 6}, hi{8, 8, 6};
    BlockMapCellWalk walk = StartBlockMapCellWalk(0, lo.data(), hi.data());
    ASSERT_TRUE(NextBlockMapCell(&walk));
    EXPECT_EQ(walk.brick, corner);
    EXPECT_EQ(walk.slot, BrickSlot(7, 6, 6));
    ASSERT_TRUE(NextBlockMapCell(&walk));
    ASSERT_TRUE(NextBlockMapCell(&walk));
    EXPECT_EQ((Cell{walk.cell[0], walk.cell[1], walk.cell[2]}), (Cell{8, 8, 6}));
    EXPECT_EQ(walk.brick, across);
    EXPECT_EQ(walk.slot, BrickSlot(8, 8, 6));
    EXPECT_FALSE(NextBlockMapCell(&walk));
    EXPECT_FALSE(NextBlockMapCell(&walk));  // and stays done
}

// Bricks present and absent in a three-dimensional checkerboard (with the
// two of the fixture): ranges crossing brick borders on every axis, in
// both directions of each, visit exactly the cells whose brick is present,
// each with that brick and its slot, in the order y, z, x.
TEST_F(MapCellWalkTest, RangesAcrossBrickBordersGiveEachCellItsOwnBrick)
{
    for (int bx = 0; bx < 3; bx++)
        for (int by = 0; by < 3; by++)
            for (int bz = 0; bz < 3; bz++) {
                if ((bx + by + bz) % 2 == 1) {
                    ASSERT_GE(GetOrAllocBrickIndex(0, 8 * bx, 8 * by, 8 * bz), 0);
                }
            }
    struct Visit
    {
        Cell cell;
        int32_t brick, slot;
        bool operator==(const Visit& o) const { return cell == o.cell && brick == o.brick && slot == o.slot; }
    };
    const struct
    {
        Cell lo, hi;
    } cases[] = {
        {{5, 6, 3}, {18, 17, 19}},
        {{7, 0, 15}, {8, 23, 16}},
        {{0, 7, 0}, {23, 8, 5}},
        {{14, 2, 1}, {17, 9, 22}},
        {{9, 9, 7}, {9, 9, 8}},
    };
    for (const auto& c : cases) {
        std::vector<Visit> expected;
        for (int32_t y = c.lo[1]; y <= c.hi[1]; y++)
            for (int32_t z = c.lo[2]; z <= c.hi[2]; z++)
                for (int32_t x = c.lo[0]; x <= c.hi[0]; x++) {
                    const int32_t b = GetBrickIndex(0, x, y, z);
                    if (b >= 0)
                        expected.push_back(Visit{Cell{x, y, z}, b, BrickSlot(x, y, z)});
                }
        std::vector<Visit> got;
        BlockMapCellWalk walk = StartBlockMapCellWalk(0, c.lo.data(), c.hi.data());
        while (NextBlockMapCell(&walk) && got.size() < 20000)
            got.push_back(Visit{Cell{walk.cell[0], walk.cell[1], walk.cell[2]}, walk.brick, walk.slot});
        EXPECT_GT(expected.size(), 0u);
        EXPECT_TRUE(got == expected) << c.lo[0] << " " << c.lo[1] << " " << c.lo[2] << ": " << got.size() << " of "
                                     << expected.size();
    }
}

TEST_F(MapCellWalkTest, AnEmptyRangeOnAnyAxisVisitsNothing)
{
    // Each range is empty on one axis; the cells just outside it lie in a
    // brick, so a walk that strays by one cell is seen.
    const struct
    {
        Cell lo, hi;
    } cases[] = {
        {{5, 0, 0}, {4, 7, 7}},
        {{0, 5, 0}, {7, 4, 7}},
        {{0, 0, 5}, {7, 7, 4}},
        {{0, 0, 0}, {-1, -1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Walk(c.lo, c.hi).empty()) << c.lo[0] << " " << c.lo[1] << " " << c.lo[2];
}

// A map turned off every axis (rows (0.36, 0.48, -0.8), (-0.8, 0.6, 0),
// (0.48, 0.64, 0.6)) at (10, -2, 5): a world point is read along the rows
// from the origin, and a local point or direction goes back as a sum of the
// rows.
TEST(MapFrame, ATurnedMapReadsAlongItsRowsAndGoesBackByThem)
{
    BlockMap map{};
    map.origin = Vec3{10, -2, 5};
    map.rotation = Mat3{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
    struct Case
    {
        Vec3 world;
        Vec3 local;  // rows . (world - origin)
    } cases[] = {
        {{11, 1, 7}, {0.2f, 1.0f, 3.6f}},
        {{9, -2.5f, 4}, {0.2f, 0.5f, -1.4f}},
    };
    for (const Case& c : cases) {
        ExpectVecNear(MapLocalPoint(map, c.world), c.local.x, c.local.y, c.local.z);
        ExpectVecNear(MapWorldPoint(map, c.local), c.world.x, c.world.y, c.world.z);
        const Vec3 d = VecSub(c.world, map.origin);
        ExpectVecNear(MapLocalVector(map, d), c.local.x, c.local.y, c.local.z);
        ExpectVecNear(MapWorldVector(map, c.local), d.x, d.y, d.z);
    }
}

}  // namespace
