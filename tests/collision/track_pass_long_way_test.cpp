// The world trace's track pass against the long way: the grid squares under
// a segment's box found with the plain comparisons and clamps, the pieces
// filed there gathered and traced, bit for bit, for segments whose ends lie
// on and about every border the squares are cut at.
#include "collision_fixture.h"

#include <cmath>
#include <cstring>

#include "collision/mesh_traces.h"
#include "collision/trace_ray.h"
#include "foundation/clamp.h"
#include "models/track_queries.h"
#include "sim/float_order.h"
#include "world/track_store.h"
#include "world/world_memory.h"

namespace {

int LongWayTrackSquare(float v)
{
    if (!(v > -TRACK_GRID_SQUARE))
        return -1;
    if (!(v < TRACK_GRID_SQUARE * TRACK_GRID_SIZE))
        return TRACK_GRID_SIZE;
    return (int)(v / TRACK_GRID_SQUARE);
}

// The track pass written out: 1 with the hit when the pieces filed under
// the segment's box (up to the candidate limit) have a triangle it hits.
int LongWayTrackPass(SegmentHit* hit, const Vec3& p0, const Vec3& p1)
{
    const Vec3 lo{LesserOf(p0.x, p1.x), LesserOf(p0.y, p1.y), LesserOf(p0.z, p1.z)};
    const Vec3 hi{GreaterOf(p0.x, p1.x), GreaterOf(p0.y, p1.y), GreaterOf(p0.z, p1.z)};
    const int col0 = Clamp(LongWayTrackSquare(lo.x), 0, TRACK_GRID_SIZE);
    const int col1 = Clamp(LongWayTrackSquare(hi.x), -1, TRACK_GRID_SIZE - 1);
    const int row0 = Clamp(LongWayTrackSquare(lo.z), 0, TRACK_GRID_SIZE);
    const int row1 = Clamp(LongWayTrackSquare(hi.z), -1, TRACK_GRID_SIZE - 1);
    static TrackTriangleList list;
    list.count = 0;
    int count = 0;
    for (int row = row0; row <= row1; row++) {
        for (int col = col0; col <= col1; col++) {
            const TrackGridCell& cell = trackGrid[row][col];
            for (int i = 0; i < cell.count && i < TRACK_GRID_CELL_PIECES && count < TRACE_RAY_MAX_TRACK_CANDIDATES;
                 i++) {
                count++;
                const int32_t p = cell.pieces[i];
                const float* box = trackPieces[p].box;
                if (box[0] <= hi.x && box[1] <= hi.y && box[2] <= hi.z && box[3] >= lo.x && box[4] >= lo.y &&
                    box[5] >= lo.z)
                    GatherTrackTrianglesInBox(&list, &lo, &hi, p, 2);
            }
        }
    }
    return list.count > 0 && TraceTriangleList(hit, &list, &p0, &p1);
}

class TrackPassLongWayTest : public CollisionTest {
protected:
    void TearDown() override
    {
        ResetTrackPieces();
        ResetWorldMemory();
        CollisionTest::TearDown();
    }

    // A slanting square of track, piece n, over x0..x0+size, z0..z0+size
    // (group 2), not filed in the grid: each case files it where it wants.
    static void SlantingSquare(int n, float x0, float z0, float size)
    {
        MakeQuadTrackPiece(n, {Vec3{x0, 0.5f, z0}, Vec3{x0 + size, -0.25f, z0}, Vec3{x0 + size, 0.0f, z0 + size},
                               Vec3{x0, 0.75f, z0 + size}});
    }

    // Piece n: columns x rows quads of side `size` from (x0, z0), each cut
    // into two triangles (group 2), its corners at height(x, z); filed in
    // the grid.
    static void GridPiece(int n, float x0, float z0, int columns, int rows, float size, float (*height)(float, float))
    {
        ASSERT_EQ(EnsureTrackPieces(), 1);
        ASSERT_LE(2 * columns * rows, TRACK_PIECE_MAX_TRIANGLES);
        ASSERT_LE((columns + 1) * (rows + 1), TRACK_PIECE_MAX_VERTICES);
        TrackPiece& p = trackPieces[n];
        p.vertexCount = 0;
        for (int j = 0; j <= rows; j++)
            for (int i = 0; i <= columns; i++) {
                const float x = x0 + size * (float)i, z = z0 + size * (float)j;
                p.positions[p.vertexCount++] = Vec3{x, height(x, z), z};
            }
        p.triangleCount = 0;
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < columns; i++) {
                const int32_t v00 = j * (columns + 1) + i, v10 = v00 + 1, v01 = v00 + columns + 1, v11 = v01 + 1;
                const int32_t quad[2][3] = {{v00, v10, v11}, {v00, v11, v01}};
                for (const auto& tri : quad) {
                    for (int k = 0; k < 3; k++)
                        p.triangles[p.triangleCount][k] = tri[k];
                    p.triangleCount++;
                }
            }
        for (int g = 0; g < TRACK_PIECE_GROUPS; g++)
            p.groupStart[g] = p.groupEnd[g] = 0;
        p.groupEnd[2] = p.triangleCount;
        FinishTrackPiece(n);
        if (trackPieceCount <= n)
            trackPieceCount = n + 1;
    }

    // TraceRay against the long way, bit for bit; 1 when it hit.
    static int CompareWithTheLongWay(const Vec3& a, const Vec3& b)
    {
        SegmentHit want;
        const int wanted = LongWayTrackPass(&want, a, b);
        const int got = TraceRay(&a, &b, 0);
        EXPECT_EQ(got, wanted) << a.x << "," << a.y << "," << a.z << " -> " << b.x << "," << b.y << "," << b.z;
        if (!got || !wanted)
            return 0;
        EXPECT_EQ(std::memcmp(&traceHit.fraction, &want.fraction, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&traceHit.point, &want.point, sizeof(Vec3)), 0);
        EXPECT_EQ(std::memcmp(&traceHit.normal, &want.normal, sizeof(Vec3)), 0);
        return 1;
    }
};

float Bumps(float x, float z)
{
    return 0.5f * std::sin(0.9f * x) * std::cos(0.6f * z);
}

float Level(float, float)
{
    return 0.0f;
}

TEST_F(TrackPassLongWayTest, SquaresUnderTheSegmentAreTheLongWaysOnEveryBorder)
{
    // One wide piece, filed by hand in one grid square at a time: the pass
    // finds it exactly when that square is among those under the segment.
    SlantingSquare(0, -6000.0f, -6000.0f, 12000.0f);
    std::memset(trackGrid, 0, sizeof trackGrid);
    const float borders[] = {-1e30f, -4096.0f, -64.0001f, -64.0f, -63.99f, -0.5f, -0.0f, 0.0f, 0.25f, 63.99f,
                             64.0f, 127.5f, 4031.9f, 4032.0f, 4095.99f, 4096.0f, 4096.01f, 5000.0f, 1e30f};
    const int squares[] = {0, 1, 2, 62, 63};
    int hits = 0, compared = 0;
    for (int row : squares) {
        for (int col : squares) {
            std::memset(trackGrid, 0, sizeof trackGrid);
            trackGrid[row][col].count = 1;
            trackGrid[row][col].pieces[0] = 0;
            for (float a : borders) {
                for (float b : borders) {
                    // Across x from a to b at a z of b, and across z, and
                    // straight down at (a, b); each crosses the piece's
                    // height somewhere along it.
                    const std::pair<Vec3, Vec3> segments[] = {
                        {Vec3{a, 3, b}, Vec3{b, -3, b}},
                        {Vec3{b, 2, a}, Vec3{a * 0.5f, -2, b}},
                        {Vec3{a, 4, b}, Vec3{a, -4, b}},
                    };
                    for (const auto& seg : segments) {
                        SegmentHit want;
                        const int wanted = LongWayTrackPass(&want, seg.first, seg.second);
                        const int got = TraceRay(&seg.first, &seg.second, 0);
                        compared++;
                        ASSERT_EQ(got, wanted) << "square " << row << "," << col << " " << seg.first.x << ","
                                               << seg.first.z << " -> " << seg.second.x << "," << seg.second.z;
                        if (!got)
                            continue;
                        hits++;
                        EXPECT_EQ(std::memcmp(&traceHit.fraction, &want.fraction, sizeof(float)), 0);
                        EXPECT_EQ(std::memcmp(&traceHit.point, &want.point, sizeof(Vec3)), 0);
                        EXPECT_EQ(std::memcmp(&traceHit.normal, &want.normal, sizeof(Vec3)), 0);
                        EXPECT_EQ(traceHit.blockMap, -1);
                    }
                }
            }
        }
    }
    EXPECT_GT(hits, compared / 20);
    EXPECT_LT(hits, compared - compared / 20);
}

// Only the triangles the segment's line passes near are traced: segments
// along the triangles' edges, through their corners and beside them by
// less than a hundredth, each finds what the long way's every triangle in
// the box finds.
TEST_F(TrackPassLongWayTest, SegmentsAlongAndBesideTriangleEdgesFindWhatTheLongWayFinds)
{
    GridPiece(0, 100.0f, 200.0f, 16, 16, 2.0f, Bumps);
    uint32_t seed = 3;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    // Lines over the grid's corners (along x, along z, diagonally), shifted
    // by nothing or by a little to either side, crossing the surface.
    const float shifts[] = {0.0f, 1e-6f, -1e-6f, 0.003f, -0.003f, 0.01f, -0.01f, 0.3f};
    int hits = 0, compared = 0;
    for (int n = 0; n < 600; n++) {
        const float shift = shifts[n % 8];
        const float along = 100.0f + 2.0f * (float)(int)(16.0f * next());
        const float from = 100.0f + 32.0f * next(), to = 100.0f + 32.0f * next();
        const float y0 = 1.0f + next(), y1 = -1.0f - next();
        const Vec3 segments[3][2] = {
            {Vec3{from, y0, along + 100.0f + shift}, Vec3{to, y1, along + 100.0f + shift}},
            {Vec3{along + shift, y0, from + 100.0f}, Vec3{along + shift, y1, to + 100.0f}},
            {Vec3{from + shift, y0, from + 100.0f}, Vec3{to + shift, y1, to + 100.0f}},
        };
        for (const auto& seg : segments) {
            hits += CompareWithTheLongWay(seg[0], seg[1]);
            compared++;
        }
    }
    EXPECT_GT(hits, compared / 4);
}

// The list's room is spent on every triangle in the segment's box, traced
// or not: a crossing past the first TRACK_TRIANGLE_LIST_MAX of them is not
// found, as the long way does not find it.
TEST_F(TrackPassLongWayTest, TrianglesBesideTheSegmentStillTakeTheListsRoom)
{
    // The segment crosses piece 1 at (30, 0, 30); piece 0, filed before it
    // in the same square, lies in the segment's box but well beside it.
    const Vec3 a{0.0f, 1.0f, 0.0f}, b{60.0f, -1.0f, 60.0f};
    GridPiece(1, 28.0f, 28.0f, 2, 2, 2.0f, Level);
    EXPECT_EQ(CompareWithTheLongWay(a, b), 1);
    ResetTrackPieces();
    GridPiece(0, 40.0f, 0.0f, 16, 32, 0.5f, Level);
    GridPiece(1, 28.0f, 28.0f, 2, 2, 2.0f, Level);
    ASSERT_EQ(2 * 16 * 32, TRACK_TRIANGLE_LIST_MAX);
    EXPECT_EQ(CompareWithTheLongWay(a, b), 0);
    EXPECT_EQ(TraceRay(&a, &b, 0), 0);
}

}  // namespace
