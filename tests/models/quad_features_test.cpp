// The ring and feature recipes on one builder quad: vertex positions and
// bindings, triangle order and texture coordinates, quad renumbering and the
// net counts.
#include <gtest/gtest.h>

#include <cmath>

#include "models/model_builder.h"
#include "models/quad_features.h"

namespace {

// One quad with c0 at +x +y, c1 at -x +y, c2 at -x -y, c3 at +x -y.
class QuadFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModelTables();
        ResetVertexBindings();
        AddSquare(0.5f, 0.25f, 1.0f);
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetVertexBindings();
    }
    // A 2 x 2 square about (x, y) at height z, appended as the next quad.
    static int AddSquare(float x, float y, float z)
    {
        ModelBuilder& b = modelBuilder;
        const float cx[4] = {1, -1, -1, 1}, cy[4] = {1, 1, -1, -1};
        const int base = b.vertexCount;
        for (int k = 0; k < 4; k++)
            b.positions[b.vertexCount++] = {x + cx[k], y + cy[k], z};
        const int q = b.quadCount++;
        for (int k = 0; k < 4; k++)
        {
            b.quads[q][k] = base + k;
            b.quadUV[q][2 * k] = (float)(q + 1);
            b.quadUV[q][2 * k + 1] = 0.5f;
        }
        return q;
    }
    static void ExpectAt(int v, float x, float y, float z)
    {
        const Vec3& p = modelBuilder.positions[v];
        EXPECT_NEAR(p.x, x, 1e-6f) << "vertex " << v;
        EXPECT_NEAR(p.y, y, 1e-6f) << "vertex " << v;
        EXPECT_NEAR(p.z, z, 1e-6f) << "vertex " << v;
    }
    static void ExpectTriangle(int t, int a, int b, int c)
    {
        EXPECT_EQ(modelBuilder.triangles[t][0], a) << "triangle " << t;
        EXPECT_EQ(modelBuilder.triangles[t][1], b) << "triangle " << t;
        EXPECT_EQ(modelBuilder.triangles[t][2], c) << "triangle " << t;
    }
    static void ExpectQuad(int q, int a, int b, int c, int d)
    {
        EXPECT_EQ(modelBuilder.quads[q][0], a) << "quad " << q;
        EXPECT_EQ(modelBuilder.quads[q][1], b) << "quad " << q;
        EXPECT_EQ(modelBuilder.quads[q][2], c) << "quad " << q;
        EXPECT_EQ(modelBuilder.quads[q][3], d) << "quad " << q;
    }
    static void ExpectBinding(int v, int group, float x, float y, float z)
    {
        EXPECT_EQ(vertexBindings[v].group, group) << "vertex " << v;
        EXPECT_NEAR(vertexBindings[v].bindOffset.x, x, 1e-7f) << "vertex " << v;
        EXPECT_NEAR(vertexBindings[v].bindOffset.y, y, 1e-7f) << "vertex " << v;
        EXPECT_NEAR(vertexBindings[v].bindOffset.z, z, 1e-7f) << "vertex " << v;
    }
};

TEST_F(QuadFeaturesTest, RingVerticesCentreAndBindings)
{
    AddQuadRing(0, 1);
    const ModelBuilder& b = modelBuilder;
    ASSERT_EQ(b.vertexCount, 13);
    ASSERT_EQ(b.triangleCount, 20);
    EXPECT_EQ(b.quadCount, 0);  // the only quad was the last one
    const float z = 1.015625f;
    ExpectAt(4, 0.5f, 0.25f + 0.009765625f, z);                    // R0 toward +y
    ExpectAt(5, 0.5f - 0.0234375f * 0.70710677f, 0.25f + 0.009765625f * 0.875f * 0.70710677f, z);
    ExpectAt(6, 0.5f - 0.0234375f, 0.25f, z);                       // R2 toward -x
    ExpectAt(8, 0.5f, 0.25f - 0.009765625f, z);                     // R4 toward -y
    ExpectAt(10, 0.5f + 0.0234375f, 0.25f, z);                      // R6 toward +x
    ExpectAt(12, 0.5f, 0.25f, z);                                   // centre
    EXPECT_NEAR(b.vertexUV[6][0], -0.0234375f, 1e-7f);
    EXPECT_NEAR(b.vertexUV[5][1], 0.009765625f * 0.875f * 0.70710677f, 1e-7f);
    for (int v = 4; v < 13; v++)
    {
        EXPECT_EQ(vertexBindings[v].group, 17);
        EXPECT_EQ(vertexBindings[v].baseGroup, 3);
        EXPECT_NEAR(vertexBindings[v].bindOffset.x, b.vertexUV[v][0], 1e-7f);
        EXPECT_NEAR(vertexBindings[v].bindOffset.y, b.vertexUV[v][1], 1e-7f);
        EXPECT_FLOAT_EQ(vertexBindings[v].bindOffset.z, 0.015625f);
    }
}

TEST_F(QuadFeaturesTest, RingTrianglesOrderShadingAndUV)
{
    AddQuadRing(0, 0);
    const ModelBuilder& b = modelBuilder;
    // Corner k fans over R(2k), R(2k-1), R(2k-2).
    const int r0 = 4;
    ExpectTriangle(0, 0, 1, r0 + 0);
    ExpectTriangle(1, 0, r0 + 0, r0 + 7);
    ExpectTriangle(2, 0, r0 + 7, r0 + 6);
    ExpectTriangle(3, 1, 2, r0 + 2);
    ExpectTriangle(4, 1, r0 + 2, r0 + 1);
    ExpectTriangle(5, 1, r0 + 1, r0 + 0);
    ExpectTriangle(6, 2, 3, r0 + 4);
    ExpectTriangle(9, 3, 0, r0 + 6);
    ExpectTriangle(11, 3, r0 + 5, r0 + 4);
    ExpectTriangle(12, r0 + 0, r0 + 1, 12);
    ExpectTriangle(19, r0 + 7, r0 + 0, 12);
    for (int t = 0; t < 20; t++)
        EXPECT_EQ(b.shading[t], SHADING_FLAT);
    for (int t = 0; t < 12; t++)
        for (int m = 0; m < 3; m++)
        {
            EXPECT_EQ(b.triangleUV[t][2 * m], 1.0f);
            EXPECT_EQ(b.triangleUV[t][2 * m + 1], 0.0f);
        }
    // Fan: centre at (0.625, 0.875); R0 four times its offset above it.
    EXPECT_FLOAT_EQ(b.triangleUV[12][0], 0.625f);
    EXPECT_FLOAT_EQ(b.triangleUV[12][1], 0.875f + 4.0f * 0.009765625f);
    EXPECT_FLOAT_EQ(b.triangleUV[12][4], 0.625f);
    EXPECT_FLOAT_EQ(b.triangleUV[12][5], 0.875f);
    EXPECT_FLOAT_EQ(b.triangleUV[14][0], 0.625f - 4.0f * 0.0234375f);  // R2
}

TEST_F(QuadFeaturesTest, RingOnAnEarlierQuadMovesTheLastQuadIntoItsPlace)
{
    AddSquare(5, 5, 0);
    AddSquare(9, 9, 0);
    AddQuadRing(0, 0);
    EXPECT_EQ(modelBuilder.quadCount, 2);
    ExpectQuad(0, 8, 9, 10, 11);
    EXPECT_EQ(modelBuilder.quadUV[0][0], 3.0f);  // its uv came along
    ExpectQuad(1, 4, 5, 6, 7);
}

TEST_F(QuadFeaturesTest, FeaturesAddTheirCountsAndPlaceTheRows)
{
    AddSquare(5, 5, 0);  // a later quad, so the renumbering shows
    AddQuadFeatures(0);
    const ModelBuilder& b = modelBuilder;
    EXPECT_EQ(b.vertexCount, 8 + 34);
    EXPECT_EQ(b.triangleCount, 52);
    EXPECT_EQ(b.quadCount, 2 + 8);

    const int v = 8;  // V(r, i) = v + 4r + i
    ExpectAt(v + 0, 0.5f + 0.09375f, 0.25f + 0.046875f, 1.0f);
    ExpectAt(v + 6, 0.5f - 0.09375f, 0.25f + 0.015625f, 1.0f);
    ExpectAt(v + 10, 0.5f - 0.015625f, 0.25f - 0.046875f, 1.0f);
    // The third feature sunk by 1/32.
    ExpectAt(v + 12, 0.5f + 0.015625f, 0.25f, 0.96875f);
    ExpectAt(v + 14, 0.5f - 0.015625f, 0.25f - 0.046875f, 0.96875f);
    // First ring about the first feature's centre, 1/64 up.
    ExpectAt(v + 16, 0.5f + 0.0625f, 0.25f + 0.03125f + 0.009765625f, 1.015625f);
    ExpectAt(v + 24, 0.5f + 0.0625f, 0.25f + 0.03125f, 1.015625f);
    ExpectAt(v + 33, 0.5f - 0.0625f, 0.25f + 0.03125f, 1.015625f);

    ExpectBinding(v + 1, 16, -0.03125f, 0.015625f, 0.0f);
    ExpectBinding(v + 7, 17, 0.03125f, -0.015625f, 0.0f);
    EXPECT_EQ(vertexBindings[v + 7].baseGroup, 3);
    ExpectBinding(v + 9, 3, -0.015625f, 0.0f, -0.15f);
    ExpectBinding(v + 12, 3, 0.01171875f, -0.015625f, -0.18125f);
    ExpectBinding(v + 13, 3, -0.01171875f, -0.015625f, -0.18125f);
    ExpectBinding(v + 14, 3, -0.015625f, -0.046875f, -0.18125f);
    ExpectBinding(v + 15, 3, 0.015625f, -0.046875f, -0.18125f);
    ExpectBinding(v + 24, 16, 0.0f, 0.0f, 0.015625f);
    ExpectBinding(v + 33, 17, 0.0f, 0.0f, 0.015625f);
}

TEST_F(QuadFeaturesTest, FeaturesTrianglesAndQuadsInOrder)
{
    AddQuadFeatures(0);
    const ModelBuilder& b = modelBuilder;
    const int c0 = 0, c1 = 1, c2 = 2, c3 = 3;
    auto V = [](int r, int i) { return 4 + 4 * r + i; };
    ExpectTriangle(0, c0, V(0, 1), V(0, 0));
    ExpectTriangle(2, c0, V(0, 3), c3);
    ExpectTriangle(3, c1, c2, V(1, 2));
    ExpectTriangle(7, c2, V(2, 1), V(1, 3));
    ExpectTriangle(11, c3, V(2, 0), V(2, 3));
    // The first ring's first border triangle runs along the first feature.
    ExpectTriangle(12, V(0, 0), V(0, 1), 4 + 16);
    ExpectTriangle(32, V(1, 0), V(1, 1), 4 + 25);

    // Quad 0 is the strip above the rings and keeps its uv.
    ExpectQuad(0, c0, c1, V(1, 0), V(0, 1));
    EXPECT_EQ(b.quadUV[0][0], 1.0f);
    EXPECT_EQ(b.quadUV[0][1], 0.5f);
    ExpectQuad(1, V(2, 3), V(2, 2), c2, c3);
    ExpectQuad(2, V(0, 2), V(1, 3), V(2, 1), V(2, 0));
    ExpectQuad(3, V(0, 1), V(1, 0), V(1, 3), V(0, 2));
    // Quads 4 and 5 were the ring features; the last two side quads of the
    // extrusion took their numbers (the second ring's first).
    const int n0 = 16;  // first extruded vertex
    ExpectQuad(4, n0 + 2, n0 + 1, V(2, 1), V(2, 2));
    ExpectQuad(5, n0 + 1, n0 + 0, V(2, 0), V(2, 1));
    ExpectQuad(6, n0 + 0, n0 + 1, n0 + 2, n0 + 3);  // the sunk third feature
    ExpectQuad(7, n0 + 3, n0 + 2, V(2, 2), V(2, 3));
    ExpectQuad(8, n0 + 0, n0 + 3, V(2, 3), V(2, 0));
    for (int q = 1; q < 9; q++)
        for (int m = 0; m < 4; m++)
        {
            EXPECT_EQ(b.quadUV[q][2 * m], 1.0f) << "quad " << q;
            EXPECT_EQ(b.quadUV[q][2 * m + 1], 0.0f) << "quad " << q;
        }
    for (int t = 0; t < 52; t++)
        EXPECT_EQ(b.shading[t], SHADING_FLAT);
}

} // namespace
