#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"

#include "draw_test_util.h"

#include <gtest/gtest.h>

namespace {

class BatchTest : public DrawGLTest {
protected:
    void Begin(int mode, float r, float g, float b, float a)
    {
        glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
        batchState.mode = mode;
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
        SetBatchColor(r, g, b, a);
    }
    void Quad(float x0, float y0, float x1, float y1)
    {
        ZDVertex2f(x0, y0);
        ZDVertex2f(x1, y0);
        ZDVertex2f(x1, y1);
        ZDVertex2f(x0, y1);
    }
};

bool IsColour(TestPixel p, int r, int g, int b)
{
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}

}  // namespace

TEST_F(BatchTest, TrianglesDrawInTheBatchColour)
{
    Begin(BATCH_TRIANGLES, 1, 0, 0, 1);
    ZDVertex2f(10, 10);
    ZDVertex2f(110, 10);
    ZDVertex2f(10, 110);
    ZDFlushBatch();
    EXPECT_TRUE(IsColour(ReadTestPixel(20, 20), 255, 0, 0));
    EXPECT_EQ(ReadTestPixel(100, 100).a, 0);   // the other half of the square
    EXPECT_EQ(batchState.vertexCount, 3);      // the flush keeps the count
}

TEST_F(BatchTest, QuadsDrawWholeQuadsOnlyAndTakeColoursPerVertex)
{
    Begin(BATCH_QUADS, 0, 1, 0, 1);
    Quad(10, 10, 60, 60);
    SetBatchColor(0, 0, 1, 1);
    // A trailing incomplete quad (3 vertices) is not drawn.
    ZDVertex2f(100, 10);
    ZDVertex2f(150, 10);
    ZDVertex2f(150, 60);
    ZDFlushBatch();
    EXPECT_TRUE(IsColour(ReadTestPixel(30, 30), 0, 255, 0));
    EXPECT_TRUE(IsColour(ReadTestPixel(12, 58), 0, 255, 0));
    EXPECT_EQ(ReadTestPixel(140, 20).a, 0);
    EXPECT_EQ(CountTestPixels(10, 10, 60, 60, TestPixel{0, 255, 0, 255}), 50 * 50);
}

TEST_F(BatchTest, LinesAndPoints)
{
    Begin(BATCH_LINES, 1, 1, 0, 1);
    ZDVertex2f(10, 100.5f);
    ZDVertex2f(210, 100.5f);
    ZDFlushBatch();
    EXPECT_TRUE(IsColour(ReadTestPixel(100, 100), 255, 255, 0));
    EXPECT_EQ(ReadTestPixel(100, 103).a, 0);

    Begin(BATCH_POINTS, 0, 1, 1, 1);
    ZDVertex3f(300.5f, 50.5f, 0);
    ZDFlushBatch();
    EXPECT_TRUE(IsColour(ReadTestPixel(300, 50), 0, 255, 255));
    EXPECT_EQ(ReadTestPixel(302, 50).a, 0);
}

TEST_F(BatchTest, UnknownModeAndEmptyBatchDrawNothing)
{
    const int before = batchDrawCount;
    Begin(BATCH_TRIANGLES, 1, 1, 1, 1);
    ZDFlushBatch();   // empty: no GL call at all
    EXPECT_EQ(batchDrawCount, before);

    Begin(7, 1, 1, 1, 1);
    ZDVertex2f(0, 0);
    ZDVertex2f(500, 0);
    ZDVertex2f(0, 500);
    ZDFlushBatch();
    EXPECT_EQ(batchDrawCount, before);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));
}

TEST_F(BatchTest, FlushingTwiceDrawsTheSameVerticesTwice)
{
    Begin(BATCH_TRIANGLES, 1, 1, 1, 0.5f);
    ZDVertex2f(10, 10);
    ZDVertex2f(110, 10);
    ZDVertex2f(10, 110);
    const int before = batchDrawCount;
    ZDFlushBatch();
    const TestPixel once = ReadTestPixel(20, 20);
    ZDFlushBatch();
    const TestPixel twice = ReadTestPixel(20, 20);
    EXPECT_EQ(batchDrawCount, before + 2);
    EXPECT_GT(twice.a, once.a);   // blended over itself
}

TEST_F(BatchTest, TriangleBatchFlushesAt65532Vertices)
{
    Begin(BATCH_TRIANGLES, 1, 0, 0, 1);
    const int before = batchDrawCount;
    // 21,843 degenerate triangles, then one real one as the last of the batch.
    for (int i = 0; i < BATCH_TRIANGLE_LIMIT - 3; i++)
        ZDVertex2f(0, 0);
    ZDVertex2f(200, 200);
    ZDVertex2f(300, 200);
    ZDVertex2f(200, 300);
    EXPECT_EQ(batchState.vertexCount, BATCH_TRIANGLE_LIMIT);
    EXPECT_EQ(batchDrawCount, before);

    SetBatchColor(0, 0, 1, 1);   // the next push flushes, keeping mode and colour
    ZDVertex2f(1, 2);
    EXPECT_EQ(batchDrawCount, before + 1);
    EXPECT_EQ(batchState.vertexCount, 1);
    EXPECT_EQ(batchState.mode, BATCH_TRIANGLES);
    EXPECT_EQ(batchState.vertices[0], 1.0f);
    EXPECT_EQ(batchState.vertices[7], 1.0f);   // blue
    EXPECT_TRUE(IsColour(ReadTestPixel(210, 210), 255, 0, 0));
}

TEST_F(BatchTest, QuadBatchFlushesAt65536AndCarriesTheNextVertexOver)
{
    Begin(BATCH_QUADS, 0, 1, 0, 1);
    const int before = batchDrawCount;
    for (int i = 0; i < BATCH_MAX_VERTICES - 4; i++)
        ZDVertex2f(0, 0);
    Quad(400, 300, 450, 350);   // quad 16,383: the last one of the first draw
    EXPECT_EQ(batchDrawCount, before);
    EXPECT_EQ(batchState.vertexCount, BATCH_MAX_VERTICES);

    ZDVertex2f(5, 6);   // vertex 65,537 starts the next batch
    EXPECT_EQ(batchDrawCount, before + 1);
    EXPECT_EQ(batchState.vertexCount, 1);
    EXPECT_EQ(batchState.mode, BATCH_QUADS);
    EXPECT_TRUE(IsColour(ReadTestPixel(425, 325), 0, 255, 0));
}

TEST_F(BatchTest, PushersFillPositionTexCoordAndColour)
{
    Begin(BATCH_LINES, 0.25f, 0.5f, 0.75f, 1.0f);
    SetBatchTexCoord(0.125f, 0.875f);
    const float p2[2] = {3, 4};
    const float p3[3] = {5, 6, 7};
    ZDVertex2fv(p2);
    ZDVertex3fv(p3);
    const float* v = batchState.vertices;
    const float first[9] = {3, 4, 0, 0.125f, 0.875f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(v[i], first[i]) << i;
    EXPECT_EQ(v[9 + 2], 7.0f);
    EXPECT_EQ(batchState.vertexCount, 2);
}

TEST_F(BatchTest, DrawWithoutProgramUsesTheCallersProgram)
{
    glUseProgram(batchProgram.program);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    Begin(BATCH_TRIANGLES, 1, 0, 1, 1);
    ZDVertex2f(10, 10);
    ZDVertex2f(110, 10);
    ZDVertex2f(10, 110);
    ZDDrawBatchNoProgram();
    EXPECT_TRUE(IsColour(ReadTestPixel(20, 20), 255, 0, 255));
}

TEST_F(BatchTest, QuadIndicesMakeTwoTrianglesPerQuad)
{
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(quadIndices[i], expected[i]);
    EXPECT_EQ(quadIndices[BATCH_QUAD_COUNT * 6 - 1], 65535);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, batchProgram.vertexArray);

    // The stream buffer starts at 64 KiB (it grows with the batches); the
    // index buffer is sized once: 16,384 quads of six 16-bit indices.
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batchStreamBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 65536);
    EXPECT_EQ(batchStreamBytes, 65536);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 196608);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The white texture: one opaque white texel, nearest, clamped.
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    GLint w = 0, h = 0, filter = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    uint8_t texel[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    for (uint8_t c : texel)
        EXPECT_EQ(c, 255);
}

TEST(BatchStreamSizeTest, DoublesFromTheStartUntilTheBatchFitsUpToTheWholeBatch)
{
    struct Case {
        int32_t current;
        int32_t bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 1, 65536},                  // before the set-up: the start size
        {65536, 36, 65536},             // fits: unchanged
        {65536, 65536, 65536},          // exactly full still fits
        {65536, 65537, 131072},
        {65536, 300000, 524288},        // three doublings
        {262144, 100, 262144},          // never shrinks
        {1048576, 2000000, 2097152},
        {2097152, 2097153, 2359296},    // the last step stops at the whole batch
        {65536, 2359296, 2359296},
        {65536, 5000000, 2359296},      // never past the whole batch
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchStreamBytesFor(c.current, c.bytes), c.expected) << c.current << " " << c.bytes;
}

// A batch larger than the stream buffer grows it before its upload: the
// triangle at its end is drawn, and the buffer is the next doubling.
TEST_F(BatchTest, ABatchPastTheStreamBufferGrowsItAndDrawsWhole)
{
    ASSERT_EQ(batchStreamBytes, BATCH_STREAM_START_BYTES);
    Begin(BATCH_TRIANGLES, 0, 0, 1, 1);
    // 4,998 vertices of 36 bytes (179,928 bytes): 1,665 empty triangles,
    // then a blue one at the end.
    for (int i = 0; i < 4995; i++)
        ZDVertex2f(0, 0);
    ZDVertex2f(130, 70);
    ZDVertex2f(330, 70);
    ZDVertex2f(130, 170);
    ZDFlushBatch();
    EXPECT_EQ(batchStreamBytes, 262144);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batchStreamBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 262144);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(IsColour(ReadTestPixel(140, 80), 0, 0, 255));
    EXPECT_EQ(ReadTestPixel(320, 160).a, 0);   // the other half of the rectangle

    // A smaller batch after it keeps the grown buffer.
    Begin(BATCH_TRIANGLES, 1, 0, 0, 1);
    ZDVertex2f(500, 300);
    ZDVertex2f(560, 300);
    ZDVertex2f(500, 390);
    ZDFlushBatch();
    EXPECT_EQ(batchStreamBytes, 262144);
    EXPECT_TRUE(IsColour(ReadTestPixel(505, 305), 255, 0, 0));
}
