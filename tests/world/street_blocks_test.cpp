// Streets and intersections written into the city's block map: lane cubes
// with their markings, curbs, crossings, ramps and the land under them;
// intersection areas, curb rows and traffic lights.
#include <gtest/gtest.h>

#include "city_fixture.h"
#include "world/street_blocks.h"

namespace {

class StreetBlocksTest : public CityGenerationTest {
protected:
    // Two ends of a street along x from (ax, ay, z) to (bx, by, z) (node
    // heights), with no other street at either end.
    int MakeStreetX(int ax, int ay, int bx, int by, int z, int wA = 3, int wB = 3)
    {
        const int a = AddIntersection(ax, ay, z);
        const int b = AddIntersection(bx, by, z);
        return CreateStreet(a, b, wA, wB);
    }

    // The row holding a non-empty cell at (x, z) between rows lo and hi.
    static int RowOf(int x, int z, int lo, int hi)
    {
        for (int y = lo; y <= hi; ++y)
            if (Cell(x, y, z) != 0)
                return y;
        return -1;
    }
};

}  // namespace

TEST(StreetSlopeTest, PeriodsAndHalfRamps)
{
    struct Case {
        int32_t length, dy;
        int round;
        int32_t period, halfRamp;
    };
    const Case cases[] = {
        {40, 0, 0, 6, 0},     // flat
        {40, 4, 0, 10, 20},   // ten cells a row, the whole street a ramp
        {41, -4, 0, 10, 20},
        {40, 3, 0, 13, 19},   // 13 cells a row: no ramp pieces of that period
        {80, 2, 0, 40, 40},   // beyond the ramp tables
        {3, 5, 0, 0, 0},      // shorter than its climb: no ramp
        {60, 2, 1, 10, 10},   // round map: the gentle period when it fits
        {60, 7, 1, 6, 21},
        {60, 0, 1, 6, 0},
        {60, -6, 1, 10, 30},
    };
    for (const Case& c : cases) {
        int32_t p = -1, r = -1;
        StreetSlope(c.length, c.dy, c.round, &p, &r);
        EXPECT_EQ(p, c.period) << c.length << " " << c.dy << " " << c.round;
        EXPECT_EQ(r, c.halfRamp) << c.length << " " << c.dy << " " << c.round;
    }
}

TEST(LaneMarkingTest, MarkingsAcrossStreetsOfBothAxes)
{
    // Widths 3 and 3, lane offsets -3..2, then widths 1 and 1, then 2 and 4.
    const int16_t x33[6] = {1, 0x4501, 0x4201, 0x4101, 0x4401, 1};
    const int16_t z33[6] = {1, 0x4A01, 0x4701, 0x4601, 0x4901, 1};
    for (int o = -3; o <= 2; ++o) {
        EXPECT_EQ(LaneMarking(STREET_AXIS_X, o, 3, 3), x33[o + 3]) << o;
        EXPECT_EQ(LaneMarking(STREET_AXIS_Z, o, 3, 3), z33[o + 3]) << o;
    }
    EXPECT_EQ(LaneMarking(STREET_AXIS_X, -1, 1, 1), 0x4201);
    EXPECT_EQ(LaneMarking(STREET_AXIS_X, 0, 1, 1), 0x4101);
    EXPECT_EQ(LaneMarking(STREET_AXIS_Z, -1, 1, 1), 0x4701);
    EXPECT_EQ(LaneMarking(STREET_AXIS_Z, 0, 1, 1), 0x4601);
    const int16_t x24[6] = {1, 0x4201, 0x4101, 0x4401, 0x4401, 1};
    for (int o = -2; o <= 3; ++o)
        EXPECT_EQ(LaneMarking(STREET_AXIS_X, o, 2, 4), x24[o + 2]) << o;
}

TEST_F(StreetBlocksTest, AFlatStreetBetweenTwoCrossingsAlongX)
{
    // A street along x from a crossing at x 100 to one at x 140, z 100.
    const int a = AddIntersection(100, 10, 100);
    const int b = AddIntersection(140, 10, 100);
    for (int end : {a, b}) {
        const int south = AddIntersection(intersections[end].x, 10, 60);
        const int north = AddIntersection(intersections[end].x, 10, 140);
        ASSERT_GE(CreateStreet(south, end, 3, 3), 0);
        ASSERT_GE(CreateStreet(end, north, 3, 3), 0);
    }
    const int s = CreateStreet(a, b, 3, 3);
    ASSERT_GE(s, 0);
    const int32_t y = 9;  // the road row
    ResetCityExtents();
    cityExtents = CityExtents{0, 0, 400, 400};
    EXPECT_EQ(BuildStreetBlocks(s), 0);

    const int16_t top[6] = {1, 0x4501, 0x4201, 0x4101, 0x4401, 1};
    for (int x = 103; x <= 136; ++x) {
        const bool crossing = x == 103 || x == 136;
        for (int o = -3; o <= 2; ++o) {
            const int z = 100 + o;
            ASSERT_EQ(Cell(x, y, z) & 0xE0000000u, 0x40000000u) << x << "," << z;
            EXPECT_EQ(Face(x, y, z, 5), crossing ? 0x4801 : top[o + 3]) << x << "," << z;
            EXPECT_EQ(Face(x, y, z, 0), 1);
            EXPECT_EQ(Face(x, y, z, 1), 1);
        }
        // Curbs one row up on both sides, nothing in the road row there.
        EXPECT_EQ(Cell(x, y + 1, 96), Block(slabTileTypes[15])) << x;
        EXPECT_EQ(Cell(x, y + 1, 103), Block(slabTileTypes[15])) << x;
        EXPECT_EQ(Cell(x, y, 96), 0u);
        EXPECT_EQ(Face(x, y + 1, 96, 5), 0);
        // Land raised under the curbs and lanes to the road surface's foot.
        for (int z = 96; z <= 103; ++z) {
            EXPECT_GE(LandAt(x, z), 36.0f) << x << "," << z;
            EXPECT_EQ(IsLandSquareSet(x + 1024, z + 1024), 0);
        }
        EXPECT_EQ(LandAt(x, 95), 0.0f);
        EXPECT_EQ(IsLandSquareSet(x + 1024, 95 + 1024), 1);
    }
    // Nothing on the crossings' own cells (the intersection writes those).
    EXPECT_EQ(Cell(102, y, 100), 0u);
    EXPECT_EQ(Cell(137, y, 100), 0u);
}

TEST_F(StreetBlocksTest, AStreetAlongZMarksAcrossX)
{
    const int a = AddIntersection(100, 10, 100);
    const int b = AddIntersection(100, 10, 140);
    const int s = CreateStreet(a, b, 3, 3);
    BuildStreetBlocks(s);
    // Plain ends (no street across): the lanes run over both end cells with
    // their markings, no crossing cells.
    const int16_t top[6] = {1, 0x4A01, 0x4701, 0x4601, 0x4901, 1};
    for (int z = 100; z <= 139; ++z)
        for (int o = -3; o <= 2; ++o)
            EXPECT_EQ(Face(100 + o, 9, z, 5), top[o + 3]) << z << "," << o;
    EXPECT_EQ(Cell(100, 9, 140), 0u);
    EXPECT_EQ(Cell(96, 10, 120), Block(slabTileTypes[15]));
    EXPECT_EQ(Cell(103, 10, 120), Block(slabTileTypes[15]));
}

TEST_F(StreetBlocksTest, NarrowStreetsHaveOnlyTheCentreLanes)
{
    const int s = MakeStreetX(100, 10, 120, 10, 100, 1, 1);
    BuildStreetBlocks(s);
    EXPECT_EQ(Face(110, 9, 99, 5), 0x4201);
    EXPECT_EQ(Face(110, 9, 100, 5), 0x4101);
    EXPECT_EQ(Cell(110, 10, 98), Block(slabTileTypes[15]));
    EXPECT_EQ(Cell(110, 10, 101), Block(slabTileTypes[15]));
    EXPECT_EQ(Cell(110, 9, 101), 0u);
}

TEST_F(StreetBlocksTest, ARisingStreetClimbsEveryPeriodStartingWithTheFirstRampCell)
{
    // L = 40, dy = +4: period 10, every cell a ramp cell.
    const int s = MakeStreetX(100, 10, 140, 14, 100);
    BuildStreetBlocks(s);
    for (int i = 0; i < 40; ++i) {
        const int x = 100 + i;
        const int h = 10 + i / 10;  // risen at i = 0, 10, 20, 30
        const int k = i % 10;
        ASSERT_EQ(Cell(x, h, 100), Block(slopeSurfaceTypes[10][0][k])) << i;
        EXPECT_EQ(Face(x, h, 100, 5), 0x4101);
        EXPECT_EQ(Face(x, h, 100, 0), 0x4101);
        EXPECT_EQ(Face(x, h, 100, 2), 1);
        EXPECT_EQ(RowOf(x, 100, 0, 20), h) << i;
        // Curbs: slabs one row up at the two end cells, plates in the ramp
        // row elsewhere.
        if (i == 0 || i == 39) {
            EXPECT_EQ(Cell(x, h + 1, 96), Block(slabTileTypes[15])) << i;
        } else {
            EXPECT_EQ(Cell(x, h, 96), Block(slopePlateTypes[10][0][k])) << i;
        }
        EXPECT_GE(LandAt(x, 100), 4.0f * h);
    }
}

TEST_F(StreetBlocksTest, AFallingStreetDropsAfterEachPeriod)
{
    // L = 41, dy = -4: ramp cells 0..39, one flat cell at the far end.
    const int s = MakeStreetX(100, 14, 141, 10, 100);
    BuildStreetBlocks(s);
    for (int i = 0; i < 41; ++i) {
        const int x = 100 + i;
        const int h = 13 - i / 10;  // dropped after i = 9, 19, 29, 39
        if (i == 40) {
            EXPECT_EQ(Cell(x, 9, 100) & 0xE0000000u, 0x40000000u) << "flat end";
            continue;
        }
        ASSERT_EQ(Cell(x, h, 100), Block(slopeSurfaceTypes[10][2][9 - i % 10])) << i;
    }
}

TEST_F(StreetBlocksTest, RoundMapStreetsRampOnlyInTheMiddle)
{
    isRoundMap = 1;
    struct Case {
        int dy, period, first, last;
    };
    const Case cases[] = {{2, 10, 20, 39}, {7, 6, 9, 50}};
    for (const Case& c : cases) {
        ResetStreetGraph();
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
        const int s = MakeStreetX(100, 10, 160, 10 + c.dy, 100);
        BuildStreetBlocks(s);
        int h = 9;
        for (int i = 0; i < 60; ++i) {
            const bool ramp = i >= c.first && i <= c.last;
            const int k = ramp ? (i - c.first) % c.period : 0;
            if (ramp && k == 0)
                ++h;
            const int x = 100 + i;
            if (ramp) {
                EXPECT_EQ(Cell(x, h, 100), Block(slopeSurfaceTypes[c.period][0][k])) << c.dy << " " << i;
            } else {
                EXPECT_EQ(Cell(x, h, 100) & 0xE0000000u, 0x40000000u) << c.dy << " " << i;
            }
        }
        EXPECT_EQ(h, 9 + c.dy);
    }
    // The round map's land is never raised.
    EXPECT_EQ(LandAt(130, 100), 0.0f);
}

TEST_F(StreetBlocksTest, PeriodsWithoutRampPiecesTakeBlockTypeZero)
{
    // L = 80, dy = 2: period 40, far beyond the ramp tables' rows.
    const int s = MakeStreetX(100, 10, 180, 12, 100);
    BuildStreetBlocks(s);
    for (int i = 0; i < 80; ++i) {
        const int h = 10 + i / 40;
        EXPECT_EQ(Cell(100 + i, h, 100), Block(slabTileTypes[0])) << i;
        if (i != 0 && i != 79) {
            EXPECT_EQ(Cell(100 + i, h, 96), Block(slabTileTypes[0])) << i;
        }
    }
}

TEST_F(StreetBlocksTest, AStreetShorterThanItsClimbStaysAtTheFirstEndsHeight)
{
    const int s = MakeStreetX(100, 10, 103, 15, 100);
    BuildStreetBlocks(s);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RowOf(100 + i, 100, 0, 30), 9) << i;
    EXPECT_EQ(Cell(103, 14, 100), 0u);
}

TEST_F(StreetBlocksTest, IntersectionCurbsAndLightsByStreetCount)
{
    struct Case {
        const char* what;
        bool sides[4];  // a street leaves on +x, +z, -x, -z
    };
    const Case cases[] = {
        {"straight on", {true, false, true, false}},
        {"dead end", {false, false, true, false}},
        {"three", {true, true, true, false}},
        {"four", {true, true, true, true}},
    };
    const int cx = 200, cz = 200;
    const int dx[4] = {40, 0, -40, 0};
    const int dz[4] = {0, 40, 0, -40};
    for (const Case& c : cases) {
        ResetStreetGraph();
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
        const int centre = AddIntersection(cx, 10, cz);
        for (int side = 0; side < 4; ++side) {
            if (!c.sides[side])
                continue;
            const int other = AddIntersection(cx + dx[side], 10, cz + dz[side]);
            ASSERT_GE(side < 2 ? CreateStreet(centre, other, 3, 3) : CreateStreet(other, centre, 3, 3), 0);
        }
        for (int s = 0; s < streetCount; ++s)
            BuildStreetBlocks(s);
        BuildIntersectionBlocks(centre);
        const Intersection& n = intersections[centre];
        const int* e = n.extents;
        const int streetsHere = c.sides[0] + c.sides[1] + c.sides[2] + c.sides[3];

        // Road area over exactly the extents.
        int road = 0;
        for (int z = cz - 5; z <= cz + 5; ++z)
            for (int x = cx - 5; x <= cx + 5; ++x) {
                const bool inside = x >= cx - e[2] && x < cx + e[0] && z >= cz - e[3] && z < cz + e[1];
                if (inside) {
                    EXPECT_EQ(Cell(x, 9, z) & 0xE0000000u, 0x40000000u) << c.what;
                    EXPECT_EQ(Face(x, 9, z, 5), 1) << c.what;
                    ++road;
                }
            }
        EXPECT_EQ(road, (e[0] + e[2]) * (e[1] + e[3])) << c.what;

        // Curb rows on the open sides, corners included.
        const int32_t curb = (int32_t)Block(slabTileTypes[15]);
        const int east = cx + e[0], west = cx - e[2] - 1, north = cz + e[1], south = cz - e[3] - 1;
        for (int z = south; z <= north; ++z) {
            if (!c.sides[0]) {
                EXPECT_EQ(Cell(east, 10, z), (uint32_t)curb) << c.what << " +x " << z;
            }
            if (!c.sides[2]) {
                EXPECT_EQ(Cell(west, 10, z), (uint32_t)curb) << c.what << " -x " << z;
            }
        }
        for (int x = west; x <= east; ++x) {
            if (!c.sides[1]) {
                EXPECT_EQ(Cell(x, 10, north), (uint32_t)curb) << c.what << " +z " << x;
            }
            if (!c.sides[3]) {
                EXPECT_EQ(Cell(x, 10, south), (uint32_t)curb) << c.what << " -z " << x;
            }
        }

        // Lights only where three or four streets meet, one per street.
        const int32_t base = centre << 12;
        const int32_t want[4][3] = {
            {west, south, base | 0x801},      // street on +x
            {east, south, base | 0x1000C01},  // street on +z
            {east, north, base | 0x1},        // street on -x
            {west, north, base | 0x1000401},  // street on -z
        };
        int lights = 0;
        for (int side = 0; side < 4; ++side) {
            const int32_t f = Fixture(want[side][0], 10, want[side][1]);
            if (streetsHere >= 3 && c.sides[side]) {
                EXPECT_EQ(f, want[side][2]) << c.what << " side " << side;
                ++lights;
            } else {
                EXPECT_LE(f, 0) << c.what << " side " << side;
            }
        }
        EXPECT_EQ(lights, streetsHere >= 3 ? streetsHere : 0) << c.what;
    }
}

TEST_F(StreetBlocksTest, StraightOnNodesHaveNoAreaAndNoCrossings)
{
    const int a = AddIntersection(100, 10, 100);
    const int m = AddIntersection(140, 10, 100);
    const int b = AddIntersection(180, 10, 100);
    CreateStreet(a, m, 3, 3);
    CreateStreet(m, b, 3, 3);
    for (int s = 0; s < 2; ++s)
        BuildStreetBlocks(s);
    BuildIntersectionBlocks(m);
    EXPECT_EQ(intersections[m].extents[0], 0);
    // The streets meet at x 140 with their ordinary markings, no crossing.
    EXPECT_EQ(Face(139, 9, 100, 5), 0x4101);
    EXPECT_EQ(Face(140, 9, 100, 5), 0x4101);
    // Two-cell curb rows close the node's open sides.
    EXPECT_EQ(Cell(139, 10, 103), Block(slabTileTypes[15]));
    EXPECT_EQ(Cell(140, 10, 103), Block(slabTileTypes[15]));
    EXPECT_EQ(Cell(139, 10, 96), Block(slabTileTypes[15]));
}

TEST_F(StreetBlocksTest, CityStyleCellsOfAnyMapLandInMapZeroAndRaiseTheLand)
{
    ASSERT_EQ(InitCityMemory(), 1);
    cityTextureSetCount = 1;
    CityTextureSet& set = cityTextureSets[0];
    set.cellValue = 0x40000000;
    set.partCount = 1;
    for (int k = 0; k < 8; ++k)
        set.parts[0].textureIndices[k] = (int16_t)(k + 1);
    cityExtents = CityExtents{0, 0, 400, 400};
    const int32_t chunk = FindOrAddCityChunk(1, 50, 12, 60);
    ASSERT_GE(chunk, 0);
    cityChunks[chunk].textureSetCells[(12 & 7) * 64 + (60 & 7) * 8 + (50 & 7)] = 1 << 16;  // set 0, part 1
    PlaceCityStyleCells();
    EXPECT_EQ(Cell(50, 12, 60) & 0xE0000000u, 0x40000000u);
    EXPECT_EQ(Face(50, 12, 60, 0), 1);
    EXPECT_FLOAT_EQ(LandAt(50, 60), 48.0f);
    EXPECT_FLOAT_EQ(LandAt(51, 61), 48.0f);
    EXPECT_EQ(IsLandSquareSet(50 + 1024, 60 + 1024), 0);
}
