// Merge passes over staged quads: the cell-layer pass and the material-aware
// pass of the quarter mesher.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh_test_util.h"
#include "world/polygon_merge.h"

namespace {

class PolygonMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearStagingForTests();
        ResetMeshTables();
    }
    void TearDown() override { ClearStagingForTests(); }

    static const BrickMeshStaging& S() { return brickMeshStaging; }

    // The highest u among the corners of polygon p.
    static float MaxU(int p)
    {
        float m = -1e30f;
        for (int k = 0; k < 4; ++k)
            m = std::fmax(m, S().vertexTexCoords[S().polygonCorners[p][k]][0]);
        return m;
    }
    static Vec3 CornerPosition(int p, int k) { return S().vertexPositions[S().polygonCorners[p][k]]; }
};

TEST_F(PolygonMergeTest, TwoFacesSideBySideBecomeOneWithTheTextureContinued)
{
    StageTopQuad(0, 4, 0, 5);
    StageTopQuad(4, 4, 0, 5);
    MergeBrickPolygons();
    ASSERT_EQ(S().stagedPolygonCount, 1);
    EXPECT_FLOAT_EQ(CornerPosition(0, 1).x, 8.0f);
    EXPECT_FLOAT_EQ(CornerPosition(0, 2).x, 8.0f);
    EXPECT_FLOAT_EQ(CornerPosition(0, 2).z, 4.0f);
    EXPECT_FLOAT_EQ(MaxU(0), 2.0f);
}

TEST_F(PolygonMergeTest, MismatchesKeepFacesApart)
{
    struct Case {
        const char* name;
        int32_t materialB;
        float layerB;
        Vec3 normalOffset;
    };
    const Case cases[] = {
        {"different material", 6, 0, {0, 0, 0}},
        {"different layer", 5, 1, {0, 0, 0}},
        {"normals 0.001 apart", 5, 0, {0.001f, 0, 0}},
    };
    for (const Case& c : cases) {
        ClearStagingForTests();
        StageTopQuad(0, 4, 0, 5);
        const int b = StageTopQuad(4, 4, 0, c.materialB, 0, c.layerB);
        for (int k = 0; k < 4; ++k) {
            Vec3& n = brickMeshStaging.vertexNormals[brickMeshStaging.polygonCorners[b][k]];
            n.x += c.normalOffset.x;
        }
        brickMeshStaging.polygonNormals[b].x += c.normalOffset.x;
        MergeBrickPolygons();
        EXPECT_EQ(S().stagedPolygonCount, 2) << c.name;
        MergeBrickPolygonsByMaterial();
        EXPECT_EQ(S().stagedPolygonCount, 2) << c.name;
    }
}

TEST_F(PolygonMergeTest, CornersWithinToleranceButDifferentKeysDoNotMatch)
{
    // Shared corners at x 1.99999 and 2.00001: positions within 0.0001, but
    // their truncated keys are 1 and 2.
    const Vec3 n{0, 1, 0};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec3 a[4] = {{0, 0, 0}, {1.99999f, 0, 0}, {1.99999f, 0, 2}, {0, 0, 2}};
    const Vec3 b[4] = {{2.00001f, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2.00001f, 0, 2}};
    StageKeyedQuad(a, n, uv, 1);
    StageKeyedQuad(b, n, uv, 1);
    MergeBrickPolygons();
    EXPECT_EQ(S().stagedPolygonCount, 2);
}

TEST_F(PolygonMergeTest, ThreeInARowAndATwoByTwoBlockBecomeOne)
{
    StageTopQuad(0, 0, 0, 2);
    StageTopQuad(4, 0, 0, 2);
    StageTopQuad(8, 0, 0, 2);
    MergeBrickPolygons();
    ASSERT_EQ(S().stagedPolygonCount, 1);
    EXPECT_FLOAT_EQ(MaxU(0), 3.0f);

    // 2 x 2: direction 1 joins the rows, direction 2 the two strips; in any
    // staging order.
    const int orders[3][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    const float xs[4] = {0, 4, 0, 4};
    const float zs[4] = {0, 0, 4, 4};
    for (const auto& order : orders) {
        for (int pass = 0; pass < 2; ++pass) {
            ClearStagingForTests();
            for (int i : order)
                StageTopQuad(xs[i], 0, zs[i], 2);
            if (pass == 0)
                MergeBrickPolygons();
            else
                MergeBrickPolygonsByMaterial();
            ASSERT_EQ(S().stagedPolygonCount, 1) << "pass " << pass;
            // One quad spanning (0..8) x (0..8), texture 0..2 both ways.
            for (int k = 0; k < 4; ++k) {
                const float* t = S().vertexTexCoords[S().polygonCorners[0][k]];
                const Vec3 p = CornerPosition(0, k);
                EXPECT_FLOAT_EQ(t[0], p.x / 4) << "pass " << pass;
                EXPECT_FLOAT_EQ(t[1], p.z / 4) << "pass " << pass;
            }
        }
    }
}

TEST_F(PolygonMergeTest, ASlantedFarSideFailsTheLineTest)
{
    const Vec3 n{0, 1, 0};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    StageTopQuad(0, 0, 0, 1);
    // Shares A's edge (4,0,0)-(4,0,4) but its far side bends outwards.
    const Vec3 b[4] = {{4, 0, 0}, {8, 0, -2}, {8, 0, 4}, {4, 0, 4}};
    StageKeyedQuad(b, n, uv, 1);
    MergeBrickPolygons();
    EXPECT_EQ(S().stagedPolygonCount, 2);
    MergeBrickPolygonsByMaterial();
    EXPECT_EQ(S().stagedPolygonCount, 2);
}

TEST_F(PolygonMergeTest, MaterialPassResultDependsOnStagingOrder)
{
    // Order first, second, third along c0 -> c1: the first absorbs the
    // second; the third meets the grown first only after it was settled.
    StageTopQuad(0, 0, 0, 1);
    StageTopQuad(4, 0, 0, 1);
    StageTopQuad(8, 0, 0, 1);
    MergeBrickPolygonsByMaterial();
    EXPECT_EQ(S().stagedPolygonCount, 2);

    // Order second, first, third: the second absorbs the third, then the
    // first absorbs the grown second and the sweep restarts.
    ClearStagingForTests();
    StageTopQuad(4, 0, 0, 1);
    StageTopQuad(0, 0, 0, 1);
    StageTopQuad(8, 0, 0, 1);
    MergeBrickPolygonsByMaterial();
    ASSERT_EQ(S().stagedPolygonCount, 1);
    EXPECT_FLOAT_EQ(MaxU(0), 3.0f);
}

TEST_F(PolygonMergeTest, MaterialPassComparesFlagsAndSkipsTheTextureArray)
{
    StageTopQuad(0, 0, 0, 1, 0);
    StageTopQuad(4, 0, 0, 1, 128);
    MergeBrickPolygonsByMaterial();
    EXPECT_EQ(S().stagedPolygonCount, 2);

    ClearStagingForTests();
    ASSERT_TRUE(IsArrayTextureMaterial(textureArrayMaterial));
    StageTopQuad(0, 0, 0, textureArrayMaterial);
    StageTopQuad(4, 0, 0, textureArrayMaterial);
    MergeBrickPolygonsByMaterial();
    EXPECT_EQ(S().stagedPolygonCount, 2);
    // The cell-layer pass knows no texture array.
    MergeBrickPolygons();
    EXPECT_EQ(S().stagedPolygonCount, 1);
}

// A quad whose c0 -> c3 side has no length would pass every test of the
// first direction; extending its texture would divide by zero. It is never
// used to absorb, and nothing non-finite is written.
TEST_F(PolygonMergeTest, AZeroLengthSideIsNeverDividedBy)
{
    const Vec3 n{0, 1, 0};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    // c3 == c0 and c2 == c1: a quad collapsed onto its edge along +x.
    const Vec3 a[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}};
    const Vec3 b[4] = {{4, 0, 0}, {8, 0, 0}, {8, 0, 0}, {4, 0, 0}};
    for (int pass = 0; pass < 2; ++pass) {
        ClearStagingForTests();
        StageKeyedQuad(a, n, uv, 1);
        StageKeyedQuad(b, n, uv, 1);
        if (pass == 0)
            MergeBrickPolygons();
        else
            MergeBrickPolygonsByMaterial();
        for (int v = 0; v < S().stagedVertexCount; ++v) {
            EXPECT_TRUE(std::isfinite(S().vertexTexCoords[v][0])) << pass;
            EXPECT_TRUE(std::isfinite(S().vertexTexCoords[v][1])) << pass;
        }
    }
}

TEST_F(PolygonMergeTest, RemovingPolygonsMovesTheLastOne)
{
    StageTopQuad(0, 0, 0, 1);
    StageTopQuad(4, 0, 0, 2);
    StageTopQuad(8, 0, 0, 3);
    RemoveStagedPolygon(0);
    ASSERT_EQ(S().stagedPolygonCount, 2);
    EXPECT_EQ(S().polygonMaterials[0], 3);
    RemoveStagedPolygon(1);  // the last: only the count drops
    ASSERT_EQ(S().stagedPolygonCount, 1);
    EXPECT_EQ(S().polygonMaterials[0], 3);
    RemoveStagedPolygon(1);
    RemoveStagedPolygon(-1);
    EXPECT_EQ(S().stagedPolygonCount, 1);
    RemoveStagedPolygon(0);
    EXPECT_EQ(S().stagedPolygonCount, 0);
    MergeBrickPolygons();
    EXPECT_EQ(MergeBrickPolygonsByMaterial(), 0);
}

}  // namespace
