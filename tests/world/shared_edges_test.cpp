// Two triangles share an edge when its corners meet within 0.0001 in every
// coordinate: corners with the same weld key that lie further apart than
// that on any one axis are not joined, and corners closer than that are.
#include <gtest/gtest.h>

#include <string>

#include "mesh_test_util.h"
#include "world/triangulate.h"

namespace {

struct EdgeGap
{
    const char* name;
    int axis;      // the coordinate of the moved corner: 0 x, 1 y, 2 z
    float offset;  // how far that corner is moved
    bool joined;
};

// Corners away from whole units, so a move this small keeps every weld key.
const EdgeGap EDGE_GAPS[] = {
    {"x 0.00005 on", 0, 0.00005f, true},   {"x 0.0003 on", 0, 0.0003f, false},
    {"y 0.00007 back", 1, -0.00007f, true}, {"y 0.00025 back", 1, -0.00025f, false},
    {"z 0.00004 on", 2, 0.00004f, true},   {"z 0.0004 back", 2, -0.0004f, false},
};

// Triangle 0 (a, b, c) and triangle 1 (b, a', d): edge 0 of each runs
// between a and b, one way and the other, with a' = a moved as the case says.
void StageTwoTrianglesAcrossAnEdge(const EdgeGap& g)
{
    ClearStagingForTests();
    const Vec3 n{0.0f, 0.8f, 0.6f};
    const Vec3 a{4.3f, 2.7f, 1.1f}, b{6.9f, 3.2f, 5.6f}, c{8.45f, 1.35f, 2.2f}, d{2.6f, 4.15f, 7.3f};
    Vec3 moved = a;
    (&moved.x)[g.axis] += g.offset;
    ASSERT_EQ(TestCellWeldKey(moved), TestCellWeldKey(a)) << g.name;
    const int va = StageKeyedVertex(a, n, 0, 0), vb = StageKeyedVertex(b, n, 1, 0);
    const int vc = StageKeyedVertex(c, n, 1, 1);
    const int vb2 = StageKeyedVertex(b, n, 1, 0), va2 = StageKeyedVertex(moved, n, 0, 0);
    const int vd = StageKeyedVertex(d, n, 0, 1);
    StageTriangle(va, vb, vc, 3, &n);
    StageTriangle(vb2, va2, vd, 3, &n);
}

TEST(SharedEdges, TheCellLayerJoinsCornersWithinTheTolerance)
{
    for (const EdgeGap& g : EDGE_GAPS) {
        SCOPED_TRACE(g.name);
        StageTwoTrianglesAcrossAnEdge(g);
        FindBrickTriangleNeighbours();
        EXPECT_EQ(brickMeshStaging.triangleNeighbours[0][0], g.joined ? 1 : -1);
        EXPECT_EQ(brickMeshStaging.triangleNeighbours[1][0], g.joined ? 0 : -1);
    }
    ClearStagingForTests();
}

TEST(SharedEdges, AQuarterJoinsCornersOfOneWeldKeyOnlyWithinTheTolerance)
{
    for (const EdgeGap& g : EDGE_GAPS) {
        SCOPED_TRACE(g.name);
        StageTwoTrianglesAcrossAnEdge(g);
        ASSERT_EQ(SplitQuarterPolygons(), 1);
        FindQuarterTriangleNeighbours();
        EXPECT_EQ(brickMeshStaging.triangleNeighbours[0][0], g.joined ? 1 : -1);
        EXPECT_EQ(brickMeshStaging.triangleNeighbours[1][0], g.joined ? 0 : -1);
        if (g.joined) {
            // The far corners across the shared edge.
            EXPECT_EQ(brickMeshStaging.adjacencyOutput[0][1], 5u);
            EXPECT_EQ(brickMeshStaging.adjacencyOutput[1][1], 2u);
        }
    }
    ClearStagingForTests();
}

} // namespace
