#include "draw/font.h"
#include "draw/gl.h"
#include "draw/text.h"
#include "draw/view.h"

#include "draw_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Slot 0 from a CSV of cell height 16: every character 8 wide (advance 0.5),
// "W" 16 (1.0), "i" 4 (0.25); widths taken whole.
class TextTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDrawTables();
        MakeTableFont(0, MakeFontCsv(16, {{'W', 16}, {'i', 4}}), FONT_NEAREST_WHOLE);
    }
    void TearDown() override { ResetDrawTables(); }
};

}  // namespace

TEST_F(TextTables, MeasureSumsAdvancesTimesSize)
{
    EXPECT_FLOAT_EQ(ZDMeasureText(0, "Wi", 32), 32.0f + 8.0f);
    EXPECT_FLOAT_EQ(ZDMeasureText(0, "abc", 10), 15.0f);
    EXPECT_EQ(ZDMeasureText(0, "", 32), 0.0f);
    EXPECT_EQ(ZDMeasureText(1, "abc", 32), 0.0f);    // slot not loaded
    EXPECT_EQ(ZDMeasureText(-1, "abc", 32), 0.0f);
    EXPECT_EQ(ZDMeasureText(64, "abc", 32), 0.0f);
    EXPECT_EQ(ZDMeasureText(0, nullptr, 32), 0.0f);
    // Bytes above 127 index the tables as unsigned.
    fontRecords[0].advance[0xE9] = 2.0f;
    EXPECT_FLOAT_EQ(ZDMeasureText(0, "\xE9", 4), 8.0f);
    // At most 65,535 characters count.
    const std::string longText(70000, 'a');
    EXPECT_FLOAT_EQ(ZDMeasureText(0, longText.c_str(), 1), 65535 * 0.5f);
}

TEST_F(TextTables, AlignmentTable)
{
    struct Case {
        unsigned flags;
        int vertical;
        float x, y;
    };
    // A line 100 wide, size 20, anchored at (300, 200).
    const Case cases[] = {
        {0, 1, 300, 200},   {TEXT_CENTER_X, 1, 250, 200}, {TEXT_RIGHT, 1, 200, 200},
        {3, 1, 250, 200},   {TEXT_CENTER_Y, 1, 300, 190}, {TEXT_BOTTOM, 1, 300, 180},
        {12, 1, 300, 190},  {69, 1, 250, 190},            {TEXT_CENTER_Y | TEXT_BOTTOM, 0, 300, 200},
    };
    for (const Case& c : cases) {
        float x = 300, y = 200;
        ZDAlignText(c.flags, 100, 20, c.vertical, &x, &y);
        EXPECT_EQ(x, c.x) << c.flags;
        EXPECT_EQ(y, c.y) << c.flags;
    }
}

TEST_F(TextTables, GlyphQuadsAdvanceThePenAndRightAlignedTextEndsAtTheAnchor)
{
    std::vector<float> v(4000 * 5);
    const char* text = "aWi";
    const float width = ZDMeasureText(0, text, 16);
    float x = 112, y = 40;
    ZDAlignText(TEXT_RIGHT, width, 16, 0, &x, &y);
    ASSERT_EQ(ZDBuildGlyphVertices(0, text, x, y, 16, 0, v.data(), 1000), 12);
    // Quad k: (left, top), (right, top), (right, bottom), (left, bottom).
    EXPECT_FLOAT_EQ(v[0], 112 - 28);
    EXPECT_FLOAT_EQ(v[1], 40);
    EXPECT_FLOAT_EQ(v[5 * 2 + 1], 56);           // bottom = y + size
    EXPECT_FLOAT_EQ(v[5 * 4 + 0], 112 - 20);     // "W" starts after "a" (8)
    EXPECT_FLOAT_EQ(v[5 * 9 + 0], 112.0f);       // the last glyph's right edge meets the anchor
    // Texture corners come from the font's table, in corner order.
    const float* tc = fontRecords[0].texCoords['W'];
    EXPECT_EQ(v[5 * 4 + 3], tc[0]);
    EXPECT_EQ(v[5 * 6 + 4], tc[5]);

    // Flip exchanges top and bottom.
    ZDBuildGlyphVertices(0, "a", 0, 0, 16, 1, v.data(), 1000);
    EXPECT_EQ(v[1], 16.0f);
    EXPECT_EQ(v[5 * 2 + 1], 0.0f);
    EXPECT_EQ(v[3], fontRecords[0].texCoords['a'][0]);
}

TEST_F(TextTables, OnlyTheFirstThousandCharactersMakeQuads)
{
    const std::string text(1200, 'a');
    std::vector<float> v(4000 * 5);
    EXPECT_EQ(ZDBuildGlyphVertices(0, text.c_str(), 0, 0, 1, 0, v.data(), TEXT_MAX_GLYPHS), 4000);
    // ...while centring uses the width of all 1,200.
    float x = 1000, y = 0;
    ZDAlignText(TEXT_CENTER_X, ZDMeasureText(0, text.c_str(), 1), 1, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 1000 - 300);
    EXPECT_EQ(ZDBuildGlyphVertices(3, "abc", 0, 0, 1, 0, v.data(), 1000), 0);   // unloaded slot
}

// ---------------------------------------------------------------------------
// Rendered text with a generated font
// ---------------------------------------------------------------------------

namespace {

class TextGLTest : public DrawGLTest {
protected:
    void SetUp() override
    {
        DrawGLTest::SetUp();
        if (HasFatalFailure())
            return;
        DataDirScope data;
        ASSERT_TRUE(data.ok());
        ASSERT_EQ(LoadBitmapFont(2, "rockwell", 0), 1);
        currentFont = 2;
        ZDBegin2D();
    }
};

}  // namespace

TEST_F(TextGLTest, DrawsGlyphsInTheColourWithinTheMeasuredBox)
{
    const float width = ZDMeasureText(2, "HELLO", 64);
    vl_ZDDrawText("HELLO", 100, 100, 64, 0, 1, 0, 0, 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_GE(x0, 100);
    EXPECT_LE(x1, 100 + width + 1);
    EXPECT_GT(x1, 100 + width * 0.8f);
    EXPECT_GE(y0, 100);
    EXPECT_LE(y1, 164);
    // Red at half coverage or more (blended onto transparent black).
    EXPECT_GT(CountTestPixelsRgb(100, 100, 500, 164, TestPixel{255, 0, 0, 255}, 127), 300);
    EXPECT_EQ(CountTestPixels(0, 0, 1024, 576, TestPixel{0, 255, 0, 255}, 100), 0);
}

TEST_F(TextGLTest, FormattingCodesAndRawText)
{
    // "/i" formatted with 12345 is wider than the two characters drawn raw.
    vl_ZDDrawText("/i", 600, 100, 32, TEXT_RIGHT, 1, 1, 1, 1, 12345);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    const int formattedLeft = x0;
    EXPECT_LE(x1, 600);
    EXPECT_NEAR(formattedLeft, 600 - ZDMeasureText(2, "12345", 32), 3);

    ClearTestFramebuffer(0, 0, 0, 0);
    vl_ZDDrawText("/i", 600, 100, 32, TEXT_RIGHT | TEXT_RAW, 1, 1, 1, 1);
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_NEAR(x0, 600 - ZDMeasureText(2, "/i", 32), 3);
    EXPECT_GT(x0, formattedLeft + 20);

    // The argument-list twin reads 64-bit slots.
    ClearTestFramebuffer(0, 0, 0, 0);
    const ZDFormatSlot args[2] = {ZDArgString("AB"), ZDArgInt(7)};
    ZDDrawTextV("/s/i", 600, 100, 32, TEXT_RIGHT, 1, 1, 1, 1, args);
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_NEAR(x0, 600 - ZDMeasureText(2, "AB7", 32), 3);
}

TEST_F(TextGLTest, CentredBothWaysAndShadowOffset)
{
    // Flags 69 (centre, centre vertically, raw) put the text's middle on (x, y).
    ZDDrawTextV("MMMM", 512, 288, 64, 69, 1, 1, 1, 1, nullptr);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    const float half = ZDMeasureText(2, "MMMM", 64) / 2;
    EXPECT_GE(x0, 512 - half - 1);
    EXPECT_LE(x1, 512 + half + 1);
    EXPECT_GE(y0, 288 - 32);
    EXPECT_LE(y1, 288 + 32);

    // Shadow: black with the text's alpha, one unit right and down at size 16
    // in the argument-list form, right only in the variadic form.
    ClearTestFramebuffer(1, 1, 1, 1);
    ZDDrawTextV("I", 100, 100, 16, TEXT_SHADOW | TEXT_RAW, 1, 1, 1, 1, nullptr);
    const std::vector<uint8_t> px = ReadTestPixels();
    auto at = [&](int x, int y) { return px[((size_t)y * 1024 + x) * 4]; };
    int shadowRight = 0, shadowBelow = 0;
    for (int y = 100; y < 120; y++)
        for (int x = 100; x < 120; x++)
            if (at(x, y) < 128 && at(x - 1, y - 1) >= 128 && at(x - 1, y) >= 128)
                shadowRight++, shadowBelow += at(x, y - 1) >= 128;
    EXPECT_GT(shadowRight, 0);
    EXPECT_GT(shadowBelow, 0);
}

// The shadow's offset measured: at size 48 it lies 3 pixels right of the
// text (and 3 down in the argument-list form), found as the difference of
// the right and bottom edges of the shadow (dark on white, the white text
// over it) and of the text alone (bright on black).
TEST_F(TextGLTest, TheShadowLiesASixteenthOfTheSizeOff)
{
    struct Edges
    {
        int right = -1, bottom = -1;
    };
    auto edges = [](bool dark) {
        const std::vector<uint8_t> px = ReadTestPixels();
        Edges e;
        for (int y = 0; y < 576; y++)
            for (int x = 0; x < 1024; x++) {
                const uint8_t v = px[((size_t)y * 1024 + x) * 4];
                if (dark ? v < 128 : v >= 128) {
                    e.right = std::max(e.right, x);
                    e.bottom = std::max(e.bottom, y);
                }
            }
        return e;
    };
    for (int form = 0; form < 2; form++) {
        SCOPED_TRACE(form == 0 ? "argument list" : "variadic");
        auto draw = [form](unsigned flags) {
            if (form == 0)
                ZDDrawTextV("IL", 300, 200, 48, flags | TEXT_RAW, 1, 1, 1, 1, nullptr);
            else
                vl_ZDDrawText("IL", 300, 200, 48, flags | TEXT_RAW, 1, 1, 1, 1);
        };
        ClearTestFramebuffer(0, 0, 0, 1);
        draw(0);
        const Edges text = edges(false);
        ClearTestFramebuffer(1, 1, 1, 1);
        draw(TEXT_SHADOW);
        const Edges shadow = edges(true);
        ASSERT_GE(text.right, 0);
        EXPECT_EQ(shadow.right - text.right, 3);
        EXPECT_EQ(shadow.bottom - text.bottom, form == 0 ? 3 : 0);
    }
}

TEST_F(TextGLTest, UnloadedFontOrEmptyTextDrawsNothing)
{
    vl_ZDDrawText("", 100, 100, 32, TEXT_CENTER_X, 1, 1, 1, 1);
    currentFont = 9;
    vl_ZDDrawText("HELLO", 100, 100, 32, 0, 1, 1, 1, 1);
    currentFont = -4;
    ZDDrawGlyphs("HELLO", 100, 100, 32, 1, 1, 1, 1, 0);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));
}
