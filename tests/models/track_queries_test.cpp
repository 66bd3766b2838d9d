// Track triangle queries: grid squares, duplicates per square, touching
// boxes, the list cap and the group order of the mask.
#include <gtest/gtest.h>

#include "models/track_queries.h"
#include "world/track_store.h"

namespace {

class TrackQueriesTest : public ::testing::Test
{
protected:
    TrackTriangleList list;

    void SetUp() override
    {
        ResetTrackPieces();
        ASSERT_TRUE(EnsureTrackPieces());
        list.count = 0;
    }
    void TearDown() override { ResetTrackPieces(); }

    // A flat strip from x0 to x1 at y 0, z 0..10: one pair of triangles per
    // group g (0..2), group g's triangles raised to y = g.
    static int AddStrip(float x0, float x1)
    {
        const int n = trackPieceCount;
        TrackPiece& p = trackPieces[n];
        p.kind = TRACK_PIECE_CURVE;
        p.vertexCount = 0;
        p.triangleCount = 0;
        for (int g = 0; g < 3; g++) {
            const int v = p.vertexCount;
            const float y = (float)g;
            p.positions[v] = {x0, y, 0};
            p.positions[v + 1] = {x1, y, 0};
            p.positions[v + 2] = {x1, y, 10};
            p.positions[v + 3] = {x0, y, 10};
            p.vertexCount += 4;
            p.groupStart[g] = p.triangleCount;
            const int tris[2][3] = {{v, v + 1, v + 2}, {v, v + 2, v + 3}};
            for (const auto& t : tris) {
                for (int k = 0; k < 3; k++)
                    p.triangles[p.triangleCount][k] = t[k];
                p.triangleCount++;
            }
            p.groupEnd[g] = p.triangleCount;
        }
        p.groupStart[3] = p.groupEnd[3] = p.triangleCount;
        FinishTrackPiece(n);
        trackPieceCount++;
        return n;
    }
};

TEST_F(TrackQueriesTest, PieceFiledInSeveralSquaresIsGatheredOncePerSquare)
{
    AddStrip(10, 150);  // squares 0, 1 and 2
    const Vec3 lo = {10, -1, 0}, hi = {130, 5, 5};
    CollectTrackTriangles(&list, &lo, &hi, 4);
    EXPECT_EQ(list.count, 3 * 2);
    EXPECT_EQ(list.triangles[0].corners[0].y, 2.0f);  // group 2 is raised to y = 2
}

TEST_F(TrackQueriesTest, MaskSelectsGroupsInOrderAndTouchingBoxesCount)
{
    AddStrip(60, 70);
    EXPECT_EQ(trackGrid[0][0].count, 1);
    EXPECT_EQ(trackGrid[0][1].count, 1);
    // The query box only touches the top face of group 0 (y = 0) from above.
    const Vec3 lo = {63, 0, 2}, hi = {66, 2, 3};
    CollectTrackTriangles(&list, &lo, &hi, 5);
    // Two squares, groups 0 then 2 in each: 2 x (2 + 2).
    ASSERT_EQ(list.count, 8);
    const float ys[8] = {0, 0, 2, 2, 0, 0, 2, 2};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(list.triangles[i].corners[0].y, ys[i]) << i;
    list.count = 0;
    const Vec3 above = {65, 2.001f, 2}, higher = {66, 3, 3};
    CollectTrackTriangles(&list, &above, &higher, 7);
    EXPECT_EQ(list.count, 0);
}

TEST_F(TrackQueriesTest, NegativeCoordinatesFallIntoSquareZeroAndOutsideIsSkipped)
{
    AddStrip(-50, -10);
    EXPECT_EQ(trackGrid[0][0].count, 1);
    const Vec3 lo = {-40, -1, 1}, hi = {-20, 3, 2};
    CollectTrackTriangles(&list, &lo, &hi, 4);
    EXPECT_EQ(list.count, 2);
    list.count = 0;
    const Vec3 far = {-200, -1, 1}, farHi = {-100, 3, 2};
    CollectTrackTriangles(&list, &far, &farHi, 7);
    EXPECT_EQ(list.count, 0);
}

TEST_F(TrackQueriesTest, GatherWritesNormalsAndStopsAtTheListCap)
{
    const int n = AddStrip(0, 10);
    GatherTrackTriangles(&list, n, 1);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.triangles[0].corners[1].x, 10.0f);
    // (P2 - P0) x (P1 - P0) of a counter-clockwise strip seen from above.
    EXPECT_EQ(list.triangles[0].normal.y, 1.0f);
    list.count = 1023;
    GatherTrackTriangles(&list, n, 0);
    EXPECT_EQ(list.count, 1024);
    const Vec3 lo = {0, -5, 0}, hi = {10, 5, 10};
    GatherTrackTrianglesInBox(&list, &lo, &hi, n, 2);
    EXPECT_EQ(list.count, 1024);
}

}  // namespace
