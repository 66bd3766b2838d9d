#include "terrain_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "sim/query_primitives.h"
#include "world/terrain_query.h"

namespace {

// World x (or z) of terrain sample x.
float World(int x)
{
    return (float)x - 4096.0f;
}

class TerrainQueryTest : public TerrainTest {
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        SetWholeLandMask();
        list = std::make_unique<CollisionPolygonList>();
        ClearList();
    }

    void ClearList()
    {
        list->vertexCount = 0;
        list->polygonCount = 0;
        list->extraCount = 0;
    }

    // Samples x0..x1 by z0..z1 set to h.
    static void Flat(int x0, int z0, int x1, int z1, float h)
    {
        for (int z = z0; z <= z1; z++)
            for (int x = x0; x <= x1; x++)
                SetTerrainHeight(x, z, h);
    }

    void Collect(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const Vec3 lo{x0, y0, z0}, hi{x1, y1, z1};
        CollectTerrainTriangles(list.get(), &lo, &hi);
    }

    Vec3 Corner(int polygon, int k) const
    {
        const CollisionVertex& v = list->vertices[list->polygons[polygon].corners[k]];
        return Vec3{v.x, v.y, v.z};
    }

    std::unique_ptr<CollisionPolygonList> list;
};

// ---------------------------------------------------------------------------
// Box query
// ---------------------------------------------------------------------------

TEST_F(TerrainQueryTest, BoxAboveTheCellAddsNothingBoxReachingOneCornerAddsBoth)
{
    Flat(1000, 2000, 1001, 2001, 10.0f);
    SetTerrainHeight(1001, 2001, 12.0f);  // corner V11 of cell (1000, 2000)
    const float x = World(1000) + 0.5f, z = World(2000) + 0.5f;
    Collect(x, 12.0f, z, x + 0.1f, 20.0f, z + 0.1f);  // at the top corner exactly: above
    EXPECT_EQ(list->polygonCount, 0);
    Collect(x, 11.0f, z, x + 0.1f, 11.5f, z + 0.1f);  // below only V11; the box's top is not tested
    ASSERT_EQ(list->polygonCount, 2);
    EXPECT_EQ(list->vertexCount, 4);
    // A = (V00, V10, V11), B = (V00, V11, V01), both facing up.
    const Vec3 v00{World(1000), 10.0f, World(2000)}, v11{World(1001), 12.0f, World(2001)};
    EXPECT_EQ(list->polygons[0].cornerCount, 3);
    EXPECT_EQ(Corner(0, 0).x, v00.x);
    EXPECT_EQ(Corner(0, 0).z, v00.z);
    EXPECT_EQ(Corner(0, 1).x, World(1001));
    EXPECT_EQ(Corner(0, 1).z, World(2000));
    EXPECT_EQ(Corner(0, 2).y, v11.y);
    EXPECT_EQ(Corner(1, 2).x, World(1000));
    EXPECT_EQ(Corner(1, 2).z, World(2001));
    // Normal of A: normalise(h00 - h10, 1, h10 - h11) = (0, 1, -2) / sqrt 5.
    EXPECT_NEAR(list->polygons[0].normalY, 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(list->polygons[0].normalZ, -2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(list->polygons[0].normalX, 0.0f, 1e-6f);
    // Normal of B: normalise(h01 - h11, 1, h00 - h01) = (-2, 1, 0) / sqrt 5.
    EXPECT_NEAR(list->polygons[1].normalX, -2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(list->polygons[1].normalZ, 0.0f, 1e-6f);
}

TEST_F(TerrainQueryTest, NeighbouringCellsShareTheirCommonVertices)
{
    Flat(500, 500, 502, 501, 4.0f);
    Collect(World(500) + 0.2f, 0.0f, World(500) + 0.2f, World(501) + 0.8f, 1.0f, World(500) + 0.8f);
    EXPECT_EQ(list->polygonCount, 4);
    EXPECT_EQ(list->vertexCount, 6);
    // Cell (501, 500)'s V00 and V01 are cell (500, 500)'s V10 and V11.
    EXPECT_EQ(list->polygons[2].corners[0], list->polygons[0].corners[1]);
    EXPECT_EQ(list->polygons[3].corners[2], list->polygons[0].corners[2]);
    // A vertex the caller listed already, within 2^-14 of a corner, serves
    // that corner (near world 0, where such offsets are representable).
    ClearList();
    Flat(4096, 4096, 4097, 4097, 4.0f);
    list->vertices[0] = CollisionVertex{0.0f, 0.00005f, 4.00005f, -0.00005f};
    list->vertices[1] = CollisionVertex{0.0f, 1.0f, 4.0f, 0.0001f};  // 2^-14 is too far
    list->vertexCount = 2;
    Collect(0.2f, 0.0f, 0.2f, 0.3f, 1.0f, 0.3f);
    EXPECT_EQ(list->polygons[0].corners[0], 0);
    EXPECT_EQ(list->polygons[0].corners[1], 2);
    EXPECT_EQ(list->vertexCount, 5);
}

TEST_F(TerrainQueryTest, LargeBoxStopsAt1024TrianglesInRowsOfIncreasingZ)
{
    Flat(3000, 3000, 3040, 3040, 2.0f);
    // 40 x 40 cells: the list fills after 512 of them, 12 rows of 40 and 32
    // cells of the thirteenth.
    Collect(World(3000), 0.0f, World(3000), World(3039) + 0.5f, 1.0f, World(3039) + 0.5f);
    ASSERT_EQ(list->polygonCount, 1024);
    const Vec3 last = Corner(1023, 0);  // V00 of the last cell taken
    EXPECT_EQ(last.x, World(3000 + 31));
    EXPECT_EQ(last.z, World(3000 + 12));
    // A list already this full takes nothing more.
    Collect(World(3000), 0.0f, World(3000), World(3000) + 0.5f, 1.0f, World(3000) + 0.5f);
    EXPECT_EQ(list->polygonCount, 1024);
}

TEST_F(TerrainQueryTest, MaskedCellsAndCellsOutsideTheTerrainAddNothing)
{
    // City cell (0, 0) is land square (1024, 1024): samples 4096..4099.
    Flat(4096, 4096, 4104, 4104, 5.0f);
    cityExtents = CityExtents{0, 0, 10, 10};
    RaiseLand(0, 0, 0.0f);
    Collect(0.5f, 0.0f, 0.5f, 3.5f, 1.0f, 3.5f);
    EXPECT_EQ(list->polygonCount, 0);
    Collect(3.5f, 0.0f, 0.5f, 4.5f, 1.0f, 0.5f);
    EXPECT_EQ(list->polygonCount, 2);  // cell (4100, 4096) is in the next square
    // Left of the terrain: terrain x -2.5..-1.5 is no cell; -0.5 truncates
    // to cell 0.
    Flat(0, 0, 1, 5, 5.0f);
    ClearList();
    Collect(World(0) - 2.5f, 0.0f, World(4), World(0) - 1.5f, 1.0f, World(4) + 0.5f);
    EXPECT_EQ(list->polygonCount, 0);
    Collect(World(0) - 0.5f, 0.0f, World(4), World(0) + 0.2f, 1.0f, World(4) + 0.5f);
    EXPECT_EQ(list->polygonCount, 2);
}

TEST_F(TerrainQueryTest, NonFiniteAndFarAwayBoxesFindNothing)
{
    Flat(0, 0, 3, 3, 5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Collect(nan, 0.0f, World(0), World(1), 1.0f, World(1));
    Collect(World(0), nan, World(0), World(1), 1.0f, World(1));
    Collect(-inf, 0.0f, World(0), World(1), 1.0f, World(1));
    Collect(World(0), 0.0f, World(0), World(1), 1.0f, inf);
    Collect(3e9f, 0.0f, 3e9f, 4e9f, 1.0f, 4e9f);
    Collect(-4e9f, 0.0f, -4e9f, -3e9f, 1.0f, -3e9f);
    EXPECT_EQ(list->polygonCount, 0);
    EXPECT_EQ(list->vertexCount, 0);
}

// ---------------------------------------------------------------------------
// Ray query
// ---------------------------------------------------------------------------

int Ray(TraceHit* hit, Vec3 start, Vec3 end)
{
    return RaycastTerrain(hit, &start, &end);
}

TEST_F(TerrainQueryTest, RayFromAboveHitsReversedMisses)
{
    Flat(100, 100, 101, 101, 8.0f);
    TraceHit hit{};
    const Vec3 a{World(100) + 0.75f, 10.0f, World(100) + 0.25f}, b{World(100) + 0.75f, 6.0f, World(100) + 0.25f};
    ASSERT_EQ(Ray(&hit, a, b), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 0.5f);
    EXPECT_FLOAT_EQ(hit.point.y, 8.0f);
    EXPECT_FLOAT_EQ(hit.point.x, a.x);
    EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
    hit.fraction = 0.25f;
    EXPECT_EQ(Ray(&hit, b, a), 0);  // from below: one-sided
    EXPECT_EQ(hit.fraction, 1.0f);
}

TEST_F(TerrainQueryTest, RayStopsAtTheFirstCellWithAHit)
{
    // A wall of height 20 at cell 210 stands behind the ground at cell 205.
    Flat(200, 300, 230, 301, 0.0f);
    Flat(210, 300, 211, 301, 20.0f);
    TraceHit hit{};
    // From high above cell 200, down through the ground at cell 205 and on
    // below it toward cell 215.
    const Vec3 a{World(200) + 0.5f, 10.0f, World(300) + 0.5f}, b{World(210) + 0.5f, -10.0f, World(300) + 0.5f};
    ASSERT_EQ(Ray(&hit, a, b), 1);
    EXPECT_NEAR(hit.point.x, World(205) + 0.5f, 1e-3f);
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
}

TEST_F(TerrainQueryTest, LongRayWalksAlongXToAFarCrossing)
{
    // Flat ground; the ray descends over 3000 cells along x and crosses the
    // ground 90% of the way: the walk has to visit the cells in order.
    Flat(1000, 700, 4001, 701, 3.0f);
    TraceHit hit{};
    const Vec3 a{World(1000) + 0.5f, 30.0f, World(700) + 0.5f}, b{World(4000) + 0.5f, 0.0f, World(700) + 0.5f};
    ASSERT_EQ(Ray(&hit, a, b), 1);
    EXPECT_NEAR(hit.fraction, 0.9f, 1e-5f);
    EXPECT_NEAR(hit.point.x, World(1000) + 0.5f + 2700.0f, 1e-2f);
    // The same along z.
    Flat(1500, 1000, 1501, 4001, 3.0f);
    const Vec3 c{World(1500) + 0.5f, 30.0f, World(1000) + 0.5f}, d{World(1500) + 0.5f, 0.0f, World(4000) + 0.5f};
    ASSERT_EQ(Ray(&hit, c, d), 1);
    EXPECT_NEAR(hit.point.z, World(1000) + 0.5f + 2700.0f, 1e-2f);
    // Diagonally, through cell corners.
    Flat(2000, 2000, 2101, 2101, 3.0f);
    const Vec3 e{World(2000) + 0.5f, 30.0f, World(2000) + 0.5f}, f{World(2100) + 0.5f, 0.0f, World(2100) + 0.5f};
    ASSERT_EQ(Ray(&hit, e, f), 1);
    EXPECT_NEAR(hit.point.x, World(2090) + 0.5f, 1e-2f);
    EXPECT_NEAR(hit.point.z, World(2090) + 0.5f, 1e-2f);
}

TEST_F(TerrainQueryTest, RayInOneCellTestsOnlyThatCell)
{
    // Near world (50, 50): city cell (12, 12).
    Flat(4146, 4146, 4147, 4147, 1.0f);
    TraceHit hit{};
    const Vec3 a{50.2f, 5.0f, 50.7f}, b{50.3f, -5.0f, 50.6f};
    EXPECT_EQ(Ray(&hit, a, b), 1);
    EXPECT_NEAR(hit.fraction, 0.4f, 1e-5f);
    // The same cell masked: nothing.
    cityExtents = CityExtents{0, 0, 100, 100};
    RaiseLand(12, 12, 0.0f);
    EXPECT_EQ(Ray(&hit, a, b), 0);
}

TEST_F(TerrainQueryTest, RayWalkEndsAfter16384Steps)
{
    // A wall 100 high at sample column 16100, met by a level ray at 50.
    Flat(16100, 10, 16100, 11, 100.0f);
    TraceHit hit{};
    const Vec3 end{World(16300) + 0.5f, 50.0f, World(10) + 0.5f};
    // From 16600 cells away the walk ends before the wall.
    EXPECT_EQ(Ray(&hit, Vec3{World(-500) + 0.5f, 50.0f, World(10) + 0.5f}, end), 0);
    // From within 16384 cells it reaches it.
    EXPECT_EQ(Ray(&hit, Vec3{World(1000) + 0.5f, 50.0f, World(10) + 0.5f}, end), 1);
    EXPECT_NEAR(hit.point.x, World(16099) + 0.5f, 1e-2f);
}

TEST_F(TerrainQueryTest, NonFiniteAndFarAwayRaysFindNothing)
{
    Flat(0, 0, 3, 3, 5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TraceHit hit{};
    EXPECT_EQ(Ray(&hit, Vec3{nan, 10, World(1)}, Vec3{World(1), 0, World(1)}), 0);
    EXPECT_EQ(Ray(&hit, Vec3{World(1), 10, World(1)}, Vec3{World(1), -inf, World(1)}), 0);
    EXPECT_EQ(Ray(&hit, Vec3{3e9f, 10, 3e9f}, Vec3{4e9f, 0, 4e9f}), 0);
    EXPECT_EQ(Ray(&hit, Vec3{-3e9f, 10, World(1)}, Vec3{3e9f, 0, World(1)}), 0);
    EXPECT_EQ(hit.fraction, 1.0f);
}

// Brute force over every cell under the segment's footprint: the nearest
// crossing of any triangle. The walk must find the same one.
float NearestCrossing(const Vec3& a, const Vec3& b)
{
    float best = 1.0f;
    const int x0 = (int)std::floor(std::fmin(a.x, b.x) + 4096.0f), x1 = (int)std::floor(std::fmax(a.x, b.x) + 4096.0f);
    const int z0 = (int)std::floor(std::fmin(a.z, b.z) + 4096.0f), z1 = (int)std::floor(std::fmax(a.z, b.z) + 4096.0f);
    for (int z = z0; z <= z1; z++) {
        for (int x = x0; x <= x1; x++) {
            const float h00 = GetTerrainHeight(x, z), h10 = GetTerrainHeight(x + 1, z);
            const float h11 = GetTerrainHeight(x + 1, z + 1), h01 = GetTerrainHeight(x, z + 1);
            const Vec3 v00{World(x), h00, World(z)}, v10{World(x + 1), h10, World(z)};
            const Vec3 v11{World(x + 1), h11, World(z + 1)}, v01{World(x), h01, World(z + 1)};
            Vec3 na{h00 - h10, 1.0f, h10 - h11}, nb{h01 - h11, 1.0f, h00 - h01};
            ZDNormalizeVec3(&na, &na);
            ZDNormalizeVec3(&nb, &nb);
            Vec3 point;
            float f;
            if (SegmentHitsTriangle(&point, &na, &f, &a, &b, &v00, &v10, &v11) && f < best)
                best = f;
            if (SegmentHitsTriangle(&point, &nb, &f, &a, &b, &v00, &v11, &v01) && f < best)
                best = f;
        }
    }
    return best;
}

TEST_F(TerrainQueryTest, WalkFindsTheNearestCrossingOnBumpyGround)
{
    // 64 x 64 samples of bumps around sample (6000, 6000).
    for (int z = 5990; z <= 6080; z++)
        for (int x = 5990; x <= 6080; x++)
            SetTerrainHeight(x, z, 3.0f * std::sin(0.7f * (float)x) * std::cos(0.45f * (float)z) + 0.05f * (float)(x - 6000));
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    int hits = 0;
    for (int n = 0; n < 3000; n++) {
        const Vec3 a{World(6000) + 60.0f * next(), 6.0f * next() - 1.0f, World(6000) + 60.0f * next()};
        const Vec3 b{World(6000) + 60.0f * next(), 8.0f * next() - 5.0f, World(6000) + 60.0f * next()};
        TraceHit hit{};
        const int found = Ray(&hit, a, b);
        const float expected = NearestCrossing(a, b);
        ASSERT_EQ(found, expected < 1.0f ? 1 : 0) << n;
        ASSERT_EQ(hit.fraction, expected) << n;
        hits += found;
    }
    EXPECT_GT(hits, 500);
}

// After a fill from a flat coarse terrain at 2, a sample raised to 20 in a
// block of 64 x 64 samples, on a block's first column, on its first row and
// on its first corner: a segment passing well above the coarse ground at
// 10..9.5 meets the raised cell that has the sample as a corner, though
// that cell lies in the block before the sample's own (the neighbours keep
// a block's last row and column). The same segment misses before the raise.
TEST_F(TerrainQueryTest, RayMeetsASampleRaisedAfterTheFillInEveryBlockThatHoldsIt)
{
    for (int k = 0; k < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; k++)
        coarseTerrainHeights[k] = 2.0f;
    struct Case
    {
        int x, z;
    };
    for (const Case c : {Case{1030, 2030}, Case{1088, 2030}, Case{1030, 2048}, Case{1088, 2048}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        FillTerrainFromCoarse();
        // Along x through cell row z - 1, ending inside cell column x - 1.
        const float z = World(c.z - 1) + 0.9f;
        const Vec3 a{World(c.x - 8) + 0.5f, 10.0f, z}, b{World(c.x) - 0.05f, 9.5f, z};
        TraceHit hit{};
        EXPECT_EQ(Ray(&hit, a, b), 0);
        SetTerrainHeight(c.x, c.z, 20.0f);
        ASSERT_EQ(Ray(&hit, a, b), 1);
        EXPECT_GT(hit.point.x, World(c.x - 1));
        EXPECT_LT(hit.point.x, World(c.x));
        EXPECT_GT(hit.point.y, 9.4f);
    }
}

// Over a filled terrain rising along x and z with random bumps (so that
// each block's highest samples lie along its far seams), short segments
// near the ground (above, through and below it) around the seams of the
// blocks of 64 x 64 samples find exactly what they find with the blocks'
// ceilings left out.
TEST_F(TerrainQueryTest, RaysFindTheSameWithAndWithoutTheCeilings)
{
    uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int r = 0; r < COARSE_TERRAIN_SIZE; r++)
        for (int c = 0; c < COARSE_TERRAIN_SIZE; c++)
            coarseTerrainHeights[r * COARSE_TERRAIN_SIZE + c] =
                0.25f * (float)(r + c) - 300.0f + (float)(next() % 100003u) * 0.000005f;
    FillTerrainFromCoarse();
    ASSERT_EQ(terrainCeilingsKnown, 1);
    int hits = 0;
    for (int n = 0; n < 4000; n++) {
        const int x = 64 * (1 + (int)(next() % 250u)) - 12 + (int)(next() % 24u);
        const int z = 64 * (1 + (int)(next() % 250u)) - 12 + (int)(next() % 24u);
        const float ground = GetTerrainHeight(x, z);
        const float along = (float)(next() % 4001u) * 0.01f - 20.0f, across = (float)(next() % 4001u) * 0.01f - 20.0f;
        const Vec3 a{World(x) + 0.3f, ground + (float)(next() % 801u) * 0.01f - 2.0f, World(z) + 0.6f};
        const Vec3 b{a.x + along, ground + (float)(next() % 801u) * 0.01f - 6.0f, a.z + across};
        TraceHit with{}, without{};
        const int found = Ray(&with, a, b);
        terrainCeilingsKnown = 0;
        ASSERT_EQ(Ray(&without, a, b), found) << n;
        terrainCeilingsKnown = 1;
        ASSERT_EQ(std::memcmp(&with, &without, sizeof with), 0) << n;
        hits += found;
    }
    EXPECT_GT(hits, 400);
}

// A ray a little above flat ground skips the cell walk by the terrain's
// block ceilings; ground raised after a ceiling was worked out must still
// stop the ray, whichever way it was written.
TEST_F(TerrainQueryTest, RayAboveTheGroundMeetsGroundRaisedAfterItPassed)
{
    struct Case
    {
        const char* name;
        void (*raise)();
    };
    const Case cases[] = {
        {"one sample written", [] { SetTerrainHeight(3020, 3010, 9.0f); }},
        {"a block of samples written", [] { Flat(3015, 3005, 3025, 3015, 9.0f); }},
        {"the coarse terrain filled in again",
         [] {
             for (int k = 0; k < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; k++)
                 coarseTerrainHeights[k] = 2.0f;
             FillTerrainFromCoarse();
         }},
    };
    for (const Case& c : cases) {
        ClearTerrainHeights();
        Flat(2990, 3000, 3050, 3020, 1.0f);
        TraceHit hit{};
        const Vec3 a{World(3000) + 0.5f, 3.0f, World(3010) + 0.5f}, b{World(3040) + 0.5f, 1.5f, World(3010) + 0.5f};
        EXPECT_EQ(Ray(&hit, a, b), 0) << c.name;
        c.raise();
        EXPECT_EQ(Ray(&hit, a, b), 1) << c.name;
        EXPECT_EQ(hit.fraction, NearestCrossing(a, b)) << c.name;
    }
}

// Rays about the top of the ground under them, where the bounds let some
// skip the walk and leave the rest to it: each finds the nearest crossing.
TEST_F(TerrainQueryTest, RaysGrazingTheHighestGroundFindTheNearestCrossing)
{
    // A plateau at 6 with a ridge whose top is 7.5 along x = 4100; the
    // rays' footprints cross several bound blocks.
    Flat(4050, 4050, 4150, 4150, 6.0f);
    for (int z = 4050; z <= 4150; z++)
        SetTerrainHeight(4100, z, 7.5f);
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    const float tops[] = {6.0f, 7.5f};
    int hits = 0, misses = 0;
    for (int n = 0; n < 4000; n++) {
        const float top = tops[n & 1];
        const Vec3 a{World(4055) + 90.0f * next(), top - 0.05f + 0.1f * next(), World(4055) + 90.0f * next()};
        const Vec3 b{World(4055) + 90.0f * next(), top - 0.05f + 0.1f * next(), World(4055) + 90.0f * next()};
        TraceHit hit{};
        const int found = Ray(&hit, a, b);
        const float expected = NearestCrossing(a, b);
        ASSERT_EQ(found, expected < 1.0f ? 1 : 0) << n;
        ASSERT_EQ(hit.fraction, expected) << n;
        hits += found;
        misses += !found;
    }
    EXPECT_GT(hits, 400);
    EXPECT_GT(misses, 400);
}

}  // namespace
