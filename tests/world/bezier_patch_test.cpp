// Bezier patch tessellation: parameters accumulate by repeated addition,
// only the four corner texture pairs count, normals face along the v tangent
// across the u tangent, and no two quads share a vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/bezier_patch.h"
#include "world/block_staging.h"

namespace {

class BezierPatchTest : public ::testing::Test {
protected:
    void SetUp() override { ClearStagingForTests(); }
    void TearDown() override { ClearStagingForTests(); }

    // A flat unit patch in the x-z plane, texture (x, z).
    static void UnitGrid(Vec3 points[16], float tex[16][2])
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                points[4 * i + j] = Vec3{j / 3.0f, 0.0f, i / 3.0f};
                tex[4 * i + j][0] = j / 3.0f;
                tex[4 * i + j][1] = i / 3.0f;
            }
    }
};

// The last grid column sits at the parameter reached by adding the step
// uSteps times: 10 steps of 0.1f give 1.0000001, 12 of 1/12 give 0.99999988.
TEST_F(BezierPatchTest, ParametersAccumulateByAddition)
{
    struct Case {
        int32_t steps;
        float last;
    };
    const Case cases[] = {{10, 1.0000001f}, {12, 0.99999988f}};
    for (const Case& c : cases) {
        ClearStagingForTests();
        Vec3 points[16];
        float tex[16][2];
        UnitGrid(points, tex);
        AddBezierPatch(points, tex, c.steps, 1, 0, 1, 0);  // one row, no quads
        ASSERT_EQ(brickMeshStaging.stagedVertexCount, c.steps + 1);
        EXPECT_EQ(brickMeshStaging.vertexPositions[c.steps].x, c.last) << c.steps;
        EXPECT_EQ(brickMeshStaging.vertexTexCoords[c.steps][0], c.last) << c.steps;
    }
}

TEST_F(BezierPatchTest, OnlyCornerTextureCoordinatesCount)
{
    Vec3 points[16];
    float tex[16][2];
    UnitGrid(points, tex);
    AddBezierPatch(points, tex, 3, 3, 2, 3, 7);
    const int32_t count = brickMeshStaging.stagedVertexCount;
    std::vector<float> before;
    for (int32_t v = 0; v < count; ++v) {
        before.push_back(brickMeshStaging.vertexTexCoords[v][0]);
        before.push_back(brickMeshStaging.vertexTexCoords[v][1]);
    }
    ClearStagingForTests();
    for (int k : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}) {
        tex[k][0] = 99.0f;
        tex[k][1] = -99.0f;
    }
    AddBezierPatch(points, tex, 3, 3, 2, 3, 7);
    ASSERT_EQ(brickMeshStaging.stagedVertexCount, count);
    for (int32_t v = 0; v < count; ++v) {
        EXPECT_EQ(brickMeshStaging.vertexTexCoords[v][0], before[(size_t)(2 * v)]);
        EXPECT_EQ(brickMeshStaging.vertexTexCoords[v][1], before[(size_t)(2 * v + 1)]);
    }
}

// One step of degree 1 each way: the four corners in grid order, each with
// the upward normal (v tangent across u tangent) and the u direction as its
// tangent, and one quad going round them with the word given and flags 0.
TEST_F(BezierPatchTest, AFlatPatchIsOneQuadFacingUp)
{
    Vec3 points[16];
    float tex[16][2];
    UnitGrid(points, tex);
    AddBezierPatch(points, tex, 1, 1, 1, 1, 0x30007);
    const BrickMeshStaging& s = brickMeshStaging;
    ASSERT_EQ(s.stagedVertexCount, 4);
    ASSERT_EQ(s.stagedPolygonCount, 1);
    const float expected[4][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};  // x, z, u, v
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(s.vertexPositions[v].x, expected[v][0]) << v;
        EXPECT_EQ(s.vertexPositions[v].y, 0.0f) << v;
        EXPECT_EQ(s.vertexPositions[v].z, expected[v][1]) << v;
        EXPECT_EQ(s.vertexTexCoords[v][0], expected[v][2]) << v;
        EXPECT_EQ(s.vertexTexCoords[v][1], expected[v][3]) << v;
        EXPECT_EQ(s.vertexNormals[v].x, 0.0f) << v;
        EXPECT_EQ(s.vertexNormals[v].y, 1.0f) << v;
        EXPECT_EQ(s.vertexNormals[v].z, 0.0f) << v;
        EXPECT_EQ(s.vertexTangents[v].x, 1.0f) << v;
        EXPECT_EQ(s.vertexTangents[v].y, 0.0f) << v;
        EXPECT_EQ(s.vertexTangents[v].z, 0.0f) << v;
    }
    const int32_t corners[4] = {0, 1, 3, 2};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(s.polygonCorners[0][c], corners[c]) << c;
    EXPECT_EQ(s.polygonMaterials[0], 0x30007);
    EXPECT_EQ(s.polygonFlags[0], 0);
}

// Three quads across and two along: the first quad to use a grid vertex
// takes it, every later one a copy appended in corner order (first, second,
// fourth), so no two quads share a vertex.
TEST_F(BezierPatchTest, EachQuadOwnsItsCornersAndCopiesTheSharedOnes)
{
    Vec3 points[16];
    float tex[16][2];
    UnitGrid(points, tex);
    AddBezierPatch(points, tex, 3, 1, 2, 1, 5);
    const BrickMeshStaging& s = brickMeshStaging;
    ASSERT_EQ(s.stagedVertexCount, 24);
    ASSERT_EQ(s.stagedPolygonCount, 6);
    // Grid vertices 0..11 (rows of 4); copies from 12 on.
    const int32_t corners[6][4] = {
        {0, 1, 5, 4},        // r 0, k 0: all four its own
        {12, 2, 6, 13},      // r 0, k 1: copies of (0, 1) and (1, 1)
        {14, 3, 7, 15},      // r 0, k 2
        {16, 17, 9, 8},      // r 1, k 0: copies of (1, 0) and (1, 1)
        {18, 19, 10, 20},    // r 1, k 1
        {21, 22, 11, 23},    // r 1, k 2
    };
    std::vector<int> uses(24, 0);
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(s.polygonCorners[p][c], corners[p][c]) << p << " " << c;
            uses[(size_t)s.polygonCorners[p][c]] += 1;
        }
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ(uses[(size_t)v], 1) << v;
    // A copy carries its grid vertex whole: copy 12 is grid vertex 1.
    EXPECT_EQ(s.vertexPositions[12].x, s.vertexPositions[1].x);
    EXPECT_EQ(s.vertexPositions[12].z, s.vertexPositions[1].z);
    EXPECT_EQ(s.vertexTexCoords[12][0], s.vertexTexCoords[1][0]);
}

// All four rows alike: the v tangent is zero, and so is the normal (no
// division by zero); the u tangent is still the x direction.
TEST_F(BezierPatchTest, AZeroVTangentGivesAZeroNormal)
{
    Vec3 points[16];
    float tex[16][2];
    UnitGrid(points, tex);
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points[4 * i + j] = points[j];
    AddBezierPatch(points, tex, 2, 3, 1, 3, 0);
    const BrickMeshStaging& s = brickMeshStaging;
    ASSERT_EQ(s.stagedVertexCount, 8);
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(s.vertexNormals[v].x, 0.0f) << v;
        EXPECT_EQ(s.vertexNormals[v].y, 0.0f) << v;
        EXPECT_EQ(s.vertexNormals[v].z, 0.0f) << v;
        EXPECT_EQ(s.vertexTangents[v].x, 1.0f) << v;
    }
}

// A patch on the tilted plane y = 0.4 x - 0.6 z, its control points evenly
// spaced on an oblong grid, so that the patch is that plane run through at
// constant speed: every vertex has the plane's normal (v tangent x u
// tangent), the unit u tangent, and texture coordinates blended from the
// four unequal corner pairs.
TEST_F(BezierPatchTest, TiltedPlaneGivesItsNormalTangentAndBlendedCorners)
{
    const float a = 0.4f, b = -0.6f;
    Vec3 points[16];
    float tex[16][2] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float x = 0.5f + 0.7f * (float)j / 3.0f;
            const float z = -0.3f + 1.1f * (float)i / 3.0f;
            points[4 * i + j] = Vec3{x, a * x + b * z, z};
        }
    const float corners[4][2] = {{0.1f, 0.2f}, {0.9f, 0.15f}, {0.05f, 0.8f}, {0.95f, 0.7f}};
    const int cornerIndex[4] = {0, 3, 12, 15};
    for (int c = 0; c < 4; ++c) {
        tex[cornerIndex[c]][0] = corners[c][0];
        tex[cornerIndex[c]][1] = corners[c][1];
    }
    const int uSteps = 3, vSteps = 2;
    AddBezierPatch(points, tex, uSteps, 3, vSteps, 3, 0);
    ASSERT_EQ(brickMeshStaging.stagedVertexCount, 4 * uSteps * vSteps);

    const float n = std::sqrt(a * a + 1.0f + b * b);
    const float t = std::sqrt(0.7f * 0.7f + (a * 0.7f) * (a * 0.7f));
    for (int r = 0; r <= vSteps; ++r)
        for (int k = 0; k <= uSteps; ++k) {
            const int g = r * (uSteps + 1) + k;
            const float u = (float)k / uSteps, v = (float)r / vSteps;
            const Vec3& p = brickMeshStaging.vertexPositions[g];
            EXPECT_NEAR(p.x, 0.5f + 0.7f * u, 1e-5f) << g;
            EXPECT_NEAR(p.y, a * p.x + b * p.z, 1e-5f) << g;
            EXPECT_NEAR(p.z, -0.3f + 1.1f * v, 1e-5f) << g;
            const Vec3& nv = brickMeshStaging.vertexNormals[g];
            EXPECT_NEAR(nv.x, -a / n, 1e-5f) << g;
            EXPECT_NEAR(nv.y, 1.0f / n, 1e-5f) << g;
            EXPECT_NEAR(nv.z, -b / n, 1e-5f) << g;
            const Vec3& tv = brickMeshStaging.vertexTangents[g];
            EXPECT_NEAR(tv.x, 0.7f / t, 1e-5f) << g;
            EXPECT_NEAR(tv.y, a * 0.7f / t, 1e-5f) << g;
            EXPECT_NEAR(tv.z, 0.0f, 1e-5f) << g;
            for (int c = 0; c < 2; ++c) {
                const float near = (1 - u) * corners[0][c] + u * corners[1][c];
                const float far = (1 - u) * corners[2][c] + u * corners[3][c];
                EXPECT_NEAR(brickMeshStaging.vertexTexCoords[g][c], (1 - v) * near + v * far, 1e-5f) << g << " " << c;
            }
        }
}

// In single precision 3 * s^2 * t is not (3 * s) * s * t: at the parameters
// that 3 and 5 steps reach (1/3; 0.2 added three times) the two orders give
// different floats. The powers are formed first, as the formulas are
// written.
TEST(BezierEvaluation, PowersAreFormedBeforeTheirFactors)
{
    const float third = 0.0f + 1.0f / 3.0f;
    const float step = 1.0f / 5.0f;
    const float threeFifths = ((0.0f + step) + step) + step;

    struct Case {
        float t;
        float c[4];
        float value;       // degree 3 curve, powers first
        float derivative;  // degree 3 derivative, powers first
        float valueOtherOrder;
        float derivativeOtherOrder;
    };
    auto make = [](float t, float c0, float c1, float c2, float c3) {
        const float s = 1.0f - t;
        const float s2 = s * s, t2 = t * t;
        Case k{t, {c0, c1, c2, c3}, 0, 0, 0, 0};
        k.value = s2 * s * c0 + 3.0f * s2 * t * c1 + 3.0f * s * t2 * c2 + t2 * t * c3;
        k.derivative = 3.0f * (c1 - c0) + 2.0f * t * (3.0f * c0 - 6.0f * c1 + 3.0f * c2) +
                       3.0f * t2 * (c3 - 3.0f * c2 + 3.0f * c1 - c0);
        k.valueOtherOrder = s * s * s * c0 + 3.0f * s * s * t * c1 + 3.0f * s * t * t * c2 + t * t * t * c3;
        k.derivativeOtherOrder = 3.0f * (c1 - c0) + 2.0f * t * (3.0f * c0 - 6.0f * c1 + 3.0f * c2) +
                                 3.0f * t * t * (c3 - 3.0f * c2 + 3.0f * c1 - c0);
        return k;
    };
    const Case cases[] = {
        make(third, 0.0f, 0.0f, 1.0f, 0.0f),        // 3 * s * t^2
        make(threeFifths, 0.0f, 1.0f, 0.0f, 0.0f),  // 3 * s^2 * t
        make(third, 0.0f, 0.0f, 0.0f, 1.0f),        // derivative 3 * t^2
    };
    int differing = 0;
    for (const Case& k : cases) {
        EXPECT_EQ(EvaluateBezier(3, k.t, k.c[0], k.c[1], k.c[2], k.c[3]), k.value) << k.t;
        EXPECT_EQ(EvaluateBezierDerivative(3, k.t, k.c[0], k.c[1], k.c[2], k.c[3]), k.derivative) << k.t;
        differing += k.value != k.valueOtherOrder || k.derivative != k.derivativeOtherOrder;
    }
    // Each case tells the two orders apart.
    EXPECT_EQ(differing, 3);

    // Degree 2: s^2 * c0 + 2 * s * t * c1 + t^2 * c3, with c2 unused.
    const float s = 1.0f - third;
    EXPECT_EQ(EvaluateBezier(2, third, 1.0f, 2.0f, 99.0f, 5.0f),
              (s * s) * 1.0f + 2.0f * s * third * 2.0f + (third * third) * 5.0f);
}

}  // namespace
