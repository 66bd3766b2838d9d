// Ray-cast chunk visibility: what the fan of rays from the camera marks in
// block map 0 (cell size 4), with the camera in cell (64.5, 4.5, 100.5)
// looking along -z. The rays are about 0.7 cells long per step, so they end
// some 33 cells ahead.
#include <gtest/gtest.h>

#include <string>

#include "app/reset_everything.h"
#include "render/visibility_rays.h"
#include "render/world_frame.h"
#include "world/block_map.h"

namespace {

constexpr float CELL = 4.0f;

class VisibilityRaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 2, 1, 2, CELL);
        worldCameraPosition = Vec3{64.5f * CELL, 4.5f * CELL, 100.5f * CELL};
        worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};   // right +x, up +y, backward +z
    }
    void TearDown() override { ResetEverything(); }

    // The Brick at brick coordinates (bx, by, bz), taken when new.
    static int32_t Brick(int32_t bx, int32_t by, int32_t bz)
    {
        const int32_t b = GetOrAllocBrickIndex(0, 8 * bx, 8 * by, 8 * bz);
        EXPECT_GE(b, 0);
        return b;
    }
    static void Put(int32_t x, int32_t y, int32_t z, CellValue cell, CellValue prop)
    {
        const int32_t b = GetOrAllocBrickIndex(0, x, y, z);
        ASSERT_GE(b, 0);
        bricks[b].cells[BrickSlot(x, y, z)] = cell;
        bricks[b].props[BrickSlot(x, y, z)] = prop;
    }
    // The marks of a Brick as visible then quarters 0..3, e.g. "1:0010".
    static std::string Marks(int32_t b)
    {
        std::string s = std::to_string(bricks[b].visible) + ":";
        for (int q = 0; q < BRICK_QUARTERS; ++q)
            s += std::to_string(bricks[b].quarterVisible[q]);
        return s;
    }
};

TEST_F(VisibilityRaysTest, MarkChunkVisibleSetsTheBrickAndTheQuarterOfTheRow)
{
    const int32_t b = Brick(1, 0, 1);
    MarkChunkVisible(0, 9, 5, 10);
    EXPECT_EQ(Marks(b), "1:0010");
    MarkChunkVisible(0, 15, 7, 15);
    EXPECT_EQ(Marks(b), "1:0011");
    // Outside the map, without a Brick, or another map: nothing, no fault.
    MarkChunkVisible(0, -1, 0, 0);
    MarkChunkVisible(0, 128, 0, 0);
    MarkChunkVisible(0, 0, 0, 0);
    MarkChunkVisible(1, 9, 5, 10);
    MarkChunkVisible(7, 9, 5, 10);
    EXPECT_EQ(Marks(b), "1:0011");
}

TEST_F(VisibilityRaysTest, RaysMarkTheNearQuartersAndWholeBricksFartherOn)
{
    const int32_t own = Brick(8, 0, 12);      // the camera's Brick
    const int32_t ahead = Brick(8, 0, 10);    // 13 to 20 cells ahead: met after step 16
    const int32_t far = Brick(8, 0, 7);       // 37 cells ahead: beyond every ray
    const int32_t behind = Brick(8, 0, 13);   // one Brick behind: a side neighbour of the first steps
    const int32_t farBehind = Brick(8, 0, 14);
    const int32_t above = Brick(8, 1, 12);    // the cell above of the first two steps
    const int32_t aside = Brick(6, 0, 12);    // 11 cells to the side: no ray, no neighbour
    CastVisibilityRays();
    EXPECT_EQ(bricks[own].visible, 1);
    EXPECT_EQ(bricks[own].quarterVisible[2], 1);
    EXPECT_EQ(Marks(ahead), "1:1111");
    EXPECT_EQ(Marks(far), "0:0000");
    EXPECT_EQ(bricks[behind].visible, 1);
    EXPECT_EQ(bricks[behind].quarterVisible[2], 1);
    EXPECT_EQ(bricks[behind].quarterVisible[0], 0) << "only the rows the first steps pass";
    EXPECT_EQ(bricks[behind].quarterVisible[3], 0);
    EXPECT_EQ(Marks(farBehind), "0:0000");
    EXPECT_EQ(Marks(above), "1:0010");
    EXPECT_EQ(Marks(aside), "0:0000");
}

// A Brick that the rays leave within their first 16 steps gets only the
// quarters they pass: from a camera in the top row of its Brick, the Brick
// above sees the rising rays in its two lowest quarters and the cell above of
// the first two steps in its top quarter.
TEST_F(VisibilityRaysTest, BricksPassedInTheFirstStepsGetOnlyTheirPassedQuarters)
{
    worldCameraPosition = Vec3{64.5f * CELL, 7.5f * CELL, 100.5f * CELL};
    Brick(8, 0, 12);   // the camera's own: the first steps happen inside it
    const int32_t above = Brick(8, 1, 12);
    CastVisibilityRays();
    EXPECT_EQ(Marks(above), "1:1101");
}

TEST_F(VisibilityRaysTest, ABareCubeEndsTheRayAndACubeWithAPropDoesNot)
{
    for (const CellValue prop : {CellValue{0}, CELL_KIND_BLOCK | 5u}) {
        SetUp();
        // A wall across the whole fan, 10 cells ahead.
        for (int32_t x = 48; x < 82; ++x)
            for (int32_t y = 0; y < 24; ++y)
                Put(x, y, 90, CELL_KIND_CUBE | CUBE_FACES_VISIBLE, prop);
        const int32_t wall = GetBrickIndex(0, 64, 4, 90);
        const int32_t behindWall = Brick(8, 0, 10);
        CastVisibilityRays();
        SCOPED_TRACE(prop ? "cube with a prop" : "bare cube");
        EXPECT_EQ(bricks[wall].visible, 1) << "the wall itself is seen";
        EXPECT_EQ(bricks[behindWall].visible, prop ? 1 : 0);
    }
}

TEST_F(VisibilityRaysTest, ExtensionsMarkTheBrickOfTheirOriginCell)
{
    // Both reach far back to an origin that no ray passes.
    const int32_t cellOrigin = Brick(8, 0, 4);
    const int32_t propOrigin = Brick(8, 0, 3);
    Put(64, 4, 75, MakeExtensionWord(0, 0, 40), 0);
    Put(64, 4, 74, 0, MakeExtensionWord(0, 0, 50));
    CastVisibilityRays();
    EXPECT_EQ(Marks(cellOrigin), "1:1111");
    EXPECT_EQ(Marks(propOrigin), "1:1111");
}

// The rays walk map 0 only while it is in use, and never make the block
// world: a Brick the rays reach stays unmarked on a map not in use, and
// without the block world nothing is allocated.
TEST_F(VisibilityRaysTest, NothingIsMarkedOnAMapNotInUseOrWithoutTheBlockWorld)
{
    const int32_t ahead = Brick(8, 0, 10);
    blockMaps[0].inUse = 0;
    CastVisibilityRays();
    EXPECT_EQ(Marks(ahead), "0:0000");
    blockMaps[0].inUse = 1;
    CastVisibilityRays();
    EXPECT_EQ(Marks(ahead), "1:1111") << "the same Brick on the map in use";

    ResetEverything();
    ASSERT_EQ(bricks, nullptr);
    CastVisibilityRays();
    EXPECT_EQ(bricks, nullptr);
}

}  // namespace
