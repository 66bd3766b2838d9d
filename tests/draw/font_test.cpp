#include "draw/font.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/texture.h"

#include "draw_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "stb_truetype.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FontTables : public ::testing::Test {
protected:
    void SetUp() override { ResetDrawTables(); }
    void TearDown() override { ResetDrawTables(); }
    FontRecord* font = &fontRecords[7];
};

// Width of character ch from a generated CSV file.
int CsvWidth(const std::string& csv, int ch)
{
    char key[64];
    std::snprintf(key, sizeof(key), "Char %d Base Width,", ch);
    const size_t at = csv.find(key);
    return at == std::string::npos ? -1 : std::atoi(csv.c_str() + at + std::strlen(key));
}

// The one-channel texture of a slot kept as coverage, as stored.
std::vector<uint8_t> StoredCoverage(const FontRecord* f)
{
    std::vector<uint8_t> texels((size_t)f->imageWidth * f->imageHeight);
    glBindTexture(GL_TEXTURE_2D, f->texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

}  // namespace

TEST_F(FontTables, CsvWidthsBecomeAdvancesAndTexCoords)
{
    const std::string csv = MakeFontCsv(16, {{0, 4}, {65, 9}});
    EXPECT_EQ(ZDBuildFontTables(font, csv.data(), (int)csv.size(), 0), 16);
    EXPECT_EQ(font->advance[65], 0.53125f);   // (9 - 0.5) / 16

    ZDBuildFontTables(font, csv.data(), (int)csv.size(), FONT_NEAREST_WHOLE);
    EXPECT_EQ(font->advance[65], 0.5625f);    // 9 / 16
    const float* tc = font->texCoords[65];    // column 1, row 4 from the top
    EXPECT_FLOAT_EQ(tc[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(tc[2], 1.0f / 16 + 0.5625f / 16);
    EXPECT_FLOAT_EQ(tc[1], 12.0f / 16);
    EXPECT_FLOAT_EQ(tc[5], 11.0f / 16);
    EXPECT_FLOAT_EQ(tc[6], 1.0f / 16);
    EXPECT_FLOAT_EQ(tc[7], 11.0f / 16);
    const float* box = font->glyphBox[65];
    EXPECT_EQ(box[0], 0.5625f);
    EXPECT_EQ(box[1], 1.0f);
    EXPECT_EQ(box[2], 0.0f);
    EXPECT_EQ(box[3], 0.0f);
}

TEST_F(FontTables, KeysOutOfOrderLeaveLaterCharactersAsTheyWere)
{
    for (int ch = 0; ch < 256; ch++)
        font->advance[ch] = 0.25f;
    // Character 66's entry stands before 65's.
    std::string csv = MakeFontCsv(16, {{65, 9}, {66, 5}, {67, 3}});
    const std::string k65 = "Char 65 Base Width,9\r\n", k66 = "Char 66 Base Width,5\r\n";
    csv.erase(csv.find(k66), k66.size());
    csv.insert(csv.find(k65), k66);
    ZDBuildFontTables(font, csv.data(), (int)csv.size(), FONT_NEAREST_WHOLE);
    EXPECT_EQ(font->advance[65], 0.5625f);
    EXPECT_EQ(font->advance[66], 0.25f);
    EXPECT_EQ(font->advance[67], 0.25f);
    EXPECT_EQ(font->advance[64], 0.5f);    // 8 / 16, before the disorder
    EXPECT_EQ(font->advance[200], 0.25f);
}

TEST_F(FontTables, LowerCaseShowsTheCapitalsWithItsOwnWidth)
{
    const std::string csv = MakeFontCsv(32, {{69, 20}, {101, 14}});
    ZDBuildFontTables(font, csv.data(), (int)csv.size(), FONT_LOWER_AS_UPPER | FONT_NEAREST_WHOLE);
    EXPECT_EQ(0, std::memcmp(font->texCoords['e'], font->texCoords['E'], sizeof(font->texCoords['e'])));
    EXPECT_EQ(font->advance['e'], 14.0f / 32);
    EXPECT_EQ(font->advance['E'], 20.0f / 32);
    EXPECT_EQ(font->glyphBox['e'][0], 14.0f / 32);
}

TEST_F(FontTables, ZeroOrNegativeCellHeightKeepsTheDefault)
{
    for (int height : {0, -5}) {
        const std::string csv = MakeFontCsv(height, {{65, 9}});
        EXPECT_EQ(ZDBuildFontTables(font, csv.data(), (int)csv.size(), FONT_NEAREST_WHOLE), 64);
        EXPECT_EQ(font->advance[65], 9.0f / 64) << height;
    }
    // Without a cell height the search runs off the end, so no width is read
    // either; an empty text changes nothing as well.
    std::string noHeight = MakeFontCsv(16, {{65, 16}});
    noHeight.erase(noHeight.find("Cell Height,16"), 14);
    EXPECT_EQ(ZDBuildFontTables(font, noHeight.data(), (int)noHeight.size(), FONT_NEAREST_WHOLE), 64);
    EXPECT_EQ(font->advance[65], 9.0f / 64);
    EXPECT_EQ(ZDBuildFontTables(font, "", 0, 0), 64);
    EXPECT_EQ(font->advance[65], 9.0f / 64);
}

using FontGLTest = DrawGLTest;

TEST_F(FontGLTest, SlotsOutsideTheTableAreRefused)
{
    TempDir dir;
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    dir.write("font/tiny.png", EncodePng(32, 32, 4, px));
    CwdScope cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    for (int slot : {-1, -64, FONT_SLOTS, 1000})
        EXPECT_EQ(LoadBitmapFont(slot, "tiny", 0), 0) << slot;
    EXPECT_EQ(LoadBitmapFont(2, "missing", 0), 0);
    EXPECT_EQ(fontRecords[2].loaded, 0);
    EXPECT_EQ(LoadTrueTypeFont(-3, "tiny"), 0);
    EXPECT_EQ(LoadTrueTypeFont(5, "tiny"), 0);   // no such .ttf
    EXPECT_EQ(fontRecords[5].loaded, 0);
}

TEST_F(FontGLTest, TexelZeroOfAFontIsWhiteWhateverThePictureHolds)
{
    TempDir dir;
    std::vector<uint8_t> px(64 * 64 * 4, 0);   // all transparent black
    dir.write("font/black.png", EncodePng(64, 64, 4, px));
    dir.write("font/black.csv", MakeFontCsv(4, {{65, 3}}));
    CwdScope cwd(dir.path());
    ASSERT_EQ(LoadBitmapFont(1, "black", 0), 1);
    const FontRecord* f = &fontRecords[1];
    EXPECT_EQ(f->loaded, 1);
    EXPECT_EQ(f->imageWidth, 64);
    EXPECT_EQ(f->advance[65], 2.5f / 4);

    std::vector<uint32_t> texels(64 * 64);
    glBindTexture(GL_TEXTURE_2D, f->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[3 * 64 + 3], 0xFFFFFFFFu);   // the 4 x 4 corner cell
    EXPECT_EQ(texels[4 * 64 + 4], 0u);
    EXPECT_EQ(texels[0 * 64 + 4], 0u);
}

TEST_F(FontGLTest, GeneratedFontsLoadAndMeasure)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok()) << "VELMORA_DATA_DIR must name the generated data set";
    struct Slot {
        int slot;
        const char* name;
        int flags;
    };
    const Slot slots[] = {{0, "vcr", 0}, {1, "osd-white", 2}, {2, "rockwell", 0}, {3, "fixedsys", 1}, {4, "overpass", 0}};
    for (const Slot& s : slots) {
        ASSERT_EQ(LoadBitmapFont(s.slot, s.name, s.flags), 1) << s.name;
        const FontRecord* f = &fontRecords[s.slot];
        // The pictures are white: the slot keeps and uploads the coverage alone.
        EXPECT_EQ(f->pixelBytes, 1) << s.name;
        EXPECT_EQ(StoredCoverage(f)[0], 255) << s.name;
        GLint cursorWidth = 0;
        glBindTexture(GL_TEXTURE_2D, f->cursorTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &cursorWidth);
        EXPECT_EQ(cursorWidth, 32) << s.name;

        // Advances follow the CSV that the generator wrote.
        const std::string csv = ReadWholeFile(std::string("font/") + s.name + ".csv");
        const int wA = CsvWidth(csv, 'A');
        ASSERT_GT(wA, 0) << s.name;
        const float expected = (s.flags & 1) ? wA / 32.0f : (wA - 0.5f) / 32.0f;
        EXPECT_FLOAT_EQ(f->advance['A'], expected) << s.name;
    }

    // The fixed-width slot measures every character alike, in whole pixels.
    const float mono = ZDMeasureText(3, "iiii", 32);
    EXPECT_FLOAT_EQ(mono, ZDMeasureText(3, "WWWW", 32));
    EXPECT_EQ(mono, (float)(int)mono);
    EXPECT_GT(mono, 40.0f);
    EXPECT_LT(mono, 100.0f);
    // The proportional faces do not.
    for (int slot : {2, 4})
        EXPECT_GT(ZDMeasureText(slot, "WWW", 32), 1.5f * ZDMeasureText(slot, "iii", 32)) << slot;
    // Lower case of slot 1 shows the capitals' cells.
    EXPECT_EQ(0, std::memcmp(fontRecords[1].texCoords['q'], fontRecords[1].texCoords['Q'], 32));
}

TEST_F(FontGLTest, TrueTypeFontBakesPrintableAscii)
{
    const std::string ttf = ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (ttf.empty())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TempDir dir;
    dir.write("font/sans.ttf", ttf);
    dir.write("font/notafont.ttf", "this is not a font file at all");
    CwdScope cwd(dir.path());
    EXPECT_EQ(LoadTrueTypeFont(6, "notafont"), 0);
    EXPECT_EQ(fontRecords[6].loaded, 0);

    ASSERT_EQ(LoadTrueTypeFont(6, "sans"), 1);
    const FontRecord* f = &fontRecords[6];
    EXPECT_EQ(f->loaded, 1);
    EXPECT_EQ(f->imageWidth, 512);
    // Advances in units of the 13-pixel bake: "W" wider than "i", both plausible.
    EXPECT_GT(f->advance['W'], f->advance['i']);
    EXPECT_GT(f->advance['A'], 0.3f);
    EXPECT_LT(f->advance['A'], 1.2f);
    EXPECT_EQ(f->advance[200], 0.0f);   // outside 32..127: untouched
    // The glyph box hangs from the line's top with the baseline at 0.75.
    EXPECT_NEAR(f->glyphBox['A'][3] + f->glyphBox['A'][1], 0.75f, 0.1f);
    EXPECT_EQ(f->pixelBytes, 1);
    const std::vector<uint8_t> texels = StoredCoverage(f);
    EXPECT_EQ(texels[0], 255);

    // The tables follow the baked records exactly: 13 baked pixels to one
    // size unit, v counted from the picture's bottom row.
    std::vector<unsigned char> coverage(512 * 512);
    stbtt_bakedchar baked[96];
    stbtt_BakeFontBitmap((const unsigned char*)ttf.data(), 0, 13.0f, coverage.data(), 512, 512, 32, 96, baked);
    for (int ch : {'A', 'g', ' ', '~'}) {
        const stbtt_bakedchar& b = baked[ch - 32];
        const float* tc = f->texCoords[ch];
        EXPECT_EQ(tc[0], b.x0 / 512.0f) << ch;
        EXPECT_EQ(tc[1], 1.0f - b.y0 / 512.0f) << ch;
        EXPECT_EQ(tc[2], b.x1 / 512.0f) << ch;
        EXPECT_EQ(tc[5], 1.0f - b.y1 / 512.0f) << ch;
        EXPECT_EQ(f->advance[ch], b.xadvance / 13.0f) << ch;
        EXPECT_EQ(f->glyphBox[ch][0], (float)(b.x1 - b.x0) / 13.0f) << ch;
        EXPECT_EQ(f->glyphBox[ch][1], (float)(b.y1 - b.y0) / 13.0f) << ch;
        EXPECT_EQ(f->glyphBox[ch][2], b.xoff / 13.0f) << ch;
        EXPECT_EQ(f->glyphBox[ch][3], b.yoff / 13.0f + 0.75f) << ch;
    }
    // Texel (x, y) holds the coverage of bitmap row 511 - y (outside the
    // white corner cell).
    const stbtt_bakedchar& g = baked['g' - 32];
    int compared = 0;
    for (int row = g.y0; row < g.y1; row++) {
        for (int col = g.x0; col < g.x1; col++) {
            const int y = 511 - row;
            if (col < 32 && y < 32)
                continue;
            EXPECT_EQ(texels[(size_t)y * 512 + col], coverage[(size_t)row * 512 + col]);
            EXPECT_EQ(f->pixels[(size_t)y * 512 + col], coverage[(size_t)row * 512 + col]);
            compared++;
        }
    }
    EXPECT_GT(compared, 10);
}

// A bitmap font is decoded into the block its slot keeps: the slot's pixels
// are the picture bottom row first with the corner cell white, the texture
// holds the same texels, and the shared scratch is not touched.
TEST_F(FontGLTest, ABitmapFontKeepsItsDecodedPictureAndLeavesTheScratchAlone)
{
    constexpr int SIZE = 32;   // corner cell 2 x 2
    std::vector<uint8_t> px((size_t)SIZE * SIZE * 4);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (uint8_t)(3 + 7 * i);
    TempDir dir;
    dir.write("font/ramp.png", EncodePng(SIZE, SIZE, 4, px));
    dir.write("font/ramp.csv", MakeFontCsv(4, {{65, 3}}));
    CwdScope cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    pixelScratch.width = 9;
    pixelScratch.height = 8;
    pixelScratch.texels[0] = 0x12345678u;
    ASSERT_EQ(LoadBitmapFont(6, "ramp", 0), 1);
    EXPECT_EQ(pixelScratch.width, 9);
    EXPECT_EQ(pixelScratch.height, 8);
    EXPECT_EQ(pixelScratch.texels[0], 0x12345678u);

    std::vector<uint32_t> expected((size_t)SIZE * SIZE);
    ASSERT_TRUE(ZDConvertPixels(px.data(), SIZE, SIZE, 4, expected.data()));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            expected[(size_t)y * SIZE + x] = 0xFFFFFFFFu;
    const FontRecord* f = &fontRecords[6];
    ASSERT_NE(f->pixels, nullptr);
    EXPECT_EQ(f->imageWidth, SIZE);
    EXPECT_EQ(f->imageHeight, SIZE);
    const uint32_t* kept = (const uint32_t*)f->pixels;
    EXPECT_EQ(std::vector<uint32_t>(kept, kept + expected.size()), expected);
    std::vector<uint32_t> uploaded((size_t)SIZE * SIZE);
    glBindTexture(GL_TEXTURE_2D, f->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(uploaded, expected);
}

// A white picture is kept as its coverage alone, and draws exactly as the
// same picture kept as RGBA: slot 6 loads it white everywhere, slot 7 with
// one texel's red a step off white, which keeps it RGBA; the quads are drawn
// scaled (filtered) with no red in their colour, so that texel cannot show.
// The width of 34 leaves rows that are no multiple of four bytes.
TEST_F(FontGLTest, AWhitePictureIsKeptAsItsCoverageAndDrawsLikeItsRGBA)
{
    constexpr int W = 34, H = 20;   // corner cell 2 x 1
    std::vector<uint8_t> px((size_t)W * H * 4, 255);
    for (int i = 0; i < W * H; i++)
        px[(size_t)i * 4 + 3] = (uint8_t)((i * 37 + i / W * 11) & 255);
    std::vector<uint8_t> offWhite = px;
    offWhite[((size_t)(H - 1) * W + W - 1) * 4] = 254;   // the bottom right texel's red
    TempDir dir;
    dir.write("font/white.png", EncodePng(W, H, 4, px));
    dir.write("font/offwhite.png", EncodePng(W, H, 4, offWhite));
    CwdScope cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    ASSERT_EQ(LoadBitmapFont(6, "white", 0), 1);
    ASSERT_EQ(LoadBitmapFont(7, "offwhite", 0), 1);

    const FontRecord* kept = &fontRecords[6];
    ASSERT_EQ(kept->pixelBytes, 1);
    EXPECT_EQ(fontRecords[7].pixelBytes, 4);
    // Bottom row first, the corner cell opaque.
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const int alpha = y == 0 && x < 2 ? 255 : px[((size_t)(H - 1 - y) * W + x) * 4 + 3];
            ASSERT_EQ(kept->pixels[(size_t)y * W + x], alpha) << x << ", " << y;
        }
    }
    EXPECT_EQ(StoredCoverage(kept), std::vector<uint8_t>(kept->pixels, kept->pixels + W * H));

    std::vector<uint8_t> drawn[2];
    for (int k = 0; k < 2; k++) {
        glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, fontRecords[6 + k].texture);
        ZDDrawTextureRect(10.0f, 20.0f, 237.0f, 131.0f, 0, 0.0f, 0.9f, 0.7f, 0.8f);
        ZDDrawTextureRect(300.0f, 40.0f, 23.0f, 17.0f, 0, 0.0f, 1.0f, 0.3f, 1.0f);
        drawn[k] = ReadTestPixels();
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    int changed = 0;
    const TestPixel clear = {51, 153, 102, 255};
    for (size_t i = 0; i < drawn[0].size(); i += 4)
        changed += drawn[0][i + 1] != clear.g || drawn[0][i + 2] != clear.b;
    EXPECT_GT(changed, 237 * 131 / 2);
}

TEST_F(FontTables, TakenPixelsAreKeptInPlaceWithTheCornerWhite)
{
    constexpr int W = 32, H = 16;   // corner cell 2 x 1
    uint32_t* block = (uint32_t*)std::malloc((size_t)W * H * 4);
    for (int i = 0; i < W * H; i++)
        block[i] = 0x01020304u * (uint32_t)(i + 1);
    ASSERT_EQ(ZDTakeFontPixels(font, block, W, H), 1);
    EXPECT_EQ(font->pixels, (uint8_t*)block);
    EXPECT_EQ(font->imageWidth, W);
    EXPECT_EQ(font->imageHeight, H);
    EXPECT_EQ(block[0], 0xFFFFFFFFu);
    EXPECT_EQ(block[1], 0xFFFFFFFFu);
    EXPECT_EQ(block[2], 0x01020304u * 3u);
    EXPECT_EQ(block[W], 0x01020304u * (uint32_t)(W + 1));
    // A null block or no size leaves the slot as it was.
    EXPECT_EQ(ZDTakeFontPixels(font, nullptr, W, H), 0);
    EXPECT_EQ(ZDTakeFontPixels(font, (uint32_t*)std::malloc(4), 0, 1), 0);
    EXPECT_EQ(font->pixels, (uint8_t*)block);
}

// The sample data's fonts are stored as 8-bit palette pictures (a quarter of
// the bytes to decode) and read back as white with the coverage as alpha.
TEST(GeneratedFontFiles, ArePalettePicturesThatDecodeToWhiteWithAlpha)
{
    DataDirScope data;
    ASSERT_TRUE(data.ok()) << "VELMORA_DATA_DIR must name the generated data set";
    for (const char* name : {"vcr", "osd-white", "rockwell", "fixedsys", "overpass"}) {
        const std::string path = std::string("font/") + name + ".png";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        unsigned char head[26] = {};
        const size_t got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        ASSERT_EQ(got, sizeof head);
        EXPECT_EQ(std::memcmp(head + 12, "IHDR", 4), 0);
        EXPECT_EQ(head[24], 8) << name;   // bits a pixel
        EXPECT_EQ(head[25], 3) << name;   // palette indices

        int32_t width = 0, height = 0;
        uint32_t* texels = ZDDecodeImageFile(path.c_str(), &width, &height);
        ASSERT_NE(texels, nullptr) << name;
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 512);
        int notWhite = 0, clear = 0, solid = 0;
        for (int i = 0; i < width * height; i++) {
            notWhite += (texels[i] & 0x00FFFFFFu) != 0x00FFFFFFu;
            clear += (texels[i] >> 24) == 0;
            solid += (texels[i] >> 24) == 255;
        }
        EXPECT_EQ(notWhite, 0) << name;
        EXPECT_GT(clear, 0) << name;
        EXPECT_GT(solid, 0) << name;
        // Character 127 is a solid block from an eighth of the cell down:
        // its cell's texel 16 rows up from the cell's bottom is opaque.
        const int cellX = (127 % 16) * 32, cellTop = (127 / 16) * 32;
        EXPECT_EQ(texels[(size_t)(height - 1 - (cellTop + 16)) * width + cellX + 1] >> 24, 255u) << name;
        std::free(texels);
    }
}
