// Chunk visibility: the view test against its five planes, the detail marks
// at the 192-unit edge and on the round map, quarter meshing under a
// scripted clock, the near list farthest first, and the per-material draw
// lists with their offsets on real geometry pools.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "city_fixture.h"
#include "foundation/hash_sort.h"
#include "world/quarter_mesher.h"

namespace {

// ---------------------------------------------------------------------------
// BoxInFrustum
// ---------------------------------------------------------------------------

struct FrustumCase
{
    const char* what;
    Vec3 position;
    int heading;
    Vec3 min, max;
    int expected;
};

// Boxes 10 units ahead: the side planes keep |x| < 10, the top and bottom
// planes |y| < 13.33.
const FrustumCase FRUSTUM_CASES[] = {
    {"ahead", {0, 0, 0}, 0, {-1, -1, -11}, {1, 1, -9}, 1},
    {"behind", {0, 0, 0}, 0, {-1, -1, 9}, {1, 1, 11}, 0},
    {"straddles the camera plane", {0, 0, 0}, 0, {-1, -1, -1}, {1, 1, 1}, 1},
    {"wholly behind, touching the plane", {0, 0, 0}, 0, {-1, -1, 0}, {1, 1, 5}, 0},
    {"right of the 45 degree plane", {0, 0, 0}, 0, {10.5f, -1, -10}, {12, 1, -10}, 0},
    {"reaches inside the right plane", {0, 0, 0}, 0, {9.5f, -1, -10}, {12, 1, -10}, 1},
    {"left of the left plane", {0, 0, 0}, 0, {-12, -1, -10}, {-10.5f, 1, -10}, 0},
    {"above the top plane", {0, 0, 0}, 0, {-1, 13.5f, -10}, {1, 15, -10}, 0},
    {"reaches below the top plane", {0, 0, 0}, 0, {-1, 13.2f, -10}, {1, 15, -10}, 1},
    {"below the bottom plane", {0, 0, 0}, 0, {-1, -15, -10}, {1, -13.5f, -10}, 0},
    {"ahead of a camera looking +x", {100, 0, 0}, 1, {109, -1, -1}, {111, 1, 1}, 1},
    {"behind a camera looking +x", {100, 0, 0}, 1, {89, -1, -1}, {91, 1, 1}, 0},
    {"beside a camera looking +x", {100, 0, 0}, 1, {109, -1, 11.5f}, {111, 1, 13}, 0},
    {"far ahead (no far plane)", {0, 0, 0}, 0, {-1, -1, -100001}, {1, 1, -100000}, 1},
    {"only its far corners ahead of a camera looking +z", {0, 0, 0}, 2, {-0.2f, -0.3f, -5}, {0.3f, 0.2f, 1}, 1},
};

class BoxInFrustumTest : public CityFixture {};

TEST_F(BoxInFrustumTest, FivePlanesThroughTheCamera)
{
    for (const FrustumCase& c : FRUSTUM_CASES) {
        LookAlong(c.position, c.heading);
        EXPECT_EQ(BoxInFrustum(&c.min, &c.max), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Marks
// ---------------------------------------------------------------------------

class ChunkVisibilityTest : public CityFixture {};

// At exactly 192 units the chunk stays far; at 191.9 it is drawn in detail.
TEST_F(ChunkVisibilityTest, DetailEndsAt192Units)
{
    const int32_t b = AddBrick(0, 0, 0);
    MarkQuartersEmpty(b);
    const Vec3 c = Centre(0, 0, 0);
    struct { float distance; int visible; } cases[] = {{192.0f, 0}, {191.9f, 1}, {10.0f, 1}};
    for (const auto& k : cases) {
        LookAlong(Vec3{c.x, c.y, c.z + k.distance}, 0);
        BuildVisibleChunkList();
        EXPECT_EQ(bricks[b].visible, k.visible) << k.distance;
        for (int q = 0; q < BRICK_QUARTERS; ++q)
            EXPECT_EQ(bricks[b].quarterVisible[q], k.visible) << k.distance;
        EXPECT_EQ(visibleChunkList.count, k.visible) << k.distance;
    }
    // In reach but looking away: not marked.
    LookAlong(Vec3{c.x, c.y, c.z + 100.0f}, 2);
    BuildVisibleChunkList();
    EXPECT_EQ(bricks[b].visible, 0);
    EXPECT_EQ(visibleChunkList.count, 0);
}

// A chunk's box reaches 8 units past it on every side, for what sticks out
// of it: a camera 4 units below its low-z face looking away still keeps it,
// 12 units below it does not.
TEST_F(ChunkVisibilityTest, TheBoxMarginKeepsAChunkJustBehindTheCamera)
{
    const int32_t b = AddBrick(0, 0, 0);
    MarkQuartersEmpty(b);
    const Vec3 c = Centre(0, 0, 0);
    const float span = Centre(1, 0, 0).x - c.x;
    struct { float below; int visible; } cases[] = {{4.0f, 1}, {12.0f, 0}};
    for (const auto& k : cases) {
        LookAlong(Vec3{c.x + 1.5f, c.y - 2.5f, c.z - span / 2 - k.below}, 0);
        BuildVisibleChunkList();
        EXPECT_EQ(bricks[b].visible, k.visible) << k.below;
    }
}

// Behind the camera within 64 units: kept on the round map only, 64
// included; in view between 64 and 192 the view test still marks it there.
TEST_F(ChunkVisibilityTest, RoundMapKeepsChunksBehindTheCameraWithin64Units)
{
    const int32_t b = AddBrick(0, 0, 0);
    MarkQuartersEmpty(b);
    const Vec3 c = Centre(0, 0, 0);
    struct { int round; float distance; int heading; int visible; } cases[] = {
        {1, 60.0f, 2, 1}, {1, 64.0f, 2, 1}, {1, 64.5f, 2, 0}, {0, 60.0f, 2, 0}, {1, 150.0f, 0, 1},
    };
    for (const auto& k : cases) {
        isRoundMap = k.round;
        LookAlong(Vec3{c.x, c.y, c.z + k.distance}, k.heading);
        BuildVisibleChunkList();
        EXPECT_EQ(bricks[b].visible, k.visible) << k.round << " " << k.distance;
    }
}

// A Brick not in use keeps its old marks; with nothing in use every list is
// empty, whatever the lists held before.
TEST_F(ChunkVisibilityTest, NothingInUseGivesEmptyLists)
{
    const int32_t b = AddBrick(0, 0, 0);
    bricks[b].inUse = 0;
    bricks[b].visible = 1;
    bricks[b].quarterVisible[3] = 1;
    CityDrawLists* lists = GetCityDrawLists();
    ASSERT_NE(lists, nullptr);
    for (int m = 0; m < CITY_MATERIALS; ++m)
        lists->drawCount[m] = 5;
    visibleChunkList.count = 7;
    LookAlong(Centre(0, 0, 0), 0);
    EXPECT_EQ(BuildVisibleChunkList(), 0);
    EXPECT_EQ(visibleChunkList.count, 0);
    for (int m = 0; m < CITY_MATERIALS; ++m)
        ASSERT_EQ(lists->drawCount[m], 0) << m;
    EXPECT_EQ(bricks[b].visible, 1);
    EXPECT_EQ(bricks[b].quarterVisible[3], 1);
}

// ---------------------------------------------------------------------------
// Quarter meshing under the budget
// ---------------------------------------------------------------------------

// Each clock read moves the scripted clock 4 ms on. The first quarter of a
// frame is built without looking at the clock; then quarters are built while
// at most 15 ms have passed: reads at 4, 8 and 12 ms allow three more, the
// read at 16 ms stops the frame. The Brick whose quarters are not all built
// is drawn far and waits for the next frame.
TEST_F(ChunkVisibilityTest, QuarterMeshingStopsWhenTheBudgetIsSpent)
{
    const int32_t first = AddBrick(0, 0, 0);
    const int32_t second = AddBrick(1, 0, 0);
    FillQuarters(first);
    FillQuarters(second);
    LookAlong(Vec3{32, 16, 120}, 0);

    vl_UseScriptedClock(1000, 4);
    BuildVisibleChunkList();
    EXPECT_EQ(visibleChunkList.meshFrameStart, 1000u);
    EXPECT_EQ(visibleChunkList.quartersMeshed, 4);
    for (int q = 0; q < BRICK_QUARTERS; ++q) {
        EXPECT_GE(bricks[first].meshSlots[q], 0) << q;
        EXPECT_EQ(bricks[second].meshSlots[q], BRICK_MESH_NONE) << q;
    }
    EXPECT_EQ(Order(), std::vector<int32_t>{first});
    EXPECT_EQ(bricks[second].visible, 0);
    EXPECT_EQ(bricks[second].quarterVisible[0], 1) << "still wanted";

    BuildVisibleChunkList();
    EXPECT_EQ(visibleChunkList.quartersMeshed, 4);
    EXPECT_EQ(visibleChunkList.count, 2);
    EXPECT_EQ(bricks[second].visible, 1);

    // Nothing left to build: the clock is not needed.
    BuildVisibleChunkList();
    EXPECT_EQ(visibleChunkList.quartersMeshed, 0);
}

// However late the frame runs, one quarter is built.
TEST_F(ChunkVisibilityTest, AtLeastOneQuarterPerFrame)
{
    const int32_t b = AddBrick(0, 0, 0);
    FillQuarters(b);
    LookAlong(Vec3{16, 16, 100}, 0);
    vl_UseScriptedClock(50, 100);
    for (int frame = 1; frame <= 4; ++frame) {
        BuildVisibleChunkList();
        EXPECT_EQ(visibleChunkList.quartersMeshed, 1) << frame;
        EXPECT_EQ(visibleChunkList.count, frame == 4 ? 1 : 0) << frame;
    }
}

// ---------------------------------------------------------------------------
// Near list
// ---------------------------------------------------------------------------

// Five chunks in view: two at the same distance (ascending Brick order),
// then nearer and nearer ones. Keys are 2^24 - 256 * distance.
TEST_F(ChunkVisibilityTest, NearListRunsFarthestFirst)
{
    const int32_t nearest = AddBrick(1, 0, 2);
    const int32_t tieA = AddBrick(0, 0, 0);
    const int32_t middle = AddBrick(1, 0, 0);
    const int32_t tieB = AddBrick(2, 0, 0);
    const int32_t near = AddBrick(1, 0, 1);
    for (int32_t b : {nearest, tieA, middle, tieB, near})
        MarkQuartersEmpty(b);
    const Vec3 camera{48, 16, 200};
    LookAlong(camera, 0);
    BuildVisibleChunkList();

    EXPECT_EQ(Order(), (std::vector<int32_t>{tieA, tieB, middle, near, nearest}));
    // Entries stay in Brick order with their distances.
    ASSERT_EQ(visibleChunkList.count, 5);
    for (int k = 0; k < 5; ++k) {
        const VisibleChunkEntry& e = visibleChunkList.entries[k];
        EXPECT_EQ(e.brick, k);
        const Brick& br = bricks[e.brick];
        const Vec3 c = Centre(br.brickX, br.brickY, br.brickZ);
        const float dx = c.x - camera.x, dy = c.y - camera.y, dz = c.z - camera.z;
        EXPECT_FLOAT_EQ(e.distance, std::sqrt(dx * dx + dy * dy + dz * dz)) << k;
        if (e.brick == middle) {
            EXPECT_EQ(e.distance, 184.0f);
            EXPECT_EQ(sortKeys[k], 16777216u - 47104u);
        }
    }
}

// ---------------------------------------------------------------------------
// Draw lists
// ---------------------------------------------------------------------------

class CityDrawListTest : public CityFixture {
protected:
    void SetUp() override
    {
        CityFixture::SetUp();
        // Far away and looking away: no chunk is drawn in detail.
        LookAlong(Vec3{5000, 0, 5000}, 2);
    }
};

// Offsets come from the slots' places: index offset = the index slot's byte
// offset + 12 per first triangle, base vertex = the vertex slot's byte
// offset / 64. Counts are 3 per triangle, per material in Brick order.
TEST_F(CityDrawListTest, DrawsCarryCountsOffsetsAndBaseVertices)
{
    const int32_t a = AddBrick(0, 0, 0);
    const int32_t b = AddBrick(1, 0, 0);
    Place(GEOMETRY_POOL_CELL_VERTICES, a, 640);  // 10 vertices at byte 0
    Place(GEOMETRY_POOL_CELL_INDICES, a, 120);   // 10 triangles at byte 0
    Place(GEOMETRY_POOL_CELL_VERTICES, b, 320);  // at byte 640: base vertex 10
    Place(GEOMETRY_POOL_CELL_INDICES, b, 48);    // at byte 120
    AddGroup(a, 7, 6, 0);
    AddGroup(a, 9, 4, 6);
    AddGroup(b, 7, 3, 1);
    AddGroup(b, 2, 0, 4);  // no triangles: never queued

    BuildVisibleChunkList();
    const CityDrawLists& l = *cityDrawLists;
    EXPECT_EQ(l.drawCount[7], 2);
    EXPECT_EQ(l.drawCount[9], 1);
    EXPECT_EQ(l.drawCount[2], 0);
    struct { int m, k, count; uint64_t offset; int base; } draws[] = {
        {7, 0, 18, 0, 0}, {7, 1, 9, 132, 10}, {9, 0, 12, 72, 0},
    };
    for (const auto& d : draws) {
        EXPECT_EQ(l.indexCounts[d.m][d.k], d.count) << d.m << "/" << d.k;
        EXPECT_EQ(l.indexOffsets[d.m][d.k], d.offset) << d.m << "/" << d.k;
        EXPECT_EQ(l.baseVertices[d.m][d.k], d.base) << d.m << "/" << d.k;
    }
    int total = 0;
    for (int m = 0; m < CITY_MATERIALS; ++m)
        total += l.drawCount[m];
    EXPECT_EQ(total, 3);
}

// A cell mesh that found no room in either pool is not drawn: nothing of its
// empty slots is read.
TEST_F(CityDrawListTest, ABrickWhoseMeshFoundNoRoomIsNotDrawn)
{
    const int32_t noVertices = AddBrick(0, 0, 0);
    const int32_t noIndices = AddBrick(1, 0, 0);
    const int32_t placed = AddBrick(0, 0, 1);
    Place(GEOMETRY_POOL_CELL_INDICES, noVertices, 12);
    Place(GEOMETRY_POOL_CELL_VERTICES, noIndices, 64);
    Place(GEOMETRY_POOL_CELL_VERTICES, placed, 64);
    Place(GEOMETRY_POOL_CELL_INDICES, placed, 12);
    for (int32_t b : {noVertices, noIndices, placed})
        AddGroup(b, 5, 1, 0);
    BuildVisibleChunkList();
    ASSERT_EQ(cityDrawLists->drawCount[5], 1);
    EXPECT_EQ(cityDrawLists->baseVertices[5][0], 1);
    EXPECT_EQ(cityDrawLists->indexOffsets[5][0], 12u);
}

// Far-only groups are left out only while the Brick is drawn in detail, and
// a marked Brick counts as detailed only once all four quarters exist (an
// empty quarter, -2, counts as built).
TEST_F(CityDrawListTest, FarOnlyGroupsLeaveOnceTheChunkIsDrawnInDetail)
{
    const int32_t b = AddBrick(0, 0, 0);
    Place(GEOMETRY_POOL_CELL_VERTICES, b, 64);
    Place(GEOMETRY_POOL_CELL_INDICES, b, 24);
    cityTextures[3].farOnly = 1;
    AddGroup(b, 3, 1, 0);
    AddGroup(b, 4, 1, 1);
    MarkQuartersEmpty(b);
    bricks[b].meshSlots[2] = BRICK_MESH_NONE;  // nothing to mesh there: becomes -2 this frame

    // Far away: both queued.
    BuildVisibleChunkList();
    EXPECT_EQ(cityDrawLists->drawCount[3], 1);
    EXPECT_EQ(cityDrawLists->drawCount[4], 1);

    // Near and in view: the quarter is built (empty) in this frame, so the
    // chunk is detailed and its far-only group leaves.
    LookAlong(Vec3{16, 16, 100}, 0);
    BuildVisibleChunkList();
    EXPECT_EQ(bricks[b].meshSlots[2], BRICK_MESH_EMPTY);
    EXPECT_EQ(bricks[b].visible, 1);
    EXPECT_EQ(cityDrawLists->drawCount[3], 0);
    EXPECT_EQ(cityDrawLists->drawCount[4], 1);

    // A quarter that cannot be built this frame keeps the chunk far.
    FillQuarters(b);
    bricks[b].meshSlots[1] = BRICK_MESH_NONE;
    vl_UseScriptedClock(0, 100);
    ASSERT_GE(ClaimBrickMesh(b, 0), 0);  // quarter 0 built; quarter 1 is the frame's first
    bricks[b].meshSlots[3] = BRICK_MESH_NONE;
    BuildVisibleChunkList();
    EXPECT_EQ(bricks[b].meshSlots[3], BRICK_MESH_NONE) << "budget spent on quarter 1";
    EXPECT_EQ(bricks[b].visible, 0);
    EXPECT_EQ(cityDrawLists->drawCount[3], 1);
}

}  // namespace
