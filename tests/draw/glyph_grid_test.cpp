#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/glyph_grid.h"
#include "draw/view.h"

#include "draw_test_util.h"

#include <gtest/gtest.h>

namespace {

bool Near(TestPixel p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
}

class GlyphGridTest : public DrawGLTest {
protected:
    void SetUp() override
    {
        DrawGLTest::SetUp();
        if (HasFatalFailure())
            return;
        DataDirScope data;
        ASSERT_TRUE(data.ok());
        ASSERT_EQ(LoadBitmapFont(3, "fixedsys", FONT_NEAREST_WHOLE), 1);
        currentFont = 3;
        ZDBegin2D();   // binds the font's texture
    }
};

}  // namespace

TEST(AttributePalette, SixteenTextModeColours)
{
    EXPECT_EQ(attributePalette[0][0], 0.0f);
    EXPECT_EQ(attributePalette[1][2], 0.6666667f);
    EXPECT_EQ(attributePalette[6][1], 0.33333334f);
    EXPECT_EQ(attributePalette[14][2], 0.33333334f);
    EXPECT_EQ(attributePalette[15][1], 1.0f);
    // The whole table: thirds are the single-precision values of 1/3 and 2/3.
    const float o = 0.33333334f, t = 0.6666667f;
    const float expected[16][3] = {
        {0, 0, 0}, {0, 0, t}, {0, t, 0}, {0, t, t}, {t, 0, 0}, {t, 0, t}, {t, o, 0}, {t, t, t},
        {o, o, o}, {o, o, 1}, {o, 1, o}, {o, 1, 1}, {1, o, o}, {1, o, 1}, {1, 1, o}, {1, 1, 1},
    };
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(attributePalette[i][c], expected[i][c]) << i << " " << c;
    EXPECT_EQ(TextModeCell('A'), 13);
    EXPECT_EQ(TextModeCell('Z'), 38);
    EXPECT_EQ(TextModeCell('a'), 39);
    EXPECT_EQ(TextModeCell(200), 39);
}

TEST_F(GlyphGridTest, YellowOnBlueAndBlackOnBlack)
{
    const uint8_t attrs[4] = {0x1E, 0x1E, 0x00, 0x00};
    DrawAttributedText("H H ", attrs, 100, 100, 64);
    EXPECT_EQ(batchState.mode, BATCH_QUADS);
    EXPECT_EQ(batchState.vertexCount, 4 * 8);   // background and glyph per character
    const float cell = fontRecords[3].advance[' '] * 64;

    // The space's cell is all background: blue (0, 0, 2/3).
    EXPECT_TRUE(Near(ReadTestPixel((int)(100 + cell * 1.5f), 130), 0, 0, 170));
    // The "H" cell holds yellow (1, 1, 1/3) glyph pixels over blue.
    const int yellow = CountTestPixels(100, 100, (int)(100 + cell), 164, TestPixel{255, 255, 85, 255}, 3);
    const int blue = CountTestPixels(100, 100, (int)(100 + cell), 164, TestPixel{0, 0, 170, 255}, 3);
    EXPECT_GT(yellow, 50);
    EXPECT_GT(blue, 50);
    // 0x00: a black cell whose black glyph cannot be seen.
    const int x2 = (int)(100 + cell * 2);
    EXPECT_EQ(CountTestPixelsRgb(x2 + 1, 101, (int)(x2 + cell * 2) - 1, 163, TestPixel{0, 0, 0, 255}, 3),
              ((int)(x2 + cell * 2) - 1 - (x2 + 1)) * 62);
}

TEST_F(GlyphGridTest, EmptyTextStillFlushesAnEmptyBatch)
{
    const uint8_t attrs[1] = {0x1E};
    batchState.vertexCount = 5;
    DrawAttributedText("", attrs, 0, 0, 16);
    EXPECT_EQ(batchState.vertexCount, 0);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));

    // Characters after the 1,000th are not drawn.
    std::string text(1100, ' ');
    std::vector<uint8_t> many(1100, 0x11);
    DrawAttributedText(text.c_str(), many.data(), 0, 0, 1);
    EXPECT_EQ(batchState.vertexCount, 8000);
}

TEST_F(GlyphGridTest, TextModeCellsAndTheTwoByTwoBlock)
{
    DrawGlyphGrid(40, 10, 20, 16);
    EXPECT_EQ(batchState.vertexCount, 16);
    const float* v = batchState.vertices;
    // Cell 41 (second quad) sits one cell right; cell 42 one cell down.
    EXPECT_EQ(v[9 * 4 + 0], 26.0f);
    EXPECT_EQ(v[9 * 4 + 1], 20.0f);
    EXPECT_EQ(v[9 * 8 + 0], 10.0f);
    EXPECT_EQ(v[9 * 8 + 1], 36.0f);
    // Cell 40: column 8, row 2, row 0 at v = 0; top-left corner gets row + 1/16.
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    EXPECT_FLOAT_EQ(v[4], 3.0f / 16);
    EXPECT_FLOAT_EQ(v[9 * 3 + 4], 2.0f / 16);

    DrawTextModeLine("Aa", 0, 0, 8);
    EXPECT_EQ(batchState.vertexCount, 8);
    EXPECT_FLOAT_EQ(v[3], 13.0f / 16);           // cell 13: column 13, row 0
    EXPECT_FLOAT_EQ(v[9 * 4 + 3], 7.0f / 16);    // cell 39: column 7, row 2
    EXPECT_FLOAT_EQ(v[9 * 4 + 0], 8.0f);
}
