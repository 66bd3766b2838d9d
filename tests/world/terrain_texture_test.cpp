/*
 * Checks the terrain's painted images byte by byte. One half writes known heights into
 * coarseTerrainHeights, has the normal map painted from them and compares texels with normals
 * worked out by hand. The other half paints the colour, reflection and detail textures and walks
 * all three in one loop. Heights have to be in place before PaintTerrainNormalMap runs, and the
 * fixture resets the world around each test, so slopes set in one do not reach the next.
 */
#include "terrain_fixture.h"

#include <vector>

#include "foundation/random.h"
#include "world/terrain_texture.h"

namespace {

class TerrainTextureTest : public TerrainTest {
protected:
    static void FlatCoarse(float h)
    {
        for (int i = 0; i < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; i++)
            coarseTerrainHeights[i] = h;
    }
    // Row-major lookup: y picks the image row, which for the normal map runs against the grid row.
    static TerrainTexel At(const std::vector<TerrainTexel>& t, int size, int x, int y) { return t[(size_t)y * size + x]; }
};

TEST_F(TerrainTextureTest, NormalMapOfFlatGroundPointsUp)
{
    FlatCoarse(12.0f);
    std::vector<TerrainTexel> map((size_t)TERRAIN_NORMAL_MAP_SIZE * TERRAIN_NORMAL_MAP_SIZE);
    PaintTerrainNormalMap(map.data());
    for (const TerrainTexel& t : map) {
        // A component n is stored as trunc(128 + 127 n), so the upright normal (0, 1, 0) gives
        // 128, 255, 128.
        ASSERT_EQ(t.r, 128);
        ASSERT_EQ(t.g, 255);
        ASSERT_EQ(t.b, 128);
        ASSERT_EQ(t.a, 255);
    }
}

TEST_F(TerrainTextureTest, NormalMapSlopesAndRowOrder)
{
    // Rising toward +x by 1 per coarse sample in rows 100..102; rising
    // toward +z around grid row 2000.
    for (int r = 100; r <= 102; r++)
        for (int j = 0; j < COARSE_TERRAIN_SIZE; j++)
            coarseTerrainHeights[r * COARSE_TERRAIN_SIZE + j] = (float)j;
    // Three equal columns, so that column 501 sees the same height on both sides and only the z
    // slope shows.
    for (int r = 1990; r <= 2010; r++)
        for (int j = 500; j <= 502; j++)
            coarseTerrainHeights[r * COARSE_TERRAIN_SIZE + j] = (float)r;
    std::vector<TerrainTexel> map((size_t)TERRAIN_NORMAL_MAP_SIZE * TERRAIN_NORMAL_MAP_SIZE);
    PaintTerrainNormalMap(map.data());
    const int size = TERRAIN_NORMAL_MAP_SIZE;
    // Grid row r is image row 2047 - r. gx = (j - 1 - (j + 1)) / 2 = -1:
    // n = (-1, 1, 0) / sqrt 2 -> R = trunc(128 - 89.8) = 38, G = 217.
    const TerrainTexel slopeX = At(map, size, 700, 2047 - 101);
    EXPECT_EQ(slopeX.r, 38);
    EXPECT_EQ(slopeX.g, 217);
    // Rows 100 and 102 hold equal heights, so gz = 0 at row 101.
    EXPECT_EQ(slopeX.b, 128);
    // Column 0 has no left neighbour: gx = 0 there.
    EXPECT_EQ(At(map, size, 0, 2047 - 101).r, 128);
    // Rising toward +z gives B below 128.
    const TerrainTexel slopeZ = At(map, size, 501, 2047 - 2000);
    // gz = (1999 - 2001) / 2 = -1, the same slope as above turned to z: trunc(128 - 89.8) = 38.
    EXPECT_EQ(slopeZ.b, 38);
    EXPECT_EQ(slopeZ.r, 128);
    // Grid row 0 is the image's last row and has gz = 0.
    EXPECT_EQ(At(map, size, 501, 2047).b, 128);
}

TEST_F(TerrainTextureTest, PaintedTextures)
{
    const int size = TERRAIN_TEXTURE_SIZE;
    std::vector<TerrainTexel> colour((size_t)size * size), reflection((size_t)size * size), detail((size_t)size * size);
    PaintTerrainTexture(TERRAIN_TEXTURE_COLOR, colour.data());
    PaintTerrainTexture(TERRAIN_TEXTURE_REFLECTION, reflection.data());
    PaintTerrainTexture(TERRAIN_TEXTURE_DETAIL, detail.data());
    int grey = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const TerrainTexel c = At(colour, size, x, y);
            ASSERT_TRUE(c.r == 151 && c.g == 123 && c.b == 84 && c.a == 255);
            const TerrainTexel r = At(reflection, size, x, y);
            const bool square = x >= 256 && x <= 447 && y >= 576 && y <= 767;
            if (square) {
                ASSERT_TRUE(r.r == 123 && r.g == 123 && r.b == 123 && r.a == 255) << x << ", " << y;
                grey++;
            } else {
                ASSERT_TRUE(r.r == 151 && r.g == 123 && r.b == 84) << x << ", " << y;
            }
            const TerrainTexel d = At(detail, size, x, y);
            ASSERT_TRUE(d.r == d.g && d.g == d.b);
            ASSERT_GE(d.r, 176);
            // The grey is 208 less a 31-bit hash times 2^-26, which is at most 32: hence 176..208.
            ASSERT_LE(d.r, 208);
            ASSERT_LE(d.a, 96);
            const float noise = ZDValueNoise2D((float)x, (float)y, size - 1);
            if (noise <= 0.25f) {
                ASSERT_EQ(d.a, 0);
            } else {
                // Noise of 1 would give 0.75 * 128 = 96, the bound tested above.
                ASSERT_EQ(d.a, (int)((noise - 0.25f) * 128.0f));
            }
        }
    }
    // Fails if the image is too small to hold the whole square.
    EXPECT_EQ(grey, 192 * 192);
    // The hash gives texel (0, 0) its own grey: n = 0 -> v = 0x7FFFFFFF &
    // (789221^2 - 771171059).
    const uint32_t u = 789221u;
    // Unsigned, so the square wraps modulo 2^32 as the hash needs; v = 1475841510 and the grey is
    // trunc(208 - 21.99) = 186.
    const uint32_t v = (u * u - 771171059u) & 0x7FFFFFFFu;
    EXPECT_EQ(At(detail, size, 0, 0).r, (int)((16.0f - (float)v * 1.4901161e-08f) + 192.0f));
}

}  // namespace
