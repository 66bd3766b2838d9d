// Generated textures: the texels each generator writes (checked in the
// scratch, without GL), the mip chain of square and non-square slots, and
// the uploads read back from GL (the marking arrays, a named texture, a
// mipmapped non-square texture sampled at its smallest level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/random.h"
#include "gpu/texture_table.h"
#include "render/city_draw.h"
#include "render/procedural_textures.h"
#include "support/captured_log.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

namespace {

// One texel as four ints in memory byte order, red first. Ints rather than bytes let the expected
// values be written as plain arithmetic and print as numbers in a failure message.
struct Rgba
{
    int r, g, b, a;
};

// Reads the texel bytes in row-major order with the scratch's current width, so it is right for
// the 128, 64 and 16 wide fills alike. There is no bounds check: x and y must lie inside what the
// last fill wrote, and the next fill replaces it.
Rgba ScratchAt(int x, int y)
{
    const uint8_t* t = (const uint8_t*)&pixelScratch.texels[y * pixelScratch.width + x];
    return Rgba{t[0], t[1], t[2], t[3]};
}

// The row stride of a mip level isn't stored; it comes from the slot's base width through
// TextureLevelSize. The level must exist in the slot, since its pointer is used directly.
Rgba LevelAt(int slot, int level, int x, int y)
{
    const TextureSlot& t = textureSlots[slot];
    const int w = TextureLevelSize(t.width, level);
    const uint8_t* p = (const uint8_t*)&t.levels[level][y * w + x];
    return Rgba{p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult Same(Rgba got, Rgba want)
{
    // An exact match in all four channels with no tolerance, so an expected value must repeat the
    // generator's rounding. Returning an AssertionResult puts both colours in the failure message,
    // which a bare bool would not.
    if (got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << ") want (" << want.r << ", " << want.g << ", " << want.b << ", "
                                         << want.a << ")";
}

// The colour expected wherever a generator has nothing specific to draw: most city indices tried
// below, a spare effect slot and the unmarked texels of the flat marker texture.
const Rgba PLACEHOLDER{255, 0, 255, 32};

class ProceduralTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both resets come before the assignment, so each test gets its slot numbers from an empty
        // table. The tests then reach textures through the assigned variables, such as
        // paletteTexture, not through fixed numbers.
        ResetTextureSlots();
        ResetProceduralTextures();
        AssignProceduralTextureSlots();
    }
    void TearDown() override { ResetTextureSlots(); }
};

// ---------------------------------------------------------------------------
// Road markings
// ---------------------------------------------------------------------------

TEST_F(ProceduralTextures, RoadMarkingColourLayersMarkTheirRowsAndColumns)
{
    // The off colours keep the marking's red, green and blue and differ in alpha alone. Averaging
    // across a marking's edge therefore fades it out without shifting its colour.
    const Rgba yellowOn{255, 255, 32, 255}, yellowOff{255, 255, 32, 0};
    const Rgba whiteOn{255, 255, 255, 255}, whiteOff{255, 255, 255, 0};
    // The points sit on both sides of each band's edge. Kind 1 is rows 5 to 10, so 5 and 10 are on
    // while 4 and 11 are off; kind 2 mirrors it at rows 117 to 122. Kinds 4 and 5 limit such rows
    // to columns 32 to 95, and kind 3 has two bands, 16 to 31 and 96 to 111. Kinds 6 to 10 repeat
    // kinds 1 to 5 with x and y swapped.
    const struct
    {
        int kind, x, y;
        Rgba want;
    } cases[] = {
        {1, 0, 5, yellowOn},     {1, 127, 10, yellowOn},  {1, 0, 4, yellowOff},   {1, 0, 11, yellowOff},
        {2, 64, 117, yellowOn},  {2, 64, 122, yellowOn},  {2, 64, 116, yellowOff}, {3, 0, 16, whiteOn},
        {3, 0, 31, whiteOn},     {3, 0, 32, whiteOff},    {3, 127, 96, whiteOn},  {3, 127, 111, whiteOn},
        {3, 5, 112, whiteOff},   {4, 32, 5, whiteOn},     {4, 95, 10, whiteOn},   {4, 31, 5, whiteOff},
        {4, 96, 5, whiteOff},    {5, 32, 117, whiteOn},   {5, 96, 117, whiteOff}, {6, 5, 0, yellowOn},
        {6, 10, 127, yellowOn},  {6, 11, 64, yellowOff},  {7, 117, 3, yellowOn},  {7, 116, 3, yellowOff},
        {8, 16, 0, whiteOn},     {8, 111, 127, whiteOn},  {8, 32, 0, whiteOff},   {9, 5, 32, whiteOn},
        {9, 10, 95, whiteOn},    {9, 5, 31, whiteOff},    {9, 5, 96, whiteOff},   {10, 122, 32, whiteOn},
        {10, 122, 96, whiteOff},
    };
    for (const auto& c : cases) {
        FillRoadMarkingLayer(c.kind, 0);
        ASSERT_EQ(pixelScratch.width, 128);
        ASSERT_EQ(pixelScratch.height, 128);
        EXPECT_TRUE(Same(ScratchAt(c.x, c.y), c.want)) << "kind " << c.kind << " at " << c.x << ", " << c.y;
    }
}

TEST_F(ProceduralTextures, KindZeroIsTransparentBlackAndMaterialLayersFollowTheNoise)
{
    // Kind 0 has to be zero in both the colour and the material variant, and here every texel is
    // compared, not a sample.
    for (int material = 0; material < 2; material++) {
        FillRoadMarkingLayer(0, material);
        for (int i = 0; i < 128 * 128; i++)
            ASSERT_EQ(pixelScratch.texels[i], 0u) << material << " " << i;
    }
    for (int kind = 1; kind < ROAD_MARKING_LAYERS; kind++) {
        FillRoadMarkingLayer(kind, 1);
        // Steps of 7 and 5 share no factor with 128, so the samples fall on varied positions of
        // any power-of-two pattern while keeping the loop short.
        for (int y = 0; y < 128; y += 7)
            for (int x = 0; x < 128; x += 5) {
                const Rgba t = ScratchAt(x, y);
                // At whole coordinates the noise is its lattice value.
                const int g = (int)(130.0f + 2.0f * ZDValueNoise2D((float)x, (float)y, 1023));
                ASSERT_TRUE(Same(t, Rgba{128, g, 0, 0})) << kind << " " << x << " " << y;
                // Noise between -1 and 1 puts 130 + 2 * noise between 128 and 132. This range is
                // checked apart from the formula above, which would follow the noise function
                // wherever it went.
                ASSERT_GE(t.g, 128);
                ASSERT_LE(t.g, 132);
            }
    }
}

// ---------------------------------------------------------------------------
// City placeholders, named small textures, flat marker
// ---------------------------------------------------------------------------

TEST_F(ProceduralTextures, CityPlaceholdersByIndex)
{
    FillCityPlaceholder(2);
    EXPECT_TRUE(Same(ScratchAt(0, 0), Rgba{16, 16, 16, 32}));
    EXPECT_TRUE(Same(ScratchAt(127, 127), Rgba{16, 16, 16, 32}));
    // Index 2 has a flat colour of its own and index 0 the noise checked below; these samples
    // stand for the other indices.
    for (int index : {1, 3, 7, 255}) {
        FillCityPlaceholder(index);
        EXPECT_TRUE(Same(ScratchAt(5, 9), PLACEHOLDER)) << index;
    }
    FillCityPlaceholder(0);
    for (int y = 0; y < 128; y += 13)
        for (int x = 0; x < 128; x += 11) {
            const float fx = (float)x, fy = (float)y;
            // The generator's formula is repeated here term by term because the comparison is
            // exact: a different order of float additions could land on the other side of a whole
            // number before the cast. With the four samples adding up to 2, grey is 168 + 4 = 172
            // and blue is 167 + 3.5, cut to 170.
            const float s1 = ZDValueNoise2D(fx * 0.5f, fy * 0.25f, 31), s2 = ZDValueNoise2D(fx * 0.25f, fy * 0.125f, 15);
            const float s3 = ZDValueNoise2D(fx, fy * 0.5f, 63), s4 = ZDValueNoise2D(fx * 2.0f + 1235.0f, fy + 123.0f, 127);
            const int grey = (int)(168.0f + 2.0f * s1 + 2.0f * s2 + 2.0f * s3 + 2.0f * s4);
            const int blue = (int)(167.0f + 1.75f * (s1 + s2 + s3 + s4));
            ASSERT_TRUE(Same(ScratchAt(x, y), Rgba{grey, grey, blue, 32})) << x << " " << y;
        }
}

TEST_F(ProceduralTextures, NamedTexturesHoldTheirShapes)
{
    const struct
    {
        // A pointer to the slot variable; its value is what FillMaterialTexture uses to choose the
        // shape to draw.
        const int32_t* slot;
        // Points are chosen in pairs around an edge. The first lamp spans columns 40 to 87 and
        // rows 84 to 107, so 39 and 108 are dark. For the discs, column 111 is 47 from the centre
        // at 64 and is inside, while 112 is exactly 48 away and is outside.
        int x, y;
        Rgba want;
    } cases[] = {
        // Lamps: only the lit rectangle of each state.
        {&trafficLightTextures[0], 40, 84, {255, 32, 32, 255}},
        {&trafficLightTextures[0], 87, 107, {255, 32, 32, 255}},
        {&trafficLightTextures[0], 39, 84, {32, 32, 32, 32}},
        {&trafficLightTextures[0], 40, 108, {32, 32, 32, 32}},
        {&trafficLightTextures[1], 88, 60, {32, 32, 32, 32}},
        {&trafficLightTextures[1], 60, 52, {255, 255, 32, 255}},
        {&trafficLightTextures[1], 60, 84, {32, 32, 32, 32}},
        {&trafficLightTextures[2], 50, 20, {32, 255, 32, 255}},
        {&trafficLightTextures[2], 50, 44, {32, 32, 32, 32}},
        // Panels: base colour, the grey plate from row 88 with its window.
        {&panelTextures[0], 0, 0, {32, 32, 32, 32}},
        {&panelTextures[1], 10, 10, {32, 80, 32, 32}},
        {&panelTextures[4], 127, 87, {247, 181, 25, 32}},
        {&panelTextures[5], 32, 88, {96, 96, 96, 192}},
        {&panelTextures[5], 95, 127, {96, 96, 96, 192}},
        {&panelTextures[5], 96, 100, {64, 16, 16, 32}},
        {&panelTextures[3], 40, 92, {192, 192, 192, 32}},
        {&panelTextures[3], 55, 119, {192, 192, 192, 32}},
        {&panelTextures[3], 56, 100, {96, 96, 96, 192}},
        {&panelTextures[3], 40, 120, {96, 96, 96, 192}},
        {&panelTextures[2], 40, 91, {96, 96, 96, 192}},
        {&amberTexture, 77, 3, {160, 96, 32, 192}},
        // Disc: strictly inside radius 48, and the notch at the bottom.
        {&discTexture, 64, 64, {110, 110, 112, 192}},
        {&discTexture, 111, 64, {110, 110, 112, 192}},
        {&discTexture, 112, 64, {32, 32, 32, 4}},
        {&discTexture, 56, 120, {64, 64, 64, 4}},
        {&discTexture, 71, 123, {64, 64, 64, 4}},
        {&discTexture, 72, 123, {32, 32, 32, 4}},
        {&roundMaskTexture, 64, 64, {255, 255, 255, 192}},
        {&roundMaskTexture, 17, 64, {255, 255, 255, 192}},
        {&roundMaskTexture, 16, 64, {255, 255, 255, 0}},
        {&particleTexture, 64, 64, {255, 255, 255, 192}},
        {&particleTexture, 0, 0, {255, 255, 255, 0}},
        {&particleTexture, 127, 127, {255, 255, 255, 0}},
        {&spareEffectTextures[1], 33, 44, PLACEHOLDER},
    };
    // The scratch is filled again for each row of the table, even when the slot repeats, so no
    // case depends on the one before it or on the table's order.
    for (const auto& c : cases) {
        FillMaterialTexture(*c.slot);
        ASSERT_EQ(pixelScratch.width, 128);
        EXPECT_TRUE(Same(ScratchAt(c.x, c.y), c.want)) << "slot " << *c.slot << " at " << c.x << ", " << c.y;
    }
}

TEST_F(ProceduralTextures, PaletteRows)
{
    // The palette is 16 x 16 where the other material textures tried here are 128 wide. ScratchAt
    // depends on the width the fill sets, hence the asserts before any texel is read.
    FillMaterialTexture(paletteTexture);
    ASSERT_EQ(pixelScratch.width, 16);
    ASSERT_EQ(pixelScratch.height, 16);
    const Rgba row0[16] = {{32, 32, 32, 192},    {128, 16, 16, 192},  {32, 32, 96, 192},  {128, 128, 128, 192},
                           {224, 224, 224, 192}, {219, 192, 89, 192}, {0, 0, 0, 192},     {32, 32, 32, 192},
                           {32, 32, 32, 192},    {32, 32, 32, 192},   {32, 32, 32, 192},  {32, 32, 32, 192},
                           {32, 32, 32, 192},    {32, 32, 32, 192},   {32, 32, 32, 192},  {32, 32, 32, 192}};
    for (int x = 0; x < 16; x++) {
        EXPECT_TRUE(Same(ScratchAt(x, 0), row0[x])) << x;
        // Row 1 is white at alpha 32 except for the red entry in column 1, and row 15 changes from
        // dark to lighter grey at column 8. Rows 2 to 14 hold one dark colour, which shows that no
        // entry spills out of its row.
        EXPECT_TRUE(Same(ScratchAt(x, 1), x == 1 ? Rgba{192, 16, 16, 192} : Rgba{255, 255, 255, 32})) << x;
        EXPECT_TRUE(Same(ScratchAt(x, 15), x < 8 ? Rgba{32, 32, 32, 32} : Rgba{96, 96, 96, 32})) << x;
        for (int y = 2; y <= 14; y++)
            EXPECT_TRUE(Same(ScratchAt(x, y), Rgba{32, 32, 32, 32})) << x << " " << y;
    }
}

TEST_F(ProceduralTextures, FlatMarkerTexture)
{
    FillFlatTexture();
    EXPECT_TRUE(Same(ScratchAt(0, 0), Rgba{96, 32, 40, 32}));
    EXPECT_TRUE(Same(ScratchAt(1, 0), Rgba{230, 159, 77, 32}));
    // The right and upper neighbours of the two marked texels are placeholders again, so each mark
    // is exactly one texel in size.
    EXPECT_TRUE(Same(ScratchAt(2, 0), PLACEHOLDER));
    EXPECT_TRUE(Same(ScratchAt(0, 1), PLACEHOLDER));
}

// ---------------------------------------------------------------------------
// Glyph atlas
// ---------------------------------------------------------------------------

TEST_F(ProceduralTextures, SpriteMaskRows)
{
    const struct
    {
        int row, first, last;  // set columns, inclusive; first > last: empty row
    } rows[] = {{0, 1, 0}, {1, 1, 0}, {2, 6, 9}, {3, 4, 11}, {7, 2, 5}, {8, 2, 5}, {12, 4, 11}, {13, 6, 9},
                {14, 1, 0}, {15, 1, 0}};
    // All 16 columns of a listed row are compared, so a stray pixel outside the range fails as
    // well as a missing one. The listed rows mirror each other about the middle: 2 with 13, 3 with
    // 12 and 7 with 8.
    for (const auto& r : rows)
        for (int j = 0; j < 16; j++)
            EXPECT_EQ(GlyphSpriteMask(r.row, j), j >= r.first && j <= r.last ? 1 : 0) << r.row << " " << j;
    // The mouth opens toward increasing columns: the centre row's right half is clear.
    EXPECT_EQ(GlyphSpriteMask(5, 12), 0);
    // Column 3 is set in the same row, so the clear right half is a gap in the shape and not an
    // empty row.
    EXPECT_EQ(GlyphSpriteMask(5, 3), 1);
}

TEST_F(ProceduralTextures, GlyphAtlasCells)
{
    FillGlyphAtlas();
    ASSERT_EQ(pixelScratch.width, 128);
    // Glyph row r (0 the top) of a cell: the cell's row 7 - r.
    auto on = [](int cell, int r, int k) {
        // Cells are 8 x 8 texels, 16 to an atlas row, with the glyph's top row at the cell's
        // highest y. For cell 43, glyph row 4: column 43 % 16 = 11 gives x = 88 + k, and row 43 /
        // 16 = 2 gives y = 16 + 7 - 4 = 19.
        return ScratchAt(8 * (cell % 16) + k, 8 * (cell / 16) + 7 - r).a == 255;
    };
    // Cell 40 is the sprite's upper-left quarter: row 7 has pixels 2..5.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(on(40, 7, k), k >= 2 && k <= 5) << k;
    // Cell 43 is the lower-right quarter: sprite row 12 columns 8..11.
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(on(43, 4, k), k <= 3) << k;
    // Every font cell follows its bytes, bit 7 leftmost; set pixels are opaque white.
    for (int cell = 0; cell < GLYPH_FONT_GLYPHS; cell++)
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++)
                ASSERT_EQ(on(cell, r, k), ((glyphFontTable[8 * cell + r] >> (7 - k)) & 1) != 0) << cell;
    EXPECT_TRUE(Same(ScratchAt(8 * 4 + 0, 8 * 1 + 7), Rgba{255, 255, 255, 255}));  // cell 20 (H), top left
    // The letters have shapes, the blank and cells 44..255 none.
    for (int cell = 13; cell <= 38; cell++) {
        // Counts the glyph's non-empty rows, not its pixels: a letter needs at least four of its
        // eight row bytes to be non-zero.
        int set = 0;
        for (int i = 0; i < 8; i++)
            set += glyphFontTable[8 * cell + i] != 0;
        EXPECT_GT(set, 3) << cell;
    }
    // A step of 17 moves one cell along and one row on in the 16-wide atlas, so the samples spread
    // over its rows and columns instead of staying in one column.
    for (int cell = 44; cell < 256; cell += 17)
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++)
                ASSERT_FALSE(on(cell, r, k)) << cell;
    // Glyph 39 is the blank. It lies inside the font table, so its emptiness comes from eight zero
    // bytes, unlike the cells from 44 on.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(glyphFontTable[8 * 39 + i], 0);
}

// ---------------------------------------------------------------------------
// The random strip
// ---------------------------------------------------------------------------

TEST_F(ProceduralTextures, NoiseStripStoresRandomVectorsOfAtMostUnitLength)
{
    // The random counter is global and the fill advances it. It is saved here and put back at the
    // end so that this test doesn't shift the sequence for whatever runs next in the process.
    const int savedCounter = randomCounter;
    randomCounter = 1234;
    FillNoiseStrip();
    ASSERT_EQ(pixelScratch.width, 64);
    ASSERT_EQ(pixelScratch.height, 8);
    std::vector<uint32_t> first(pixelScratch.texels, pixelScratch.texels + 64 * 8);
    // Texel 0 is the first vector drawn, texel 1 the second (four hash steps each).
    EXPECT_EQ(randomCounter, 1234 + 4 * 64 * 8);
    // Setting the counter back to the same start replays the draws the fill made, so the two
    // vectors below must be the ones stored in texels 0 and 1. The full fill took the counter from
    // 1234 to 1234 + 2048 = 3282.
    randomCounter = 1234;
    Vec3 v;
    ZDRandomVec3(&v, 1.0f, 0.0f);
    // A component is stored as 128 + 127 * v with the fraction cut off: -1 becomes 1, 0 becomes
    // 128 and 1 becomes 255.
    EXPECT_TRUE(Same(ScratchAt(0, 0), Rgba{(int)(128.0f + 127.0f * v.x), (int)(128.0f + 127.0f * v.y),
                                          (int)(128.0f + 127.0f * v.z), 255}));
    ZDRandomVec3(&v, 1.0f, 0.0f);
    EXPECT_TRUE(Same(ScratchAt(1, 0), Rgba{(int)(128.0f + 127.0f * v.x), (int)(128.0f + 127.0f * v.y),
                                          (int)(128.0f + 127.0f * v.z), 255}));
    int distinct = 0;
    for (int i = 0; i < 64 * 8; i++) {
        const uint8_t* t = (const uint8_t*)&first[i];
        ASSERT_EQ(t[3], 255);
        // Undoes the encoding. Cutting the fraction lowers a component by less than 1 / 127, which
        // can lengthen a vector with negative components; for unit length the square stays under
        // about 1.03, so the limit of 1.05 leaves room for it.
        const float x = (t[0] - 128) / 127.0f, y = (t[1] - 128) / 127.0f, z = (t[2] - 128) / 127.0f;
        ASSERT_LE(x * x + y * y + z * z, 1.05f);
        // Counts changes between neighbouring texels in storage order, not unique colours. The
        // most it can reach is 511, so more than 400 rules out a constant or mostly repeated
        // strip.
        distinct += i > 0 && first[i] != first[i - 1];
    }
    EXPECT_GT(distinct, 400);
    randomCounter = savedCounter;
}

// ---------------------------------------------------------------------------
// Mip chain
// ---------------------------------------------------------------------------

void MakeSlot(int slot, int w, int h, int format)
{
    // Builds a slot with a single zeroed level, four bytes a texel whatever the format. The level
    // 0 pointer is overwritten, so the slot must not own a level already; callers use a freshly
    // reset or unused slot.
    TextureSlot& t = textureSlots[slot];
    t.width = w;
    t.height = h;
    t.levelCount = 1;
    t.format = t.internalFormat = format;
    t.levels[0] = (uint32_t*)std::calloc((size_t)w * h, 4);
}

TEST_F(ProceduralTextures, MipChainsOfSquareAndNonSquareSlotsReachOneTexel)
{
    const struct
    {
        // The longer side sets the number of levels: 128 halves seven times to reach 1, giving 8,
        // and 1 x 4 gives 4, 2, 1, so 3. The shorter side stays at 1 once it gets there.
        int w, h, levels;
    } cases[] = {{128, 128, 8}, {128, 64, 8}, {64, 128, 8}, {1, 4, 3}, {4, 1, 3}, {1, 1, 1}, {2, 2, 2}};
    for (const auto& c : cases) {
        const int slot = 3000;
        // The same slot serves every case, so it is emptied first; levels left by a longer chain
        // would otherwise satisfy the pointer checks of a shorter one.
        ResetTextureSlots();
        MakeSlot(slot, c.w, c.h, GL_RGBA);
        BuildTextureMipmaps(slot);
        const TextureSlot& t = textureSlots[slot];
        ASSERT_EQ(t.levelCount, c.levels) << c.w << "x" << c.h;
        // Every level exists and the last is 1 x 1, so GL sees a complete chain.
        for (int l = 0; l < t.levelCount; l++)
            EXPECT_NE(t.levels[l], nullptr) << l;
        // For 128 x 64 the height reaches 1 one level before the width does. A plain shift would
        // give 64 >> 7 = 0, so the level size must be held at 1.
        EXPECT_EQ(TextureLevelSize(c.w, c.levels - 1), 1);
        EXPECT_EQ(TextureLevelSize(c.h, c.levels - 1), 1);
    }
}

TEST_F(ProceduralTextures, MipLevelsAverageTwoByTwoRoundingDown)
{
    const int slot = 3001;
    MakeSlot(slot, 2, 2, GL_RGBA);
    const uint8_t texels[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    std::memcpy(textureSlots[slot].levels[0], texels, 16);
    BuildTextureMipmaps(slot);
    EXPECT_TRUE(Same(LevelAt(slot, 1, 0, 0), Rgba{1, 1, 1, 1}));  // 5 / 4
    // Each byte is averaged on its own, and a 4 x 2 level takes the right pairs.
    const int wide = 3002;
    MakeSlot(wide, 4, 2, GL_RGBA);
    uint8_t* p = (uint8_t*)textureSlots[wide].levels[0];
    // Texels count along rows four wide, so the left 2 x 2 block is texels 0, 1, 4 and 5, with
    // reds 0, 10, 40 and 50. Green and blue stay 0 from the zeroed allocation, which exposes any
    // mixing between channels.
    for (int i = 0; i < 8; i++) {
        p[4 * i] = (uint8_t)(i * 10);       // red by texel
        p[4 * i + 3] = (uint8_t)(255 - i);  // alpha by texel
    }
    BuildTextureMipmaps(wide);
    // The red average is 100 / 4 = 25. The alpha sum is 1010, and 1010 / 4 = 252.5 must give 252:
    // this is the value that tells rounding down from rounding to nearest.
    EXPECT_TRUE(Same(LevelAt(wide, 1, 0, 0), Rgba{(0 + 10 + 40 + 50) / 4, 0, 0, (255 + 254 + 251 + 250) / 4}));
    EXPECT_TRUE(Same(LevelAt(wide, 1, 1, 0), Rgba{(20 + 30 + 60 + 70) / 4, 0, 0, (253 + 252 + 249 + 248) / 4}));
    // Level 1 is 2 x 1, so a pair along the row is left to average. It works from the already
    // rounded level 1 values: red (25 + 45) / 2 = 35 and alpha (252 + 250) / 2 = 251.
    EXPECT_TRUE(Same(LevelAt(wide, 2, 0, 0), Rgba{(25 + 45) / 2, 0, 0, (252 + 250) / 2}));
}

TEST_F(ProceduralTextures, OtherPixelFormatsAreLeftAlone)
{
    const int slot = 3003;
    // An 8 x 8 slot in GL_RGBA would get four levels; with GL_RED the builder must return without
    // adding one or changing the count.
    MakeSlot(slot, 8, 8, GL_RED);
    BuildTextureMipmaps(slot);
    EXPECT_EQ(textureSlots[slot].levelCount, 1);
    EXPECT_EQ(textureSlots[slot].levels[1], nullptr);
}

// ---------------------------------------------------------------------------
// Uploads read back from GL
// ---------------------------------------------------------------------------

class ProceduralTexturesGL : public GLTestBase
{
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the GL calls below would run without a working context.
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetTextureSlots();
        AdoptLibraryTextureNames();
        ASSERT_EQ(InitWorldMemory(), 1);
        ResetProceduralTextures();
        AssignProceduralTextureSlots();
        // glGetError hands back one recorded error at a time, so it is called until none is left.
        // An error from the set-up would otherwise be blamed on the first check inside a test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The passes leave alpha writes off and their depth and cull state:
        // give the next test the context's defaults.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
        ResetTextureSlots();
        // The draw layer stays set up: later tests draw with its textures.
        BindTestFramebuffer();
    }
};

TEST_F(ProceduralTexturesGL, MarkingArraysHoldElevenLayersWithTheirMarkings)
{
    for (int layer = 0; layer < ROAD_MARKING_LAYERS; layer++)
        GeneratePatternTexture(1, layer, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Reading an array texture returns its layers one after another, so each buffer has room for
    // all eleven 128 x 128 layers at four bytes a texel.
    std::vector<uint8_t> colour(128 * 128 * 11 * 4), material(128 * 128 * 11 * 4);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[cityTextureSlots[1][2]].glTexture);
    GLint depth = 0, mag = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(depth, 11);
    // Linear magnification was asked for in the call, but the colour array ends up with nearest
    // while the material array below keeps linear. The filter argument is thus not applied to
    // both.
    EXPECT_EQ(mag, GL_NEAREST);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[cityTextureSlots[1][3]].glTexture);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_LINEAR);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, material.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    auto at = [](const std::vector<uint8_t>& v, int layer, int x, int y) {
        // Layer, then row, then column. Layer 4 at x 32, y 5 is texel (4 * 128 + 5) * 128 + 32 =
        // 66208, so its bytes start at 264832.
        const uint8_t* p = &v[(((size_t)layer * 128 + y) * 128 + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    for (int layer = 0; layer < ROAD_MARKING_LAYERS; layer++) {
        // The reference is generated again into the scratch, which holds one layer of one kind at
        // a time; the colour comparison has to finish before the material fill replaces it.
        FillRoadMarkingLayer(layer, 0);
        for (int y = 0; y < 128; y += 9)
            for (int x = 0; x < 128; x += 3)
                ASSERT_TRUE(Same(at(colour, layer, x, y), ScratchAt(x, y))) << layer;
        FillRoadMarkingLayer(layer, 1);
        for (int y = 0; y < 128; y += 9)
            for (int x = 0; x < 128; x += 3)
                ASSERT_TRUE(Same(at(material, layer, x, y), ScratchAt(x, y))) << layer;
    }
    // Two fixed values that don't come from the generator: if the arrays and the scratch were both
    // blank, the comparisons above would still pass and these would not.
    EXPECT_TRUE(Same(at(colour, 4, 32, 5), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(Same(at(colour, 0, 32, 5), Rgba{0, 0, 0, 0}));
}

// A marking array the driver could not make is left empty (it samples as
// black), its later layers are not written into it, and the log says so
// once; the next generation makes it again.
TEST_F(ProceduralTexturesGL, AMarkingArrayTheDriverCouldNotMakeIsLeftEmpty)
{
    // Returns the depth GL reports for level 0, which is 0 when the array has no storage there.
    // Starting from -1 keeps a query that wrote nothing apart from that case.
    auto depthOf = [](int kind) {
        GLint depth = -1;
        glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[cityTextureSlots[1][kind]].glTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return depth;
    };
    ResetGpuStorageChecks();
    CapturedLog log;
    // The failure is provoked twice so that the single message expected at the end shows repeated
    // failures are not logged again.
    for (int attempt = 0; attempt < 2; attempt++) {
        FailNextGpuStorage();   // the colour array's first layer
        for (int layer = 0; layer < ROAD_MARKING_LAYERS; layer++)
            GeneratePatternTexture(1, layer, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        // The provoked failure must not leave a GL error pending, and the material array must
        // still be made in full although the colour array has none.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(depthOf(CITY_TEXTURE_MARKING_COLOUR_KIND), 0);
        EXPECT_EQ(depthOf(CITY_TEXTURE_MARKING_MATERIAL_KIND), ROAD_MARKING_LAYERS);
    }
    // No failure is armed this time, so the same slot has to get its full set of layers: an
    // earlier failure must not mark it as done.
    for (int layer = 0; layer < ROAD_MARKING_LAYERS; layer++)
        GeneratePatternTexture(1, layer, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(depthOf(CITY_TEXTURE_MARKING_COLOUR_KIND), ROAD_MARKING_LAYERS);
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the texture arrays"), 1);
}

TEST_F(ProceduralTexturesGL, NoiseTextureUploadsAndLeavesOtherMaterialSlotsAlone)
{
    // A city texture other than 0 and 2 gets the placeholder and keeps its material.
    const int material5 = cityTextureSlots[5][CITY_TEXTURE_MATERIAL];
    MakeSlot(material5, 1, 1, GL_RGBA);
    // A marker value in the CPU copy. If the call for texture 5 wrote to its material or freed the
    // texels after an upload, the check after the call would fail.
    textureSlots[material5].levels[0][0] = 0x12345678u;
    GenerateNoiseTexture(5, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureSlots[material5].levels[0][0], 0x12345678u);
    GenerateNoiseTexture(2, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The colour slot was uploaded with its full chain and freed.
    const TextureSlot& colour = textureSlots[cityTextureSlots[2][CITY_TEXTURE_COLOUR]];
    // The level count survives the upload while the CPU texels are gone, so the result can be
    // checked only by reading it back from GL.
    EXPECT_EQ(colour.levelCount, 8);
    EXPECT_EQ(colour.levels[0], nullptr);
    uint8_t smallest[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, colour.glTexture);
    // Level 7 is the 1 x 1 end of the chain, 128 >> 7. Texture 2's colour is uniform, so averaging
    // must bring it down there unchanged.
    glGetTexImage(GL_TEXTURE_2D, 7, GL_RGBA, GL_UNSIGNED_BYTE, smallest);
    EXPECT_TRUE(Same(Rgba{smallest[0], smallest[1], smallest[2], smallest[3]}, Rgba{16, 16, 16, 32}));
    // Its material is the solid (224, 32, 0, 0).
    uint8_t solid[4] = {1, 1, 1, 1};
    // The material's GL name is taken from zdTextures, while the colour's came from textureSlots:
    // the two tables are indexed by the same slot numbers.
    glBindTexture(GL_TEXTURE_2D, zdTextures[cityTextureSlots[2][CITY_TEXTURE_MATERIAL]].glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, solid);
    EXPECT_TRUE(Same(Rgba{solid[0], solid[1], solid[2], solid[3]}, Rgba{224, 32, 0, 0}));
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(ProceduralTexturesGL, GlyphAtlasKeepsItsTexelsAndUploadsThem)
{
    GenerateGlyphAtlasTexture(glyphAtlasTexture);
    const TextureSlot& t = textureSlots[glyphAtlasTexture];
    // Unlike the city colour texture, whose texels are released on upload, the atlas must keep its
    // level 0 in memory. The comparison below also reads from it.
    ASSERT_NE(t.levels[0], nullptr);
    EXPECT_EQ(t.width, 128);
    EXPECT_EQ(t.minFilter, GL_NEAREST);
    std::vector<uint32_t> read(128 * 128);
    glBindTexture(GL_TEXTURE_2D, t.glTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(std::memcmp(read.data(), t.levels[0], read.size() * 4), 0);
}

// A non-square texture with a mip chain must be complete: sampled at its
// smallest level through a mipmapping filter it shows its colour, not black.
TEST_F(ProceduralTexturesGL, NonSquareMipmappedTextureSamplesItsColour)
{
    const int slot = 1900;
    pixelScratch.width = 128;
    pixelScratch.height = 64;
    for (int i = 0; i < 128 * 64; i++)
        pixelScratch.texels[i] = 0xFF20C040u;  // (64, 192, 32, 255)
    MakeSlot(slot, 128, 64, GL_RGBA);
    // MakeSlot leaves the level zeroed, so the colour has to be copied in before the mip chain is
    // built; levels averaged from zeros would come out black, just like an incomplete texture.
    std::memcpy(textureSlots[slot].levels[0], pixelScratch.texels, 128 * 64 * 4);
    textureSlots[slot].wrapS = textureSlots[slot].wrapT = GL_CLAMP_TO_EDGE;
    textureSlots[slot].magFilter = GL_LINEAR;
    textureSlots[slot].minFilter = GL_LINEAR_MIPMAP_LINEAR;
    BuildTextureMipmaps(slot);
    UploadTexture(slot, 1);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Draw the whole texture into 2 x 1 pixels: a minification of 64 times
    // reads the 1 x 1 level.
    ASSERT_TRUE(OpenTestGL(64, 64));
    // Drawable and virtual screen get the same size, so one unit in the vertex positions below
    // covers one pixel.
    drawableWidth = drawableHeight = 64;
    virtualScreenWidth = virtualScreenHeight = 64;
    ZDBegin2D();
    glBindTexture(GL_TEXTURE_2D, textureSlots[slot].glTexture);
    batchState.mode = BATCH_QUADS;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    SetBatchColor(1, 1, 1, 1);
    // Position x and y, then texture s and t. The quad is 2 x 1 units and spans the whole 128 x 64
    // texture, a shrink of 64 times in both directions.
    const float corners[4][4] = {{0, 0, 0, 1}, {2, 0, 1, 1}, {2, 1, 1, 0}, {0, 1, 0, 0}};
    for (const auto& c : corners) {
        SetBatchTexCoord(c[2], c[3]);
        ZDVertex2f(c[0], c[1]);
    }
    // The vertices wait in the batch until it is flushed, so this has to come before the pixel is
    // read.
    ZDFlushBatch();
    const TestPixel p = ReadTestPixel(0, 0);
    // The texture has one colour at every level, so the result doesn't hinge on which level the
    // filter picks; an incomplete chain would read as black and miss by far more than 3.
    EXPECT_NEAR(p.r, 64, 3);
    EXPECT_NEAR(p.g, 192, 3);
    EXPECT_NEAR(p.b, 32, 3);
    // The virtual screen size is global and outlives the test. The fatal asserts come before it is
    // changed and the checks after it are EXPECTs, so a wrong pixel doesn't skip this reset.
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
}

}  // namespace
