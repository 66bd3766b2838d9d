// The convex hull builder: edge dedupe, capacities, the finished record.
#include "sim/convex_hulls.h"

#include "sweeps_fixture.h"

class ConvexHullTest : public SweepsTest
{
};

TEST_F(ConvexHullTest, CubeGivesSixFacesTwelveEdgesAndOneInteriorPoint)
{
    ConvexHull hull;
    MakeBoxHull(&hull, Vec3{1, 1, 1});
    EXPECT_EQ(hull.vertexCount, 8);
    EXPECT_EQ(hull.faceCount, 6);
    EXPECT_EQ(hull.edgeCount, 12);
    ASSERT_EQ(hull.pointCount, 1);
    ExpectVecNear(hull.points[0], 0, 0, 0);
    // Normals are computed from the first three corners and point out.
    ExpectVecNear(hull.faces[0].normal, 0, -1, 0);
    ExpectVecNear(hull.faces[5].normal, 0, 1, 0);
    ExpectVecNear(hull.faces[4].normal, 1, 0, 0);
    for (int i = 0; i < hull.vertexCount; ++i)
        EXPECT_EQ(hull.vertices[i].pointIndex, 0);
    // No pair stored twice, in either orientation.
    for (int i = 0; i < hull.edgeCount; ++i)
        for (int j = i + 1; j < hull.edgeCount; ++j) {
            const HullEdge &a = hull.edges[i], &b = hull.edges[j];
            EXPECT_FALSE((a.a == b.a && a.b == b.b) || (a.a == b.b && a.b == b.a)) << i << " " << j;
        }
    FreeHull(&hull);
}

TEST_F(ConvexHullTest, SharedEdgeIsStoredOnceInTheFirstFacesOrientation)
{
    EmptyHullBuilder();
    const Vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    for (const Vec3& v : p)
        AddHullVertex(&v);
    const int32_t first[4] = {0, 1, 2, 99};  // fourth word of a triangle is kept as given
    const int32_t second[4] = {2, 1, 3, 0};
    AddHullFace(3, first);
    AddHullFace(3, second);
    ASSERT_EQ(hullBuilder.edgeCount, 5);
    EXPECT_EQ(hullBuilder.edges[1].a, 1);
    EXPECT_EQ(hullBuilder.edges[1].b, 2);
    // The triangle's last edge runs from its third corner back to its first.
    EXPECT_EQ(hullBuilder.edges[2].a, 2);
    EXPECT_EQ(hullBuilder.edges[2].b, 0);
    EXPECT_EQ(hullBuilder.faces[0].indices[3], 99);
    EXPECT_EQ(hullBuilder.edges[3].a, 1);
    EXPECT_EQ(hullBuilder.edges[3].b, 3);
}

TEST_F(ConvexHullTest, CapacitiesDropFacesAndEdgesButNotEachOther)
{
    EmptyHullBuilder();
    // 512 vertices: the 513th is refused.
    for (int i = 0; i < MAX_HULL_VERTICES; ++i) {
        const Vec3 v{(float)i, (float)(i * i % 7), (float)(i % 3)};
        ASSERT_EQ(AddHullVertex(&v), i);
    }
    const Vec3 extra{0, 0, 0};
    EXPECT_EQ(AddHullVertex(&extra), -1);
    EXPECT_EQ(hullBuilder.vertexCount, MAX_HULL_VERTICES);

    // Triangles (i, i+1, i+2) give new edges until 512 are stored.
    int faces = 0;
    for (int i = 0; hullBuilder.edgeCount < MAX_HULL_EDGES; ++i, ++faces) {
        const int32_t idx[4] = {i, i + 1, i + 200, 0};
        AddHullFace(3, idx);
    }
    EXPECT_EQ(hullBuilder.edgeCount, MAX_HULL_EDGES);
    // A face added with the edge list full is still stored, its edges not.
    const int32_t late[4] = {300, 301, 302, 0};
    AddHullFace(3, late);
    EXPECT_EQ(hullBuilder.faceCount, faces + 1);
    EXPECT_EQ(hullBuilder.edgeCount, MAX_HULL_EDGES);
    EXPECT_EQ(hullBuilder.faces[faces].indices[0], 300);

    while (hullBuilder.faceCount < MAX_HULL_FACES)
        AddHullFace(3, late);
    const int32_t dropped[4] = {5, 6, 7, 0};
    AddHullFace(3, dropped);
    EXPECT_EQ(hullBuilder.faceCount, MAX_HULL_FACES);
    EXPECT_EQ(hullBuilder.faces[MAX_HULL_FACES - 1].indices[0], 300);
}

TEST_F(ConvexHullTest, HullFinishedRightAfterEmptyingHasOnlyItsInteriorPoint)
{
    EmptyHullBuilder();
    ConvexHull hull;
    ASSERT_EQ(FinishHull(&hull), 1);
    EXPECT_EQ(hull.vertexCount, 0);
    EXPECT_EQ(hull.faceCount, 0);
    EXPECT_EQ(hull.edgeCount, 0);
    EXPECT_NE(hull.vertices, nullptr);  // every list has its own array
    EXPECT_NE(hull.faces, nullptr);
    EXPECT_NE(hull.edges, nullptr);
    EXPECT_EQ(hull.pointCount, 1);
    ExpectVecNear(hull.points[0], 0, 0, 0);
    FreeHull(&hull);
}

TEST_F(ConvexHullTest, CollinearCornersGiveZeroNormal)
{
    EmptyHullBuilder();
    const Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (const Vec3& v : p)
        AddHullVertex(&v);
    const int32_t idx[4] = {0, 1, 2, 0};
    AddHullFace(3, idx);
    ExpectVecNear(hullBuilder.faces[0].normal, 0, 0, 0);
}
