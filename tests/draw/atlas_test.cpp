#include "draw/atlas.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"

#include "draw_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

AtlasEntry Placed(int x, int y, int iw, int ih, int W, int H)
{
    AtlasEntry e;
    ZDMakeAtlasEntry(&e, x, y, iw, ih, W, H);
    return e;
}

// RGBA picture of one colour.
std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return EncodePng(w, h, 4, px);
}

}  // namespace

TEST(AtlasPlacement, SkylineCases)
{
    int x = -1, y = -1;
    // Empty atlas: the first picture goes to (0, 0).
    ASSERT_TRUE(ZDFindAtlasPlace(nullptr, 0, 64, 64, 12, 12, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const AtlasEntry first = Placed(0, 0, 10, 10, 64, 64);
    EXPECT_EQ(first.w, 12);
    EXPECT_EQ(first.h, 12);
    EXPECT_FLOAT_EQ(first.uv[6], 1.0f / 64);    // U0 (bottom-left)
    EXPECT_FLOAT_EQ(first.uv[7], 1.0f / 64);    // V0
    EXPECT_FLOAT_EQ(first.uv[0], 1.0f / 64);    // top-left u
    EXPECT_FLOAT_EQ(first.uv[1], 11.0f / 64);   // top-left v = V1
    EXPECT_FLOAT_EQ(first.uv[2], 11.0f / 64);   // top-right u = U1

    // The second lands to the right of the first.
    std::vector<AtlasEntry> entries = {first};
    ASSERT_TRUE(ZDFindAtlasPlace(entries.data(), 1, 64, 64, 22, 7, &x, &y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 0);
    entries.push_back(Placed(12, 0, 20, 5, 64, 64));   // columns 12..33 up to 7

    // Too wide for the rest of the bottom row (34..63 is 30 columns): it goes
    // to the lowest row above where a long enough run is free.
    ASSERT_TRUE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 40, 4, &x, &y));
    EXPECT_EQ(y, 7);
    EXPECT_EQ(x, 12);
    // Among equal rows the leftmost run wins: a 30-wide block fits at y = 0.
    ASSERT_TRUE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 30, 4, &x, &y));
    EXPECT_EQ(x, 34);
    EXPECT_EQ(y, 0);

    // A picture W - 2 wide (bordered: W) fits only at X = 0, above everything.
    ASSERT_TRUE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 64, 10, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 12);
    // Nothing fits: wider than the atlas, taller than what is left.
    EXPECT_FALSE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 65, 3, &x, &y));
    EXPECT_FALSE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 64, 53, &x, &y));
    EXPECT_TRUE(ZDFindAtlasPlace(entries.data(), 2, 64, 64, 64, 52, &x, &y));
}

using AtlasGLTest = DrawGLTest;

TEST_F(AtlasGLTest, AddsPicturesWithATransparentBorderAndDrawsThem)
{
    TempDir dir;
    const std::string red = dir.write("red.png", SolidPng(4, 3, 255, 0, 0));
    const std::string blue = dir.write("blue.png", SolidPng(6, 6, 0, 0, 255));
    ASSERT_EQ(ZDInitAtlas(64, 32), 0);
    TextureAtlas* atlas = &textureAtlases[0];
    EXPECT_EQ(atlas->entryCount, 0);
    EXPECT_EQ(atlas->staging[64 * 32 - 1], 0xFFFFFFFFu);

    EXPECT_EQ(ZDAddAtlasImage(0, red.c_str()), 0);
    EXPECT_EQ(ZDAddAtlasImage(0, blue.c_str()), 1);
    EXPECT_EQ(atlas->entries[1].x, 6);
    EXPECT_EQ(atlas->entries[1].y, 0);

    std::vector<uint32_t> texels(64 * 32);
    glBindTexture(GL_TEXTURE_2D, atlas->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 0u);                    // border
    EXPECT_EQ(texels[1 * 64 + 1], 0xFF0000FFu);  // picture at (1, 1)
    EXPECT_EQ(texels[3 * 64 + 4], 0xFF0000FFu);
    EXPECT_EQ(texels[4 * 64 + 4], 0u);           // top border row
    EXPECT_EQ(texels[20 * 64 + 40], 0xFFFFFFFFu);   // never covered: white
    EXPECT_EQ(texels[1 * 64 + 7], 0xFFFF0000u);  // blue picture at (7, 1)

    // Refusals leave the atlas unchanged.
    const std::string big = dir.write("big.png", SolidPng(70, 2, 0, 255, 0));
    EXPECT_EQ(ZDAddAtlasImage(0, big.c_str()), -1);
    EXPECT_EQ(ZDAddAtlasImage(0, dir.file("missing.png").c_str()), -1);
    EXPECT_EQ(ZDAddAtlasImage(64, red.c_str()), -1);
    EXPECT_EQ(ZDAddAtlasImage(3, red.c_str()), -1);   // atlas never set up
    EXPECT_EQ(atlas->entryCount, 2);

    // A full atlas refuses before reading the file.
    atlas->entryCount = ATLAS_MAX_ENTRIES;
    EXPECT_EQ(ZDAddAtlasImage(0, red.c_str()), -1);
    atlas->entryCount = 2;

    // Drawn centred on (200, 100), 40 x 30, in full colour.
    ZDBegin2D();
    vl_ZDDrawAtlasEntry(0, 0, 200, 100, 40, 30, 1 + 4, 1, 1, 1, 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 180);
    EXPECT_EQ(x1, 219);
    EXPECT_EQ(y0, 85);
    EXPECT_EQ(y1, 114);
    const TestPixel middle = ReadTestPixel(200, 100);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.b, 40);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

// A 4 x 3 picture, red on its left half and blue on its right, green only
// in its top row, drawn 40 x 30 centred on (200, 100): each part of the
// drawn rectangle shows its own part of the picture, the points near the
// bottom-right and bottom-left corners lying in the rectangle's two
// different triangles.
TEST_F(AtlasGLTest, EachCornerOfADrawnEntryShowsItsOwnCornerOfThePicture)
{
    TempDir dir;
    std::vector<uint8_t> px(4 * 3 * 4);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            uint8_t* p = &px[(size_t)(row * 4 + col) * 4];
            p[0] = col < 2 ? 255 : 0;
            p[1] = row == 0 ? 255 : 0;
            p[2] = col < 2 ? 0 : 255;
            p[3] = 255;
        }
    const std::string picture = dir.write("quarters.png", EncodePng(4, 3, 4, px));
    ASSERT_EQ(ZDInitAtlas(32, 32), 0);
    ASSERT_EQ(ZDAddAtlasImage(0, picture.c_str()), 0);
    ZDBegin2D();
    vl_ZDDrawAtlasEntry(0, 0, 200, 100, 40, 30, 1 + 4, 1, 1, 1, 1);
    struct Probe
    {
        int x, y;
        bool red, green, blue;
    };
    const Probe probes[] = {
        {185, 90, true, true, false},    // top-left
        {215, 90, false, true, true},    // top-right
        {214, 108, false, false, true},  // bottom-right, first triangle
        {186, 109, true, false, false},  // bottom-left, second triangle
    };
    for (const Probe& p : probes) {
        const TestPixel c = ReadTestPixel(p.x, p.y);
        const bool on[3] = {p.red, p.green, p.blue};
        const int value[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            if (on[k])
                EXPECT_GT(value[k], 200) << p.x << ", " << p.y << " channel " << k;
            else
                EXPECT_LT(value[k], 40) << p.x << ", " << p.y << " channel " << k;
        }
    }
}

TEST_F(AtlasGLTest, RefusedOrUnknownEntriesDrawNothing)
{
    TempDir dir;
    const std::string red = dir.write("red.png", SolidPng(8, 8, 255, 0, 0));
    ASSERT_EQ(ZDInitAtlas(32, 32), 0);
    // Atlases past the table, or of no size or too large, are refused.
    const int badAtlases[][3] = {{ATLAS_COUNT, 32, 32}, {-1, 32, 32}, {3, 0, 32}, {3, 32, ATLAS_MAX_SIZE + 1}};
    for (const auto& a : badAtlases)
        EXPECT_EQ(ZDInitAtlas(a[0], a[1], a[2]), -1) << a[0] << " " << a[1] << "x" << a[2];
    ASSERT_EQ(ZDAddAtlasImage(0, red.c_str()), 0);
    const int refused = ZDAddAtlasImage(0, dir.file("missing.png").c_str());
    ASSERT_EQ(refused, -1);

    ZDBegin2D();
    const int badEntries[][2] = {{0, refused}, {0, 1}, {0, 4096}, {0, -7}, {-1, 0}, {64, 0}, {5, 0}};
    for (const auto& e : badEntries)
        EXPECT_EQ(vl_ZDDrawAtlasEntry(e[0], e[1], 100, 100, 64, 64, 0, 1, 1, 1, 1), 0);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));

    vl_ZDDrawAtlasEntry(0, 0, 100, 100, 64, 64, 2 + 8, 1, 1, 1, 1);   // bottom-right on (100, 100)
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 99);
    EXPECT_EQ(y1, 99);
}
