#include "terrain_fixture.h"

#include <cstring>

namespace {

float Coarse(int row, int column)
{
    return coarseTerrainHeights[row * COARSE_TERRAIN_SIZE + column];
}

float Land(int cx, int cz)
{
    return landHeights[cz * LAND_SIZE + cx];
}

// ---------------------------------------------------------------------------
// Noise
// ---------------------------------------------------------------------------

TEST(ValueNoise, GoldenValues)
{
    // At a lattice point both members return the lattice value itself.
    EXPECT_FLOAT_EQ(SmoothValueNoise2D(0.0f, 0.0f, -1), -0.37448454f);
    EXPECT_FLOAT_EQ(LinearValueNoise2D(0.0f, 0.0f, -1), -0.37448454f);
    // Between lattice points the weights differ.
    EXPECT_FLOAT_EQ(SmoothValueNoise2D(10.25f, 3.75f, -1), 0.58227181f);
    EXPECT_FLOAT_EQ(LinearValueNoise2D(10.25f, 3.75f, -1), 0.41323406f);
}

TEST(ValueNoise, HalfwayWeighsCornersEqually)
{
    const float corners = SmoothValueNoise2D(7, 2, -1) + SmoothValueNoise2D(8, 2, -1) + SmoothValueNoise2D(7, 3, -1) +
                          SmoothValueNoise2D(8, 3, -1);
    EXPECT_NEAR(SmoothValueNoise2D(7.5f, 2.5f, -1), corners / 4.0f, 1e-6f);
    EXPECT_NEAR(LinearValueNoise2D(7.5f, 2.5f, -1), corners / 4.0f, 1e-6f);
    // A quarter of the way the linear member weighs 1/4, the smooth one
    // 0.15625 (smoothstep of 0.25).
    const float a = SmoothValueNoise2D(7, 2, -1), b = SmoothValueNoise2D(8, 2, -1);
    EXPECT_NEAR(LinearValueNoise2D(7.25f, 2.0f, -1), a * 0.75f + b * 0.25f, 1e-6f);
    EXPECT_NEAR(SmoothValueNoise2D(7.25f, 2.0f, -1), a * 0.84375f + b * 0.15625f, 1e-6f);
}

TEST(ValueNoise, MaskWrapsOnlyTheFarCorners)
{
    // With mask 3 the corner after column 3 is column 0.
    const float v3 = SmoothValueNoise2D(3, 1, -1), v0 = SmoothValueNoise2D(0, 1, -1);
    EXPECT_NEAR(SmoothValueNoise2D(3.5f, 1.0f, 3), (v3 + v0) / 2.0f, 1e-6f);
    // The near corner itself is not masked: x = 5 reads lattice column 5.
    EXPECT_FLOAT_EQ(SmoothValueNoise2D(5.0f, 1.0f, 3), SmoothValueNoise2D(5.0f, 1.0f, -1));
}

// ---------------------------------------------------------------------------
// Coarse terrain and shore
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, CoarseTerrainGoldenSamplesAndShore)
{
    GenerateTerrainHeights();
    EXPECT_EQ(coarseTerrainOrigin[0], -4096.0f);
    EXPECT_EQ(coarseTerrainOrigin[1], -4096.0f);
    EXPECT_EQ(Coarse(640, 640), 23.875f);       // the city plateau
    EXPECT_FLOAT_EQ(Coarse(1000, 1000), 36.149689f);
    struct { int row, column; float h; } cases[] = {
        {0, 0, 11.75f},        // the shore's flat outer corner
        {700, 100, 11.75f},    // inside the L's lower arm
        {600, 700, 11.75f},    // the L's upper arm
        // The sides facing the land step up over three samples.
        {0, 765, 13.625f}, {0, 766, 17.75f}, {0, 767, 21.875f},
        {765, 100, 13.625f}, {766, 100, 17.75f}, {767, 100, 21.875f},
        {700, 635, 13.625f}, {700, 636, 17.75f}, {700, 637, 21.875f},
        {635, 700, 13.625f}, {636, 700, 17.75f}, {637, 700, 21.875f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Coarse(c.row, c.column), c.h) << "row " << c.row << " column " << c.column;
    // Outside the L the noise stands: the notch corner and the row below it.
    EXPECT_NE(Coarse(700, 700), 11.75f);
    EXPECT_NE(Coarse(768, 100), 11.75f);
}

TEST_F(TerrainTest, RoundMapHasNoShore)
{
    isRoundMap = 1;
    GenerateTerrainHeights();
    EXPECT_EQ(Coarse(640, 640), 23.875f);
    EXPECT_NE(Coarse(0, 0), 11.75f);
    EXPECT_NE(Coarse(700, 100), 11.75f);
    EXPECT_NE(Coarse(0, 766), 17.75f);
    // Rows away from the shore are the same on both maps.
    const float inland = Coarse(1000, 1000);
    isRoundMap = 0;
    GenerateTerrainHeights();
    EXPECT_EQ(Coarse(1000, 1000), inland);
}

// ---------------------------------------------------------------------------
// RaiseLand and the mask
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, RaiseLandRaisesFourCornersToAtLeastH)
{
    landHeights[6 * LAND_SIZE + 5] = 9.0f;  // corner (5, 6) already higher
    RaiseLand(4, 5, 7.0f);
    EXPECT_EQ(Land(4, 5), 7.0f);
    EXPECT_EQ(Land(5, 5), 7.0f);
    EXPECT_EQ(Land(4, 6), 7.0f);
    EXPECT_EQ(Land(5, 6), 9.0f);
    EXPECT_EQ(Land(6, 5), 0.0f);
    EXPECT_EQ(Land(4, 7), 0.0f);
    RaiseLand(4, 5, 3.0f);  // lower: nothing changes
    EXPECT_EQ(Land(4, 5), 7.0f);
}

TEST_F(TerrainTest, RaiseLandEdgesOfTheGrid)
{
    RaiseLand(4094, 4094, 5.0f);
    EXPECT_EQ(Land(4094, 4094), 5.0f);
    EXPECT_EQ(Land(4095, 4095), 5.0f);
    // A cell whose +1 corners would leave the grid, and negative cells, do
    // nothing at all.
    const int refused[][2] = {{4095, 0}, {0, 4095}, {-1, 5}, {5, -1}, {-2147483647 - 1, 0}, {100000, 3}};
    for (const auto& c : refused) {
        RaiseLand(c[0], c[1], 8.0f);
    }
    EXPECT_EQ(Land(4095, 0), 0.0f);
    EXPECT_EQ(Land(0, 4095), 0.0f);
    EXPECT_EQ(Land(0, 5), 0.0f);
    EXPECT_EQ(Land(5, 0), 0.0f);
}

TEST_F(TerrainTest, MaskSquareBitLayout)
{
    SetWholeLandMask();
    cityExtents = CityExtents{0, 0, 100, 100};
    RaiseLand(5, 6, 1.0f);  // square (1029, 1030): word 257 * 1024 + 257, bit 4 * 2 + 1
    EXPECT_EQ(landMask[257 * LAND_MASK_SIZE + 257], 0xFFFF & ~(1 << 9));
    EXPECT_EQ(IsLandSquareSet(1029, 1030), 0);
    EXPECT_EQ(IsLandSquareSet(1028, 1030), 1);
    EXPECT_EQ(IsLandSquareSet(1029, 1031), 1);
    EXPECT_EQ(IsLandSquareSet(-1, 0), 0);
    EXPECT_EQ(IsLandSquareSet(4096, 0), 0);
    int cleared = 0;
    for (int i = 0; i < LAND_MASK_SIZE * LAND_MASK_SIZE; i++)
        cleared += landMask[i] != 0xFFFF;
    EXPECT_EQ(cleared, 1);
}

TEST_F(TerrainTest, RaiseLandClearsTheMaskOnlyInsideTheCityExtents)
{
    SetWholeLandMask();
    cityExtents = CityExtents{10, 20, 3080, 30};
    auto clearedSquares = [] {
        int n = 0;
        for (int i = 0; i < LAND_MASK_SIZE * LAND_MASK_SIZE; i++)
            n += __builtin_popcount(0xFFFFu & ~landMask[i]);
        return n;
    };
    struct { int x, z, cleared; } cases[] = {
        {10, 20, 1},     // both low bounds included
        {3071, 30, 1},   // high bounds included; square 4095 is the mask's last
        {9, 25, 0},      // left of the extents
        {50, 31, 0},     // beyond maxZ
        {3072, 25, 0},   // inside the extents but past the mask's last square
    };
    for (const auto& c : cases) {
        const int before = clearedSquares();
        RaiseLand(c.x, c.z, 2.0f);
        EXPECT_EQ(clearedSquares() - before, c.cleared) << c.x << ", " << c.z;
        if (c.cleared) {
            EXPECT_EQ(IsLandSquareSet(c.x + LAND_CELL_OFFSET, c.z + LAND_CELL_OFFSET), 0);
        }
        EXPECT_EQ(Land(c.x, c.z), 2.0f) << "heights are raised either way";
    }
    // h at or below the corners still clears the square inside the extents.
    RaiseLand(20, 25, -5.0f);
    EXPECT_EQ(IsLandSquareSet(20 + LAND_CELL_OFFSET, 25 + LAND_CELL_OFFSET), 0);
    EXPECT_EQ(Land(20, 25), 0.0f);
}

TEST_F(TerrainTest, RaiseLandDoesNothingOnTheRoundMap)
{
    SetWholeLandMask();
    cityExtents = CityExtents{0, 0, 100, 100};
    isRoundMap = 1;
    RaiseLand(5, 5, 4.0f);
    EXPECT_EQ(Land(5, 5), 0.0f);
    EXPECT_EQ(IsLandSquareSet(5 + LAND_CELL_OFFSET, 5 + LAND_CELL_OFFSET), 1);
}

TEST_F(TerrainTest, StartExtentsLeaveEveryCellOutside)
{
    SetWholeLandMask();
    RaiseLand(0, 0, 1.0f);
    RaiseLand(2000, 2000, 1.0f);
    EXPECT_EQ(IsLandSquareSet(LAND_CELL_OFFSET, LAND_CELL_OFFSET), 1);
    EXPECT_EQ(IsLandSquareSet(3024, 3024), 1);
}

TEST_F(TerrainTest, LevelStartFills)
{
    landHeights[123] = 5.0f;
    ClearLandHeights();
    EXPECT_EQ(landHeights[123], 0.0f);
    SetWholeLandMask();
    EXPECT_EQ(landMask[0], 0xFFFF);
    EXPECT_EQ(landMask[LAND_MASK_SIZE * LAND_MASK_SIZE - 1], 0xFFFF);
}

}  // namespace
