/*
 * Checks the drawing of rectangles and wire shapes at three levels. Alignment and capsule points
 * are plain calculations tested without GL. Rectangles are drawn and read back as pixels, which
 * depends on the texture bound at the time. Wire shapes are checked mainly through batchState,
 * where the vertices and their count can still be read after the draw, so each check must come
 * before the next shape replaces them.
 */
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/texture.h"
#include "draw/view.h"

#include "draw_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Allows 2 steps on each channel for rounding and does not look at alpha.
bool IsColour(TestPixel p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

// Library texture `index` from texels (bottom row first), nearest filtering.
void UploadTexels(int index, int w, int h, const std::vector<uint32_t>& texels)
{
    ZDTexture* t = &zdTextures[index];
    t->width = w;
    t->height = h;
    t->mipLevels = 1;
    t->format = t->internalFormat = GL_RGBA;
    t->wrapS = t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = t->minFilter = GL_NEAREST;
    // The record gets its own copy in malloc memory, because the caller's vector is gone once the
    // statement ends. There must be w x h texels.
    t->pixels[0] = (uint32_t*)std::malloc(texels.size() * 4);
    std::memcpy(t->pixels[0], texels.data(), texels.size() * 4);
    ZDUploadLibraryTexture(index, 0, 1);
}

// The lowest byte is red: on a little-endian machine 0xFF0000FF lies in memory as FF 00 00 FF, the
// order that GL_RGBA reads.
constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFFFF0000u;

Mat3 Identity3() { return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

}  // namespace

// Bits 1 and 2 move the rectangle left by half or all of its width, bits 4 and 8 up by half or all
// of its height. In both pairs the half wins when both bits are set, so 12 gives 90 like 4 alone.
// Other bits move nothing.
TEST(AlignRect, FlagTable)
{
    struct Case {
        int flags;
        float x, y;
    };
    // Rectangle 40 x 20 anchored at (100, 100).
    const Case cases[] = {
        {0, 100, 100}, {1, 80, 100}, {2, 60, 100},  {3, 80, 100},   // bit 1 wins over bit 2
        {4, 100, 90},  {8, 100, 80}, {12, 100, 90}, {2 + 8, 60, 80}, {1 + 4, 80, 90},
        {0x80, 100, 100},
    };
    for (const Case& c : cases) {
        // The position is changed in place, so every row starts from the anchor again.
        float x = 100, y = 100;
        ZDAlignRect(c.flags, &x, &y, 40, 20);
        EXPECT_EQ(x, c.x) << "flags " << c.flags;
        EXPECT_EQ(y, c.y) << "flags " << c.flags;
    }
}

TEST(WireCapsulePoints, RingsCollapseToTipsAndMeetAtZeroLength)
{
    // 8 rings of 16 points. Point k of ring r is at r x 16 + k, and ring 7 is the opposite tip.
    Vec3 p[128];
    const Vec3 centre = {1, 2, 3};
    const Mat3 m = Identity3();
    ASSERT_TRUE(ZDBuildCapsulePoints(p, &centre, &m, 1, 2.0f, 0.5f));
    // Ring 0 is the tip at +(length/2 + radius) along row 1.
    for (int k = 0; k < 16; k++) {
        // Half the length and the radius make 2 / 2 + 0.5 = 1.5 from the centre.
        EXPECT_FLOAT_EQ(p[k].y, 2 + 1.5f);
        EXPECT_FLOAT_EQ(p[k].x, 1.0f);
        EXPECT_FLOAT_EQ(p[7 * 16 + k].y, 2 - 1.5f);
    }
    // Ring 3 is the circle where the cylinder meets the cap.
    EXPECT_NEAR(p[3 * 16].y, 2 + 1.0f + 0.5f * std::cos(1.5707963f), 1e-5);
    EXPECT_NEAR(p[3 * 16].x, 1 + 0.5f, 1e-5);

    // Without a cylinder between them, the two middle rings 3 and 4 fall together and the shape is
    // a sphere.
    ASSERT_TRUE(ZDBuildCapsulePoints(p, &centre, &m, 2, 0.0f, 1.0f));
    for (int k = 0; k < 16; k++) {
        EXPECT_NEAR(p[3 * 16 + k].x, p[4 * 16 + k].x, 1e-6);
        EXPECT_NEAR(p[3 * 16 + k].z, p[4 * 16 + k].z, 1e-6);
    }
    EXPECT_FALSE(ZDBuildCapsulePoints(p, &centre, &m, 3, 1.0f, 1.0f));
}

using ShapesTest = DrawGLTest;

TEST_F(ShapesTest, SolidRectCentredCoversTheExpectedPixels)
{
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    // Centred on both axes: 512 - 50 = 462 across and 288 - 25 = 263 down.
    ZDDrawSolidRect(512, 288, 100, 50, 1 + 4, 1, 0, 0, 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 462);
    EXPECT_EQ(x1, 561);   // covers 462..562, so pixels 462 to 561
    EXPECT_EQ(y0, 263);
    EXPECT_EQ(y1, 312);
    // The count equals the full area, so the rectangle has no gaps.
    EXPECT_EQ(CountTestPixels(462, 263, 562, 313, TestPixel{255, 0, 0, 255}), 100 * 50);
}

TEST_F(ShapesTest, SolidRectSamplesTexelZeroOfTheBoundTexture)
{
    // Texel (0, 0) red, the rest blue: the rectangle comes out red x colour.
    UploadTexels(5, 2, 2, {RED, BLUE, BLUE, BLUE});
    ZDDrawSolidRect(100, 100, 50, 50, 0, 1, 1, 0, 1);
    EXPECT_TRUE(IsColour(ReadTestPixel(120, 120), 255, 0, 0));
    // Only red is left, at half strength: 0.5 x 255 = 127.5. The texel has no green or blue for
    // the colour to scale.
    ZDDrawSolidRect(200, 100, 50, 50, 0, 0.5f, 1, 1, 1);
    EXPECT_TRUE(IsColour(ReadTestPixel(220, 120), 128, 0, 0));
}

TEST_F(ShapesTest, TextureRectBottomRightAnchorAndVerticalFlip)
{
    // 1 x 2 picture: bottom row (v = 0) green, top row red.
    UploadTexels(6, 1, 2, {GREEN, RED});
    // Anchored at its bottom right, the rectangle covers 200 to 300 across and 100 to 200 down, so
    // its last pixels are 299 and 199.
    ZDDrawTextureRect(300, 200, 100, 100, 2 + 8, 1, 1, 1, 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 299);
    EXPECT_EQ(y1, 199);
    EXPECT_EQ(x0, 200);
    EXPECT_EQ(y0, 100);
    EXPECT_TRUE(IsColour(ReadTestPixel(250, 110), 255, 0, 0));   // picture's top at the top
    EXPECT_TRUE(IsColour(ReadTestPixel(250, 190), 0, 255, 0));

    ZDDrawTextureRect(500, 100, 100, 100, RECT_FLIP_V, 1, 1, 1, 1);
    EXPECT_TRUE(IsColour(ReadTestPixel(550, 110), 0, 255, 0));   // upside down
    EXPECT_TRUE(IsColour(ReadTestPixel(550, 190), 255, 0, 0));
}

TEST_F(ShapesTest, WireShapesVertexCountsAndColours)
{
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    // The half units put the lines through pixel centres, so the edge at y 100.5 fills pixel row
    // 100.
    const Vec3 a = {100.5f, 100.5f, 0}, b = {200.5f, 150.5f, 0.5f};
    ZDDrawWireBounds(&a, &b);
    EXPECT_EQ(batchState.mode, BATCH_LINES);
    EXPECT_EQ(batchState.vertexCount, WIRE_BOX_VERTICES);
    EXPECT_TRUE(IsColour(ReadTestPixel(150, 100), 255, 255, 255));

    const Vec3 centre = {400, 300, 0};
    const Mat3 m = Identity3();
    // The three sizes are half extents, so the box reaches from -1 to 1, -2 to 2 and -3 to 3.
    ZDDrawWireBox(&centre, &m, 1, 2, 3, 0, 0, 1);
    EXPECT_EQ(batchState.vertexCount, WIRE_BOX_VERTICES);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < WIRE_BOX_VERTICES; i++) {
        for (int c = 0; c < 3; c++) {
            // A vertex takes 9 floats and begins with its position. The bounds lie around 0, not
            // around the centre, because the model matrix does the placing.
            lo[c] = std::fmin(lo[c], batchState.vertices[i * 9 + c]);
            hi[c] = std::fmax(hi[c], batchState.vertices[i * 9 + c]);
        }
    }
    EXPECT_EQ(lo[0], -1.0f);
    EXPECT_EQ(hi[1], 2.0f);
    EXPECT_EQ(lo[2], -3.0f);
    // This is the x translation, which would be 400 if the box's matrix were still set and would
    // shift whatever is drawn next.
    EXPECT_EQ(viewMatrices.model.m[12], 0.0f);   // model back to identity

    const Vec3 capCentre = {600.5f, 300.5f, 0};
    // Along x the capsule reaches 100 / 2 + 40 = 90 to either side, from about 510 to 690.
    ZDDrawWireCapsule(&capCentre, &m, 0, 100, 40);
    EXPECT_EQ(batchState.vertexCount, WIRE_CAPSULE_VERTICES);
    EXPECT_EQ(batchColor[1], 1.0f);
    EXPECT_GT(CountTestPixels(530, 250, 680, 350, TestPixel{0, 255, 0, 255}, 8), 100);

    const Vec3 cylPos = {800, 300, 0};
    ZDDrawWireCylinder(&cylPos, &m, 30, 50);
    EXPECT_EQ(batchState.vertexCount, WIRE_CYLINDER_VERTICES);
    // Spoke then the first rim point at (y, z) = (0, radius), both ends.
    const float* v = batchState.vertices;
    // The first end is at x = -50 and the other, from vertex 66 on, at +50, so the last argument
    // is half the cylinder's length.
    EXPECT_EQ(v[9 * 1 + 0], -50.0f);
    EXPECT_EQ(v[9 * 1 + 2], 30.0f);
    EXPECT_EQ(v[9 * 2 + 1], 0.0f);
    EXPECT_EQ(v[9 * 2 + 2], 30.0f);
    EXPECT_EQ(v[9 * 66 + 0], 50.0f);
    EXPECT_EQ(v[9 * 67 + 2], 30.0f);
    EXPECT_EQ(batchColor[0], 1.0f);
    EXPECT_GT(CountTestPixels(740, 260, 860, 340, TestPixel{255, 0, 0, 255}, 8), 50);

    // An axis other than 0..2 draws nothing.
    batchState.vertexCount = 0;
    // The count was set to 0 first, since the cylinder's count would otherwise still be there and
    // hide whether this call added vertices.
    ZDDrawWireCapsule(&capCentre, &m, 5, 100, 40);
    EXPECT_EQ(batchState.vertexCount, 0);
}
