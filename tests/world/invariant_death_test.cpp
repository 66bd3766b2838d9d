// Broken invariants of the block world's own tables stop the run with the
// expression, file and line: a chunk or brick index outside its table, and a
// Brick's mesh slot that is neither a state nor a mesh record.
#include <gtest/gtest.h>

#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world_fixture.h"

namespace {

class WorldDeathTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // Earlier GL tests in this binary leave driver threads behind; the
        // threadsafe style runs each death test in a fresh process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        WorldTest::SetUp();
        MakeMap(0, 1, 1, 1);
    }
};

TEST_F(WorldDeathTest, ChunkAndBrickIndicesOutsideTheirTablesStop)
{
    const int32_t b = GetOrAllocBrickIndex(0, 3, 3, 3);
    ASSERT_GE(b, 0);
    EXPECT_EQ(GetBrickIndex(0, 3, 3, 3), b);
    BlockMap& bm = blockMaps[0];
    const int32_t k = bm.chunkIndex[0];
    ASSERT_GE(k, 0);
    bm.chunks[k].bricks[0] = MAX_BRICKS;
    EXPECT_DEATH(GetBrickIndex(0, 3, 3, 3), "Invariant failed");
    bm.chunkIndex[0] = MAX_MAP_CHUNKS;
    EXPECT_DEATH(GetOrAllocBrickIndex(0, 3, 3, 3), "Invariant failed");
}

TEST_F(WorldDeathTest, AMeshSlotThatIsNeitherAStateNorARecordStops)
{
    const int32_t b = GetOrAllocBrickIndex(0, 3, 3, 3);
    ASSERT_GE(b, 0);
    bricks[b].meshSlots[0] = BRICK_MESH_EMPTY;
    ReleaseBrickMesh(b, 0);  // a state: fine
    EXPECT_EQ(bricks[b].meshSlots[0], BRICK_MESH_NONE);
    bricks[b].meshSlots[0] = MAX_BRICK_MESHES;
    EXPECT_DEATH(ReleaseBrickMesh(b, 0), "Invariant failed: IsBrickMeshSlotState");
}

}  // namespace
