// Splitting, vertex compaction, neighbours, adjacency records and material
// groups, on hand-staged geometry.
#include <gtest/gtest.h>

#include <vector>

#include "mesh_test_util.h"
#include "world/quarter_mesher.h"
#include "world/triangulate.h"

namespace {

// Every test works on the one global staging area, so it is emptied before and after each test.
// Tests that stage a second scene call ClearStagingForTests themselves, since vertex and triangle
// numbers are expected to restart at 0.
class TriangulateTest : public ::testing::Test {
protected:
    void SetUp() override { ClearStagingForTests(); }
    void TearDown() override { ClearStagingForTests(); }
    static BrickMeshStaging& S() { return brickMeshStaging; }
    // Six entries a triangle: even slots hold its corners, and slot 2e+1 holds the vertex that
    // lies across edge e, so edge 1 is read from slot 3.
    static std::vector<uint32_t> Adjacency(int t)
    {
        return std::vector<uint32_t>(S().adjacencyOutput[t], S().adjacencyOutput[t] + 6);
    }
    // Entry e is the triangle across the edge from corner e to the next corner, with -1 for an
    // open edge.
    static std::vector<int32_t> Neighbours(int t)
    {
        return std::vector<int32_t>(S().triangleNeighbours[t], S().triangleNeighbours[t] + 3);
    }
};

using U = std::vector<uint32_t>;
using I = std::vector<int32_t>;

TEST_F(TriangulateTest, OneQuadOfTheCellLayer)
{
    StageTopQuad(0, 0, 0, 4);
    ASSERT_EQ(SplitBrickPolygons(), 1);
    ASSERT_EQ(S().stagedTriangleCount, 2);
    // The quad is cut as a fan from corner 0. The diagonal therefore runs 2 to 0 in the first half
    // and 0 to 2 in the second, the opposite directions that a link requires.
    EXPECT_EQ(I(S().triangleCorners[0], S().triangleCorners[0] + 3), (I{0, 1, 2}));
    EXPECT_EQ(I(S().triangleCorners[1], S().triangleCorners[1] + 3), (I{0, 2, 3}));
    FindBrickTriangleNeighbours();
    // Linked across the diagonal c0-c2: edge 2 of the first, edge 0 of the
    // second; open edges repeat their own first corner.
    EXPECT_EQ(Neighbours(0), (I{-1, -1, 1}));
    EXPECT_EQ(Neighbours(1), (I{0, -1, -1}));
    // Edges 0 and 1 are open and repeat corners 0 and 1. Edge 2 is the diagonal, and 3 is the
    // corner of the other half that is not on it.
    EXPECT_EQ(Adjacency(0), (U{0, 0, 1, 1, 2, 3}));
    EXPECT_EQ(Adjacency(1), (U{0, 1, 2, 2, 3, 3}));
}

TEST_F(TriangulateTest, OneQuadOfAQuarterIsLinkedWhenSplit)
{
    StageTopQuad(0, 0, 0, 4);
    ASSERT_EQ(SplitQuarterPolygons(), 1);
    // No search has run yet, so these links come from the split itself. The adjacency records are
    // read only after the search below.
    EXPECT_EQ(Neighbours(0), (I{-1, -1, 1}));
    EXPECT_EQ(Neighbours(1), (I{0, -1, -1}));
    FindQuarterTriangleNeighbours();
    EXPECT_EQ(Adjacency(0), (U{0, 0, 1, 1, 2, 3}));
    EXPECT_EQ(Adjacency(1), (U{0, 1, 2, 2, 3, 3}));
}

TEST_F(TriangulateTest, EdgesRunningTheSameWayAreNotNeighbours)
{
    const Vec3 n{0, 1, 0};
    // c and d lie on opposite sides of the line a-b. Two triangles that both run a to b therefore
    // wind in opposite senses.
    const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4}, d{4, 0, -4};
    const int v[6] = {StageKeyedVertex(a, n, 0, 0), StageKeyedVertex(b, n, 0, 0), StageKeyedVertex(c, n, 0, 0),
                      StageKeyedVertex(a, n, 0, 0), StageKeyedVertex(b, n, 0, 0), StageKeyedVertex(d, n, 0, 0)};
    StageTriangle(v[0], v[1], v[2], 1, &n);  // edge 0 runs a -> b
    StageTriangle(v[3], v[4], v[5], 1, &n);  // edge 0 runs a -> b as well
    FindBrickTriangleNeighbours();
    EXPECT_EQ(Neighbours(0), (I{-1, -1, -1}));
    EXPECT_EQ(Neighbours(1), (I{-1, -1, -1}));

    // Reversed, the same edge links.
    S().triangleCorners[1][0] = v[4];
    S().triangleCorners[1][1] = v[3];
    // The corners were changed by hand, so the search has to run again and replace the -1 entries
    // of the first run.
    FindBrickTriangleNeighbours();
    EXPECT_EQ(Neighbours(0)[0], 1);
    EXPECT_EQ(Neighbours(1)[0], 0);
    // Slot 1 belongs to edge 0: the first triangle sees d across it, the second sees c.
    EXPECT_EQ(Adjacency(0)[1], (uint32_t)v[5]);
    EXPECT_EQ(Adjacency(1)[1], (uint32_t)v[2]);
}

// Quarter triangles of different props are linked by position although
// their vertices have different numbers; weld keys are compared first, so
// corners 0.001 apart across a key boundary are not.
TEST_F(TriangulateTest, QuarterEdgesLinkAcrossPropsByPosition)
{
    // The first pass has the corners coincide. In the second, v[2] lies at x 3.999, whose whole
    // part is 3, while v[3] stays at 4.
    for (int apart = 0; apart < 2; ++apart) {
        ClearStagingForTests();
        const Vec3 n{0, 1, 0};
        const float gap = apart ? 0.001f : 0.0f;
        const Vec3 l0{4 - gap, 4, 0}, l1{4 - gap, 4, 4};
        int v[6];
        const Vec3 a{0, 4, 0}, b{0, 4, 4}, c{8, 4, 0};
        v[0] = StageKeyedVertex(a, n, 0, 0);
        v[1] = StageKeyedVertex(b, n, 0, 0);
        v[2] = StageKeyedVertex(l1, n, 0, 0);
        v[3] = StageKeyedVertex(Vec3{4, 4, 4}, n, 0, 0);
        v[4] = StageKeyedVertex(c, n, 0, 0);
        v[5] = StageKeyedVertex(Vec3{4, 4, 0}, n, 0, 0);
        (void)l0;
        // The two triangles also carry different materials, 1 and 2, which must not prevent the
        // link.
        StageTriangle(v[0], v[1], v[2], 1, &n);  // edge 1: b -> (4,4,4)
        StageTriangle(v[3], v[1], v[4], 2, &n);  // edge 0: (4,4,4) -> b
        // No polygon is staged here, only finished triangles. The result 1 means success and is
        // not a count.
        ASSERT_EQ(SplitQuarterPolygons(), 1);
        FindQuarterTriangleNeighbours();
        if (apart) {
            EXPECT_EQ(Neighbours(0)[1], -1);
            EXPECT_EQ(Neighbours(1)[0], -1);
        } else {
            EXPECT_EQ(Neighbours(0)[1], 1);
            EXPECT_EQ(Neighbours(1)[0], 0);
            EXPECT_EQ(Adjacency(0)[3], (uint32_t)v[4]);
            EXPECT_EQ(Adjacency(1)[1], (uint32_t)v[0]);
        }
    }
}

TEST_F(TriangulateTest, WeldKeyOfTheQuarterMesher)
{
    const Vec3 local{4.0f, 0.5f, 7.9f};
    const Vec3 up{0, 1, 0};
    // Position parts are cut to whole numbers, so 0.5 gives 0 and 7.9 gives 7, at bits 0, 8 and
    // 16. Normal parts are stored plus one in two bits each from bit 24, so 0, 1, 0 becomes 1, 2,
    // 1 and a -1 becomes 0.
    EXPECT_EQ(QuarterWeldKey(&local, &up), 4 | 0 << 8 | 7 << 16 | 1 << 24 | 2 << 26 | 1 << 28);
    const Vec3 west{-1, 0, 0};
    EXPECT_EQ(QuarterWeldKey(&local, &west), 4 | 7 << 16 | 0 << 24 | 1 << 26 | 1 << 28);
}

TEST_F(TriangulateTest, UnusedVerticesAreFilledFromTheEnd)
{
    const Vec3 n{0, 1, 0};
    // Position and texture coordinate both carry the vertex's first number, which shows later
    // where each one was moved.
    for (int i = 0; i < 5; ++i)
        StageKeyedVertex(Vec3{(float)i, 0, 0}, n, (float)i, 0);
    // Vertex 2 is used by no triangle; vertex 4 is.
    StageTriangle(0, 1, 4, 1, &n);
    StageTriangle(0, 4, 3, 1, &n);
    DropUnusedStagedVertices();
    // Vertex 4 moves into hole 2 and each corner that named 4 now names 2: (0, 1, 4) becomes (0,
    // 1, 2) and (0, 4, 3) becomes (0, 2, 3).
    ASSERT_EQ(S().stagedVertexCount, 4);
    EXPECT_FLOAT_EQ(S().vertexPositions[2].x, 4.0f);
    EXPECT_FLOAT_EQ(S().vertexTexCoords[2][0], 4.0f);
    EXPECT_EQ(I(S().triangleCorners[0], S().triangleCorners[0] + 3), (I{0, 1, 2}));
    EXPECT_EQ(I(S().triangleCorners[1], S().triangleCorners[1] + 3), (I{0, 2, 3}));

    // A hole that the last vertex cannot fill (itself unused) takes the one
    // before it: 0 used, 1 unused, 2 used, 3 unused -> 0, 2.
    ClearStagingForTests();
    for (int i = 0; i < 4; ++i)
        StageKeyedVertex(Vec3{(float)i, 0, 0}, n, 0, 0);
    // The repeated corner makes a triangle without area, which is enough to mark 0 and 2 as used.
    StageTriangle(0, 2, 2, 1, &n);
    DropUnusedStagedVertices();
    ASSERT_EQ(S().stagedVertexCount, 2);
    EXPECT_FLOAT_EQ(S().vertexPositions[1].x, 2.0f);
    EXPECT_EQ(I(S().triangleCorners[0], S().triangleCorners[0] + 3), (I{0, 1, 1}));
}

TEST_F(TriangulateTest, MaterialGroupsInAscendingOrder)
{
    struct Case {
        std::vector<int32_t> materials;
        std::vector<BrickMeshGroup> groups;
        std::vector<int> indexOrder;  // staged triangle number per index-buffer entry
    };
    // Each group is material, triangle count, first triangle. With materials 5, 3, 5, material 3
    // gets one triangle at 0 and material 5 two from 1. Triangles of one material keep their
    // staged order, hence 1, 0, 2.
    const Case cases[] = {
        {{5, 3, 5}, {{3, 1, 0}, {5, 2, 1}}, {1, 0, 2}},
        {{3, 3, 7}, {{3, 2, 0}, {7, 1, 2}}, {0, 1, 2}},
        {{300, 2, -1}, {{2, 1, 0}}, {1, 0, 2}},  // outside 0..255: no group, after the groups
    };
    const Vec3 n{0, 1, 0};
    for (const Case& c : cases) {
        ClearStagingForTests();
        // The first corner equals the triangle's number, so the first index of an output entry
        // tells which triangle landed there.
        for (size_t t = 0; t < c.materials.size(); ++t)
            StageTriangle((int)t, (int)t + 10, (int)t + 20, c.materials[t], &n);
        BrickMeshGroup groups[BRICK_MESH_GROUPS];
        const int32_t g = BuildMaterialGroups(groups);
        ASSERT_EQ(g, (int32_t)c.groups.size());
        for (int32_t i = 0; i < g; ++i) {
            EXPECT_EQ(groups[i].material, c.groups[(size_t)i].material);
            EXPECT_EQ(groups[i].count, c.groups[(size_t)i].count);
            EXPECT_EQ(groups[i].first, c.groups[(size_t)i].first);
        }
        for (size_t k = 0; k < c.indexOrder.size(); ++k)
            EXPECT_EQ(S().indexOutput[k][0], (uint32_t)c.indexOrder[k]);
    }
}

TEST_F(TriangulateTest, TriangleListCapacityIsChecked)
{
    const Vec3 n{0, 1, 0};
    // The count is set directly to leave exactly one free slot, without staging all the triangles
    // before it.
    S().stagedTriangleCount = STAGING_MAX_TRIANGLES - 1;
    EXPECT_EQ(StageTriangle(0, 1, 2, 0, &n), STAGING_MAX_TRIANGLES - 1);
    EXPECT_EQ(S().overflow, 0);
    EXPECT_EQ(StageTriangle(0, 1, 2, 0, &n), -1);
    EXPECT_EQ(S().overflow, 1);
    EXPECT_EQ(S().stagedTriangleCount, STAGING_MAX_TRIANGLES);

    // A split that would not fit appends nothing and says so.
    ClearStagingForTests();
    StageTopQuad(0, 0, 0, 1);
    // One slot is free but a quad needs two. The split must not write just the first half.
    S().stagedTriangleCount = STAGING_MAX_TRIANGLES - 1;
    EXPECT_EQ(SplitBrickPolygons(), 0);
    EXPECT_EQ(S().overflow, 1);
    EXPECT_EQ(S().stagedTriangleCount, STAGING_MAX_TRIANGLES - 1);
}

}  // namespace
