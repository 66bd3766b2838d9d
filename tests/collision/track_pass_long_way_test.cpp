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
};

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

}  // namespace
