/*
 * Exercises the ring of mesh records that Bricks claim per quarter, release and search for parts
 * to hide. A claim links both ways, with the record number in the Brick's meshSlots and the owner
 * and quarter in brickMeshes, so the tests check both ends. Freed pool slots are observed through
 * the geometrySlotRelease hook, which the fixture installs once its cube is stored and removes
 * before the base teardown.
 */
#include "world_fixture.h"

#include <vector>

namespace {

std::vector<int> releasedSlots;

void RecordRelease(int32_t pool, int32_t slot)
{
    // Packs the pair into one number, so pool 3, slot 0 becomes 30000; pairs stay distinct while
    // slots are below 10000.
    releasedSlots.push_back(pool * 10000 + slot);
}

class BrickMeshTest : public WorldTest {
protected:
    int32_t brick = -1;
    void SetUp() override
    {
        WorldTest::SetUp();
        MakeMap(0, 1, 1, 1);
        StoreCell(0, 0, 0, 0, CELL_KIND_CUBE);
        brick = GetBrickIndex(0, 0, 0, 0);
        ASSERT_GE(brick, 0);
        releasedSlots.clear();
        geometrySlotRelease = RecordRelease;
    }
    void TearDown() override
    {
        geometrySlotRelease = nullptr;
        WorldTest::TearDown();
    }
};

} // namespace

TEST_F(BrickMeshTest, RingEvictsTheOldestClaim)
{
    StoreCell(0, 8, 0, 0, CELL_KIND_CUBE);
    const int32_t other = GetBrickIndex(0, 8, 0, 0);
    EXPECT_EQ(ClaimBrickMesh(brick, 2), 0);
    // n & 3 cycles through the other Brick's four quarters, yet each claim takes the next record,
    // even for a quarter that already has one.
    for (int n = 1; n < MAX_BRICK_MESHES; ++n)
        ASSERT_EQ(ClaimBrickMesh(other, n & 3), n);
    EXPECT_EQ(bricks[brick].meshSlots[2], 0);
    // The 1025th claim takes record 0 again and sends its old quarter back.
    EXPECT_EQ(ClaimBrickMesh(other, 0), 0);
    EXPECT_EQ(bricks[brick].meshSlots[2], BRICK_MESH_NONE);
    EXPECT_EQ(brickMeshes[0].owner, other);
    EXPECT_EQ(brickMeshes[0].quarter, 0);
    EXPECT_EQ(nextBrickMesh, 1);
    EXPECT_TRUE(releasedSlots.empty());  // eviction hands the slots over
}

TEST_F(BrickMeshTest, ReleaseFreesTheRecordAndItsPoolSlots)
{
    ClaimBrickMesh(brick, 1);
    ReleaseBrickMesh(brick, 1);
    EXPECT_EQ(bricks[brick].meshSlots[1], BRICK_MESH_NONE);
    EXPECT_EQ(brickMeshes[0].owner, -1);
    EXPECT_EQ(releasedSlots, (std::vector<int>{0, 30000, 50000}));

    releasedSlots.clear();
    // BRICK_MESH_EMPTY is a marker, not a record number, so its release resets the slot without
    // reaching the hook.
    bricks[brick].meshSlots[3] = BRICK_MESH_EMPTY;
    ReleaseBrickMesh(brick, 3);
    EXPECT_EQ(bricks[brick].meshSlots[3], BRICK_MESH_NONE);
    EXPECT_TRUE(releasedSlots.empty());

    ReleaseBrickMesh(4096, 0);
    ReleaseBrickMesh(-1, 0);
    ReleaseBrickMesh(brick, 4);
    ReleaseBrickMesh(brick, -1);
    EXPECT_TRUE(releasedSlots.empty());
    // A freed record stays free until the ring comes back to it.
    EXPECT_EQ(ClaimBrickMesh(brick, 0), 1);
}

TEST_F(BrickMeshTest, HideBrickMeshPartSwitchesOffMatchingEntriesOnly)
{
    const int32_t n = ClaimBrickMesh(brick, CellQuarter(3));
    BrickMesh& m = brickMeshes[n];
    m.partCount = 3;
    m.parts[0] = BrickMeshPart{1, 1, 2, 3, 4, 5, {}, {}};
    m.parts[1] = BrickMeshPart{1, 1, 2, 3, 4, 6, {}, {}};
    m.parts[2] = BrickMeshPart{1, 1, 2, 3, 4, 5, {}, {}};
    // Parts 0 and 2 match; part 1 differs only in its last number, 6 instead of 5.
    HideBrickMeshPart(0, 2, 3, 4, 5);
    EXPECT_EQ(m.parts[0].shown, 0);
    EXPECT_EQ(m.parts[1].shown, 1);
    EXPECT_EQ(m.parts[2].shown, 0);

    // Quarters without a record and cells without a Brick do nothing.
    m.parts[1].shown = 1;
    // Only the link from the Brick is cut; the record still holds the matching part, which must
    // stay shown.
    bricks[brick].meshSlots[CellQuarter(3)] = BRICK_MESH_EMPTY;
    HideBrickMeshPart(0, 2, 3, 4, 6);
    EXPECT_EQ(m.parts[1].shown, 1);
    HideBrickMeshPart(0, 40, 3, 4, 6);
    HideBrickMeshPart(5, 2, 3, 4, 6);
    m.partCount = 100000;  // a count beyond the record is capped
    bricks[brick].meshSlots[CellQuarter(3)] = n;
    HideBrickMeshPart(0, 2, 3, 4, 6);
    EXPECT_EQ(m.parts[1].shown, 0);
}
