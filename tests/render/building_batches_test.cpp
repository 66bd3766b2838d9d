// Building batches: every Brick's cell mesh queued (no view test, far-only
// groups kept), Bricks without placed data skipped, nothing on the round
// map.
#include <gtest/gtest.h>

#include "city_fixture.h"
#include "render/building_batches.h"

namespace {

class BuildingBatchesTest : public CityFixture {};

TEST_F(BuildingBatchesTest, EveryBrickInUseIsQueuedInBrickOrder)
{
    const int32_t a = AddBrick(0, 0, 0);
    const int32_t empty = AddBrick(1, 0, 0);
    const int32_t b = AddBrick(0, 0, 1);
    const int32_t unplaced = AddBrick(1, 0, 1);
    Place(GEOMETRY_POOL_CELL_VERTICES, a, 128);
    Place(GEOMETRY_POOL_CELL_INDICES, a, 36);
    Place(GEOMETRY_POOL_CELL_VERTICES, empty, 64);
    Place(GEOMETRY_POOL_CELL_INDICES, empty, 12);
    Place(GEOMETRY_POOL_CELL_VERTICES, b, 192);  // at byte 192: base vertex 3
    Place(GEOMETRY_POOL_CELL_INDICES, b, 24);    // at byte 48
    AddGroup(a, 7, 2, 1);
    AddGroup(b, 7, 2, 0);
    AddGroup(unplaced, 7, 1, 0);
    // A far-only material of a detailed chunk still goes into the batches:
    // the reflection shows the whole city.
    cityTextures[3].farOnly = 1;
    bricks[b].visible = 1;
    AddGroup(b, 3, 1, 1);

    QueueBuildingBatches();
    const CityDrawLists& l = *cityDrawLists;
    ASSERT_EQ(l.drawCount[7], 2);
    EXPECT_EQ(l.indexCounts[7][0], 6);
    EXPECT_EQ(l.indexOffsets[7][0], 12u);
    EXPECT_EQ(l.baseVertices[7][0], 0);
    EXPECT_EQ(l.indexCounts[7][1], 6);
    EXPECT_EQ(l.indexOffsets[7][1], 48u);
    EXPECT_EQ(l.baseVertices[7][1], 3);
    ASSERT_EQ(l.drawCount[3], 1);
    EXPECT_EQ(l.indexOffsets[3][0], 60u);

    // The round map gets no batches.
    isRoundMap = 1;
    QueueBuildingBatches();
    for (int m = 0; m < CITY_MATERIALS; ++m)
        ASSERT_EQ(cityDrawLists->drawCount[m], 0) << m;
}

}  // namespace
