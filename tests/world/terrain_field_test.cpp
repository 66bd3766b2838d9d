#include "terrain_fixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Place = std::tuple<int, int, int, int>;  // tile x, tile z, local x, local z

// Every tile array position that a write of sample (x, z) could touch: the
// sample's own and the three shared-edge copies, in every tile.
std::set<Place> ChangedPlaces(int x, int z)
{
    std::set<Place> changed;
    const int lx = ((x % 2048) + 2048) % 2048, lz = ((z % 2048) + 2048) % 2048;
    const int spots[4][2] = {{lx, lz}, {2048, lz}, {lx, 2048}, {2048, 2048}};
    for (int tz = 0; tz < 8; tz++)
        for (int tx = 0; tx < 8; tx++)
            for (const auto& s : spots)
                if (GetTerrainTileSample(tz * 8 + tx, s[0], s[1]) != 0.0f)
                    changed.insert(Place{tx, tz, s[0], s[1]});
    return changed;
}

TEST_F(TerrainTest, SetTerrainHeightKeepsSharedEdgesEqual)
{
    struct Case {
        int x, z;
        std::set<Place> expected;
    };
    const std::vector<Case> cases = {
        // Local (0, 0) of tile (3, 5): its own array and three copies.
        {3 * 2048, 5 * 2048, {{3, 5, 0, 0}, {2, 5, 2048, 0}, {3, 4, 0, 2048}, {2, 4, 2048, 2048}}},
        // Local (0, 7) of tile (0, 2): no tile on its -x side.
        {0, 2 * 2048 + 7, {{0, 2, 0, 7}}},
        // Local (0, 9) of tile (4, 1): the -x tile's last column.
        {4 * 2048, 2048 + 9, {{4, 1, 0, 9}, {3, 1, 2048, 9}}},
        // Local (17, 0) of tile (6, 7): the -z tile's last row.
        {6 * 2048 + 17, 7 * 2048, {{6, 7, 17, 0}, {6, 6, 17, 2048}}},
        // The terrain's last sample: nothing beyond it.
        {16383, 16383, {{7, 7, 2047, 2047}}},
        // Outside the terrain nothing is written.
        {-1, 5, {}},
        {16384, 0, {}},
        {5, -2048, {}},
    };
    for (const Case& c : cases) {
        ClearTerrainHeights();
        SetTerrainHeight(c.x, c.z, 3.5f);
        EXPECT_EQ(ChangedPlaces(c.x, c.z), c.expected) << c.x << ", " << c.z;
        if (!c.expected.empty()) {
            EXPECT_EQ(GetTerrainHeight(c.x, c.z), 3.5f);
        }
    }
    EXPECT_EQ(GetTerrainHeight(-1, 0), 0.0f);
    EXPECT_EQ(GetTerrainHeight(0, 16384), 0.0f);
}

// ---------------------------------------------------------------------------
// Street shaping
// ---------------------------------------------------------------------------

// A block of the street graph: its low corner I0, then I1 (+x), I2 (+z) and
// I3 (+x +z), Streets 0..3 round it, every extent EXTENT cells. The low
// corner is Intersection 2, the first of the shaping list.
class ShapingTest : public TerrainTest {
protected:
    static constexpr int EXTENT = 2;
    static constexpr float FILL = -7.0f;
    static constexpr int I0 = 2, I1 = 0, I2 = 1, I3 = 3;

    void SetUp() override
    {
        TerrainTest::SetUp();
        SetIntersection(I0, 10, 3, 10);
        SetIntersection(I1, 40, 4, 10);
        SetIntersection(I2, 10, 5, 30);
        SetIntersection(I3, 40, 6, 30);
        intersectionCount = 4;
        LinkStreet(0, I0, I1, SIDE_POS_X);
        LinkStreet(1, I0, I2, SIDE_POS_Z);
        LinkStreet(2, I1, I3, SIDE_POS_Z);
        LinkStreet(3, I2, I3, SIDE_POS_X);
        streetCount = 4;
        // Mark the block's surroundings so untouched samples can be told.
        for (int z = Z0() - 8; z <= Z1() + 8; z++)
            for (int x = X0() - 8; x <= X1() + 8; x++)
                SetTerrainHeight(x, z, FILL);
    }

    static void SetIntersection(int i, int x, int y, int z)
    {
        Intersection* n = &intersections[i];
        *n = Intersection{};
        n->x = x;
        n->y = y;
        n->z = z;
        for (int s = 0; s < 4; s++) {
            n->streets[s] = -1;
            n->extents[s] = EXTENT;
        }
    }

    static void LinkStreet(int s, int a, int b, int side)
    {
        streets[s] = Street{};
        streets[s].intersectionA = a;
        streets[s].intersectionB = b;
        streets[s].axis = side == SIDE_POS_X ? STREET_AXIS_X : STREET_AXIS_Z;
        intersections[a].streets[side] = s;
        intersections[b].streets[side + 2] = s;
    }

    // The block's samples: from I0's +x/+z extent to I1's/I2's.
    static int X0() { return 4 * (10 + EXTENT + 1024); }
    static int X1() { return 4 * (40 - EXTENT + 1024); }
    static int Z0() { return 4 * (10 + EXTENT + 1024); }
    static int Z1() { return 4 * (30 - EXTENT + 1024); }
    static float CornerHeight(int y) { return 4.0f * (float)y + 4.25f; }

    static void RaiseCell(int cx, int cz, float h)
    {
        landHeights[cz * LAND_SIZE + cx] = h;
        landHeights[cz * LAND_SIZE + cx + 1] = h;
        landHeights[(cz + 1) * LAND_SIZE + cx] = h;
        landHeights[(cz + 1) * LAND_SIZE + cx + 1] = h;
    }

    static void ExpectUnshaped()
    {
        for (int z = Z0(); z <= Z1(); z += 7)
            for (int x = X0(); x <= X1(); x += 7)
                ASSERT_EQ(GetTerrainHeight(x, z), FILL) << x << ", " << z;
    }
};

TEST_F(ShapingTest, BlockFollowsThePlaneThroughItsFourStreetCorners)
{
    ShapeTerrainAlongStreets(I0);
    const float h0 = CornerHeight(3), h1 = CornerHeight(4), h2 = CornerHeight(5), h3 = CornerHeight(6);
    EXPECT_EQ(GetTerrainHeight(X0(), Z0()), h0);
    EXPECT_NEAR(GetTerrainHeight(X1(), Z0()), h1, 1e-3f);
    EXPECT_NEAR(GetTerrainHeight(X0(), Z1()), h2, 1e-3f);
    EXPECT_NEAR(GetTerrainHeight(X1(), Z1()), h3, 1e-3f);
    // Half way in x, a quarter in z.
    const int x = (X0() + X1()) / 2, z = Z0() + (Z1() - Z0()) / 4;
    const float u = 0.5f, v = 0.25f;
    EXPECT_NEAR(GetTerrainHeight(x, z), (1 - u) * ((1 - v) * h0 + v * h2) + u * ((1 - v) * h1 + v * h3), 1e-3f);
    // Only the block's samples are written.
    EXPECT_EQ(GetTerrainHeight(X0() - 1, Z0()), FILL);
    EXPECT_EQ(GetTerrainHeight(X1() + 1, Z1()), FILL);
    EXPECT_EQ(GetTerrainHeight(X0(), Z1() + 1), FILL);
}

TEST_F(ShapingTest, StructuresKeepTheirLandHeightAndTheGroundEasesOntoThem)
{
    // One raised land cell, 10 cells into the block in x and 8 in z.
    const int cx = 10 + EXTENT + 10, cz = 10 + EXTENT + 8;
    RaiseCell(cx, cz, 30.0f);
    ShapeTerrainAlongStreets(I0);
    const int sx = X0() + 40, sz = Z0() + 32;  // the cell's low corner sample
    for (int q = 0; q <= 4; q++)
        for (int p = 0; p <= 4; p++)
            EXPECT_EQ(GetTerrainHeight(sx + p, sz + q), 30.0f);
    // The plane's height at a sample, for comparison.
    const float h0 = CornerHeight(3), h1 = CornerHeight(4), h2 = CornerHeight(5), h3 = CornerHeight(6);
    auto plane = [&](int x, int z) {
        const float u = (float)(x - X0()) / (float)(X1() - X0()), v = (float)(z - Z0()) / (float)(Z1() - Z0());
        return (1 - u) * ((1 - v) * h0 + v * h2) + u * ((1 - v) * h1 + v * h3);
    };
    // 2 samples off the structure: close to its height; 8 off: part way;
    // more than 16 off: the plane.
    const float near2 = GetTerrainHeight(sx + 6, sz + 2);
    const float near8 = GetTerrainHeight(sx + 12, sz + 2);
    EXPECT_GT(near2, near8);
    EXPECT_GT(near8, plane(sx + 12, sz + 2) + 1.0f);
    EXPECT_LT(near2, 30.0f);
    EXPECT_NEAR(GetTerrainHeight(sx + 4 + 17, sz + 2), plane(sx + 4 + 17, sz + 2), 1e-3f);
    EXPECT_NEAR(GetTerrainHeight(sx + 2, sz - 17), plane(sx + 2, sz - 17), 1e-3f);
    // Exactly the smooth step of the spread weight: one source 6 - 4 = 2
    // units to the -x side of (sx + 6, sz + 2): w = 1 - 2/16.
    const float w = 1.0f - 2.0f * 0.0625f;
    const float s = w * w * (3.0f - 2.0f * w);
    EXPECT_NEAR(near2, (1.0f - s) * plane(sx + 6, sz + 2) + s * 30.0f, 1e-3f);
}

TEST_F(ShapingTest, WalkDetoursOnceAlongTheSameSide)
{
    // I1 loses its +z street; the walk goes on along +x to a new corner 4
    // whose +z street exists, and the block reaches that far.
    SetIntersection(4, 60, 8, 10);
    intersectionCount = 5;
    intersections[I1].streets[SIDE_POS_Z] = -1;
    LinkStreet(4, I1, 4, SIDE_POS_X);
    intersections[4].streets[SIDE_POS_Z] = 2;  // any street will do for the test
    streetCount = 5;
    ShapeTerrainAlongStreets(I0);
    const int farX = 4 * (60 - EXTENT + 1024);
    EXPECT_NEAR(GetTerrainHeight(farX, Z0()), CornerHeight(8), 1e-3f);
    EXPECT_NE(GetTerrainHeight(X1(), Z0()), FILL);
}

TEST_F(ShapingTest, MissingStreetsLeaveTheBlockAsItWas)
{
    struct Break {
        const char* what;
        int intersection, side, street;  // intersections[intersection].streets[side] = street
    };
    const Break breaks[] = {
        {"no street along +x from I0", I0, SIDE_POS_X, -1},
        {"no street along +z from I0", I0, SIDE_POS_Z, -1},
        {"I1 has no +z street and no street further along +x", I1, SIDE_POS_Z, -1},
        {"I2 has no +x street and no street further along +z", I2, SIDE_POS_X, -1},
        {"I3 has no -z street and no street further along +x", I3, SIDE_NEG_Z, -1},
        {"a street number past the table", I0, SIDE_POS_X, 400},
        {"a negative street number other than -1", I0, SIDE_POS_Z, -5},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.what);
        const int saved = intersections[b.intersection].streets[b.side];
        intersections[b.intersection].streets[b.side] = b.street;
        ShapeTerrainAlongStreets(I0);
        ExpectUnshaped();
        intersections[b.intersection].streets[b.side] = saved;
    }
    // A street whose far end is not an Intersection of this city.
    streets[0].intersectionB = 900;
    ShapeTerrainAlongStreets(I0);
    ExpectUnshaped();
    streets[0].intersectionB = I1;
    // An index past the city's Intersections, and a negative one.
    ShapeTerrainAlongStreets(4);
    ShapeTerrainAlongStreets(-1);
    ExpectUnshaped();
}

TEST_F(ShapingTest, BlocksTooLargeForTheScratchAreLeftAlone)
{
    // 252 samples wide: the scratch's clear would reach past its 256 rows.
    intersections[I1].x = 10 + EXTENT + 63 + EXTENT;
    intersections[I3].x = intersections[I1].x;
    ShapeTerrainAlongStreets(I0);
    EXPECT_EQ(GetTerrainHeight(X0(), Z0()), FILL);
    // 248 wide fits.
    intersections[I1].x -= 1;
    intersections[I3].x -= 1;
    ShapeTerrainAlongStreets(I0);
    EXPECT_EQ(GetTerrainHeight(X0(), Z0()), CornerHeight(3));
}

TEST_F(ShapingTest, FarAwayCellNumbersShapeNothing)
{
    intersections[I1].x = 2000000000;
    intersections[I3].x = 2000000000;
    ShapeTerrainAlongStreets(I0);
    ExpectUnshaped();
}

// ---------------------------------------------------------------------------
// Coarse tile mesh
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, TileMeshHasSkirtsAndSlopeNormals)
{
    // Tile (2, 3) on a slope rising 0.5 per unit toward +x; only the samples
    // the mesh reads (every 128th, one step beyond the tile) are written.
    const int tx = 2, tz = 3;
    for (int Z = tz * 2048 - 128; Z <= tz * 2048 + 2048 + 128; Z += 128)
        for (int X = tx * 2048 - 128; X <= tx * 2048 + 2048 + 128; X += 128)
            SetTerrainHeight(X, Z, 0.5f * (float)X);
    const int tile = tz * 8 + tx;
    BuildTerrainTileMesh(tile);
    const float* v = terrainVertexStaging;
    auto vertex = [&](int row, int column) { return v + 6 * (row * TERRAIN_TILE_MESH_SIDE + column); };
    const float ox = terrainTiles[tile].originX, oz = terrainTiles[tile].originZ;
    // Row 1, column 1 is the tile's corner sample; row 2 column 3 is local
    // (256, 128).
    EXPECT_EQ(vertex(1, 1)[0], ox);
    EXPECT_EQ(vertex(1, 1)[2], oz);
    EXPECT_EQ(vertex(1, 1)[1], 0.5f * (float)(tx * 2048));
    EXPECT_EQ(vertex(2, 3)[0], ox + 256.0f);
    EXPECT_EQ(vertex(2, 3)[2], oz + 128.0f);
    EXPECT_EQ(vertex(17, 17)[0], ox + 2048.0f);
    // The skirt: same x and z as the edge vertex, 16 lower.
    for (int k = 0; k < TERRAIN_TILE_MESH_SIDE; k++) {
        const int edges[4][4] = {{0, k, 1, k}, {18, k, 17, k}, {k, 0, k, 1}, {k, 18, k, 17}};
        for (const auto& e : edges) {
            const int er = std::min(std::max(e[2], 1), 17), ec = std::min(std::max(e[3], 1), 17);
            const float* skirt = vertex(e[0], e[1]);
            const float* edge = vertex(er, ec);
            EXPECT_EQ(skirt[0], edge[0]);
            EXPECT_EQ(skirt[2], edge[2]);
            EXPECT_EQ(skirt[1], edge[1] - 16.0f);
            EXPECT_EQ(skirt[3], edge[3]);
        }
    }
    // Heights fall toward -x: gx = h(X - 128) - h(X + 128) = -128, so the
    // normal leans to -x by 45 degrees.
    const float* inner = vertex(5, 7);
    EXPECT_NEAR(inner[3], -0.70710677f, 1e-6f);
    EXPECT_NEAR(inner[4], 0.70710677f, 1e-6f);
    EXPECT_NEAR(inner[5], 0.0f, 1e-6f);
}

}  // namespace

namespace {

// The one test that fills the whole terrain (writing about a gigabyte): the
// coarse grid is a plane (exact in single precision on the 8-unit grid), so
// the fill must give the same plane sample by sample, with every shared edge
// equal to its neighbour's; the listed block is shaped, but not on the round
// map.
TEST_F(ShapingTest, WholePassFillsShapesAndSharesEdges)
{
    for (int r = 0; r < COARSE_TERRAIN_SIZE; r++)
        for (int q = 0; q < COARSE_TERRAIN_SIZE; q++)
            coarseTerrainHeights[r * COARSE_TERRAIN_SIZE + q] = 0.5f * (float)q + 0.25f * (float)r;
    auto plane = [](int x, int z) { return 0.5f * ((float)x / 8.0f) + 0.25f * ((float)z / 8.0f); };
    // A patch mesh from before the pass must be built again.
    terrainTiles[5].patches[7].slots[2] = 3;
    BuildTerrainHeightfield();
    EXPECT_EQ(terrainTiles[5].patches[7].slots[2], -1);

    const int samples[][2] = {{0, 0}, {1, 0}, {7, 3}, {2047, 2047}, {2048, 2048}, {5000, 11}, {16383, 16383}, {9999, 12345}};
    for (const auto& s : samples)
        EXPECT_NEAR(GetTerrainHeight(s[0], s[1]), plane(s[0], s[1]), 1e-3f) << s[0] << ", " << s[1];
    for (int tz = 0; tz < 8; tz++) {
        for (int tx = 0; tx < 8; tx++) {
            for (int l = 0; l < 2048; l += 97) {
                if (tx < 7) {
                    EXPECT_EQ(TileSample(tx, tz, 2048, l), TileSample(tx + 1, tz, 0, l));
                }
                if (tz < 7) {
                    EXPECT_EQ(TileSample(tx, tz, l, 2048), TileSample(tx, tz + 1, l, 0));
                }
            }
            if (tx < 7 && tz < 7) {
                EXPECT_EQ(TileSample(tx, tz, 2048, 2048), TileSample(tx + 1, tz + 1, 0, 0));
            }
        }
    }
    // The terrain's far edge has no neighbour and stays 0.
    EXPECT_EQ(TileSample(7, 3, 2048, 100), 0.0f);
    EXPECT_EQ(TileSample(2, 7, 100, 2048), 0.0f);
    EXPECT_EQ(TileSample(7, 7, 2048, 2048), 0.0f);

    // Intersection 2, first in the list, is the block's low corner.
    EXPECT_EQ(GetTerrainHeight(X0(), Z0()), CornerHeight(3));
    isRoundMap = 1;
    BuildTerrainHeightfield();
    EXPECT_NEAR(GetTerrainHeight(X0(), Z0()), plane(X0(), Z0()), 1e-3f);
    EXPECT_NEAR(GetTerrainHeight(X1(), Z1()), plane(X1(), Z1()), 1e-3f);
}

}  // namespace

namespace {

// The bilinear value of sample (x, z) from the coarse grid, worked out
// sample by sample as the fill is meant to give it.
float CoarseBlend(int x, int z)
{
    const int i = x / 8, j = z / 8;
    const float u = 0.125f * (float)(x % 8), v = 0.125f * (float)(z % 8);
    const float* c0 = coarseTerrainHeights + (size_t)j * COARSE_TERRAIN_SIZE;
    const float* c1 = c0 + COARSE_TERRAIN_SIZE;
    const float a = (1.0f - v) * c0[i] + v * c1[i];
    const float b = (1.0f - v) * c0[i + 1] + v * c1[i + 1];
    return (1.0f - u) * a + u * b;
}

// A coarse grid with no plane, symmetry or repeat in it: every sample of the
// fill must equal the sample-by-sample blend bit for bit, in its own tile and
// in each shared copy, whatever order the fill writes the tiles in; the far
// edges stay 0.
TEST_F(TerrainTest, FillFromCoarseGivesEverySampleItsBlendAndEveryCopyTheSame)
{
    uint32_t state = 2463534242u;
    for (int k = 0; k < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; k++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        coarseTerrainHeights[k] = 3.0f + (float)(state % 100003u) * 0.000731f;
    }
    FillTerrainFromCoarse();
    // Samples in every tile, on and next to the tile seams.
    const int lines[] = {0, 1, 7, 9, 1023, 2046, 2047, 2048, 2049, 6143, 6144, 10245, 14335, 14336, 16382, 16383};
    for (const int z : lines)
        for (const int x : lines)
            ASSERT_EQ(GetTerrainHeight(x, z), CoarseBlend(x, z)) << x << ", " << z;
    for (int k = 0; k < 4000; k++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int x = (int)(state % 16384u), z = (int)((state >> 14) % 16384u);
        ASSERT_EQ(GetTerrainHeight(x, z), CoarseBlend(x, z)) << x << ", " << z;
    }
    // The shared copies, through every tile's last row and column.
    for (int tz = 0; tz < 8; tz++) {
        for (int tx = 0; tx < 8; tx++) {
            for (int l = 3; l < 2048; l += 211) {
                const float column = TileSample(tx, tz, 2048, l);
                const float row = TileSample(tx, tz, l, 2048);
                EXPECT_EQ(column, tx < 7 ? CoarseBlend(2048 * (tx + 1), 2048 * tz + l) : 0.0f) << tx << ", " << tz;
                EXPECT_EQ(row, tz < 7 ? CoarseBlend(2048 * tx + l, 2048 * (tz + 1)) : 0.0f) << tx << ", " << tz;
            }
            const float corner = TileSample(tx, tz, 2048, 2048);
            EXPECT_EQ(corner, tx < 7 && tz < 7 ? CoarseBlend(2048 * (tx + 1), 2048 * (tz + 1)) : 0.0f)
                << tx << ", " << tz;
        }
    }
}

}  // namespace

namespace {

// Pages of [memory, memory + bytes) the system holds for the process
// (memory page-aligned).
size_t ResidentPages(const void* memory, size_t bytes)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> states((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(memory), bytes, states.data()) != 0)
        return (size_t)-1;
    size_t resident = 0;
    for (const unsigned char s : states)
        resident += s & 1u;
    return resident;
}

float XorshiftCoarseGrid()
{
    uint32_t state = 88675123u;
    for (int k = 0; k < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; k++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        coarseTerrainHeights[k] = -2.0f + (float)(state % 65521u) * 0.000913f;
    }
    return coarseTerrainHeights[0];
}

// The fill commits none of the gigabyte table: a row reads the coarse blend
// until a write lands in it, and that write fills the whole row (its other
// samples keep their blend, bit for bit), shared copies and the terrain's
// far column included; the next fill takes every row back to the blend.
TEST_F(TerrainTest, FillCommitsNoRowAndAWriteFillsOnlyTheRowsItLandsIn)
{
    XorshiftCoarseGrid();
    const size_t tableBytes = sizeof(float) * (size_t)TERRAIN_TILE_STRIDE * TERRAIN_TILE_STRIDE * TERRAIN_TILE_COUNT;
    FillTerrainFromCoarse();
    // At most a few large pages of the table's 1.07 GB (the test process
    // may have touched some before); the whole table before.
    EXPECT_LT(ResidentPages(terrainTiles[0].heights, tableBytes) * (size_t)sysconf(_SC_PAGESIZE), (size_t)8 << 20);

    struct Write {
        int x, z;
        float h;
    };
    // Inside tile (2, 5); on the seam of tiles (3, 4) and (2, 4) (a copy
    // into the -x tile's last column); in tile (7, 6) next to the far column.
    const Write writes[] = {{2 * 2048 + 613, 5 * 2048 + 1401, 17.375f},
                            {3 * 2048, 4 * 2048 + 290, -6.5f},
                            {16383, 6 * 2048 + 37, 9.25f}};
    for (const Write& w : writes)
        SetTerrainHeight(w.x, w.z, w.h);
    EXPECT_LT(ResidentPages(terrainTiles[0].heights, tableBytes) * (size_t)sysconf(_SC_PAGESIZE), (size_t)16 << 20);

    for (const Write& w : writes) {
        EXPECT_EQ(GetTerrainHeight(w.x, w.z), w.h) << w.x << ", " << w.z;
        const int columns[] = {0, 1, 5, 611, 1030, 2047};
        for (const int lx : columns) {
            const int x = (w.x & ~2047) + lx;
            if (x == w.x)
                continue;
            EXPECT_EQ(GetTerrainHeight(x, w.z), CoarseBlend(x, w.z)) << x << ", " << w.z;
            EXPECT_EQ(GetTerrainHeight(x, w.z + 1), CoarseBlend(x, w.z + 1)) << x << ", " << w.z + 1;
        }
    }
    // The seam write's copy and the rest of the row it filled in tile (2, 4).
    EXPECT_EQ(TileSample(2, 4, 2048, 290), -6.5f);
    EXPECT_EQ(TileSample(2, 4, 777, 290), CoarseBlend(2 * 2048 + 777, 4 * 2048 + 290));
    // The far column of a filled row stays 0, beside the written sample.
    EXPECT_EQ(TileSample(7, 6, 2047, 37), 9.25f);
    EXPECT_EQ(TileSample(7, 6, 2048, 37), 0.0f);
    EXPECT_EQ(TileSample(7, 6, 1234, 37), CoarseBlend(7 * 2048 + 1234, 6 * 2048 + 37));

    FillTerrainFromCoarse();
    for (const Write& w : writes)
        EXPECT_EQ(GetTerrainHeight(w.x, w.z), CoarseBlend(w.x, w.z)) << w.x << ", " << w.z;
    EXPECT_EQ(TileSample(2, 4, 2048, 290), CoarseBlend(3 * 2048, 4 * 2048 + 290));
}

}  // namespace

namespace {

// The pair read gives what two single reads give, bit for bit: inside a
// coarse cell, across a cell's edge (its second sample from the next cell),
// at a tile's last sample (the shared column, 0 in the last tiles), in a
// row the shaping filled and in the far row; nothing outside the tile.
TEST_F(TerrainTest, PairReadsEqualSingleReads)
{
    XorshiftCoarseGrid();
    FillTerrainFromCoarse();
    SetTerrainHeight(5 * 2048 + 1500, 3 * 2048 + 77, 12.625f);
    struct Case {
        int tile, lx, lz;
    };
    const Case cases[] = {
        {29, 1498, 77},  {29, 1499, 77}, {29, 1500, 77}, {29, 1501, 78}, {13, 3, 1000},  {13, 7, 1000},
        {13, 15, 2048},  {6, 2047, 513}, {7, 2047, 513}, {63, 2047, 9},  {63, 1023, 2048}, {42, 0, 0},
        {58, 1606, 2047}, {0, 2047, 2048},
    };
    for (const Case& c : cases) {
        float h0 = -1.0f, h1 = -1.0f;
        GetTerrainTileSamplePair(c.tile, c.lx, c.lz, &h0, &h1);
        EXPECT_EQ(h0, GetTerrainTileSample(c.tile, c.lx, c.lz)) << c.tile << ": " << c.lx << ", " << c.lz;
        EXPECT_EQ(h1, GetTerrainTileSample(c.tile, c.lx + 1, c.lz)) << c.tile << ": " << c.lx << ", " << c.lz;
    }
    EXPECT_EQ(GetTerrainTileSample(29, 1500, 77), 12.625f);
    EXPECT_EQ(GetTerrainTileSample(7, 2048, 513), 0.0f);
    EXPECT_NE(GetTerrainTileSample(6, 2048, 513), 0.0f);
    const Case outside[] = {{-1, 5, 5}, {64, 5, 5}, {3, 2048, 5}, {3, -1, 5}, {3, 5, 2049}};
    for (const Case& c : outside) {
        float h0 = -1.0f, h1 = -1.0f;
        GetTerrainTileSamplePair(c.tile, c.lx, c.lz, &h0, &h1);
        EXPECT_EQ(h0, 0.0f);
        EXPECT_EQ(h1, 0.0f);
    }
}

}  // namespace
