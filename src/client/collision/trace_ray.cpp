// The world ray trace and its track pass.
#include "collision/trace_ray.h"

#include <cmath>

#include <emmintrin.h>

#include "collision/block_map_trace.h"
#include "collision/hull_traces.h"
#include "collision/mesh_traces.h"
#include "collision/trace.h"
#include "foundation/vec3_ops.h"
#include "models/track_queries.h"
#include "world/block_map.h"
#include "world/terrain_query.h"
#include "world/track_store.h"

constexpr int TRACK_SURFACE_GROUP = 2;

// The track pass: the pieces filed under the segment's box, then their
// surface triangles that overlap it. The ends are finite.
//
// The box is worked in lanes: a lane's minimum or maximum is a < b ? a : b
// or a > b ? a : b, as LesserOf and GreaterOf give it for two numbers. The
// grid squares it covers are its corners' rows and columns, truncated
// towards zero (so -64 < v < 0 still falls into 0) and pulled in to the
// grid (the first square from 0 to the grid's size, the last from -1 to
// its last square; a first square past the last leaves nothing to visit).
// With q = v / 64, exact as a product with 1/64, every q within (-1, 64)
// truncates to its square, and clamping q to [-0.5, 64] for a first square
// and to [-1, 63] for a last one before truncating gives the same numbers
// as clamping the square for every q beyond.
static_assert(TRACK_GRID_SQUARE == 64.0f && TRACK_GRID_SIZE == 64, "the lanes below assume the grid's numbers");
static int TrackHit(SegmentHit* hit, const Vec3* p0, const Vec3* p1)
{
    if (!trackPieces)
        return 0;
    const __m128 a = _mm_setr_ps(p0->x, p0->y, p0->z, 0.0f), b = _mm_setr_ps(p1->x, p1->y, p1->z, 0.0f);
    const __m128 low = _mm_min_ps(a, b), high = _mm_max_ps(a, b);
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    const Vec3 lo{lows[0], lows[1], lows[2]};
    const Vec3 hi{highs[0], highs[1], highs[2]};
    // (first column, first row, last column, last row)
    const __m128 q = _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), _mm_set1_ps(1.0f / 64.0f));
    const __m128 pulled = _mm_min_ps(_mm_max_ps(q, _mm_setr_ps(-0.5f, -0.5f, -1.0f, -1.0f)),
                                     _mm_setr_ps(64.0f, 64.0f, 63.0f, 63.0f));
    alignas(16) int32_t squares[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(squares), _mm_cvttps_epi32(pulled));
    const int col0 = squares[0], row0 = squares[1], col1 = squares[2], row1 = squares[3];
    // A piece filed in several squares is listed once per square; the
    // repeats cannot win over the first copy, they only take room. The
    // pieces are taken in grid order, up to the candidate limit, and those
    // whose box the segment's box overlaps give their triangles.
    int count = 0;
    int32_t pieces[TRACE_RAY_MAX_TRACK_CANDIDATES];
    int pieceCount = 0;
    int32_t triangles = 0;
    for (int row = row0; row <= row1; row++) {
        for (int col = col0; col <= col1; col++) {
            const TrackGridCell& cell = trackGrid[row][col];
            const int n = cell.count < TRACK_GRID_CELL_PIECES ? cell.count : TRACK_GRID_CELL_PIECES;
            for (int i = 0; i < n && count < TRACE_RAY_MAX_TRACK_CANDIDATES; i++) {
                count++;
                const int32_t p = cell.pieces[i];
                if (p < 0 || p >= MAX_TRACK_PIECES)
                    continue;
                const float* box = trackPieces[p].box;
                if (box[0] <= hi.x && box[1] <= hi.y && box[2] <= hi.z && box[3] >= lo.x && box[4] >= lo.y &&
                    box[5] >= lo.z) {
                    pieces[pieceCount++] = p;
                    const int32_t size = trackPieces[p].groupEnd[TRACK_SURFACE_GROUP] -
                                         trackPieces[p].groupStart[TRACK_SURFACE_GROUP];
                    triangles += size > 0 ? size : 0;
                }
            }
        }
    }
    // The gathered triangles (about 48 KB) are kept out of the call's frame,
    // which every probe would otherwise lay out and touch; collision queries
    // are not re-entrant, so one list serves every call.
    static TrackTriangleList list;
    list.count = 0;
    // Only the triangles the segment's line passes near are tested (a long
    // slanting segment's box holds many that lie well beside it). The
    // list's room counts every triangle in the box, which needs counting
    // only when the pieces hold that many.
    int32_t boxed = 0;
    int32_t* room = triangles < TRACK_TRIANGLE_LIST_MAX ? nullptr : &boxed;
    for (int k = 0; k < pieceCount; k++)
        GatherTrackTrianglesAlongSegment(&list, room, p0, p1, &lo, &hi, pieces[k], TRACK_SURFACE_GROUP);
    // No triangle under the segment: nothing to hit.
    if (list.count <= 0)
        return 0;
    return TraceTriangleList(hit, &list, p0, p1);
}

static void TraceTrack(const Vec3* p0, const Vec3* p1)
{
    SegmentHit hit;
    if (TrackHit(&hit, p0, p1) && hit.fraction < traceHit.fraction) {
        traceHit.point = hit.point;
        traceHit.normal = hit.normal;
        traceHit.fraction = hit.fraction;
        traceHit.velocity = Vec3{0, 0, 0};
        traceHit.blockMap = -1;
    }
}

int TraceRay(const Vec3* p0, const Vec3* p1, int withMovingHulls)
{
    traceHit.fraction = TRACE_NO_HIT;
    traceHit.fixtureShape = -1;
    traceHit.itemSetEntry = -1;
    traceHit.blockMap = -1;
    // A runaway body or a bad snapshot can hand over non-finite ends; they
    // touch nothing.
    if (!std::isfinite(p0->x) || !std::isfinite(p0->y) || !std::isfinite(p0->z) || !std::isfinite(p1->x) ||
        !std::isfinite(p1->y) || !std::isfinite(p1->z))
        return 0;

    TraceHit terrain;
    if (RaycastTerrain(&terrain, p0, p1) && terrain.fraction < traceHit.fraction) {
        traceHit.point = terrain.point;
        traceHit.normal = terrain.normal;
        traceHit.fraction = terrain.fraction;
        traceHit.velocity = Vec3{0, 0, 0};
        traceHit.blockMap = -1;
    }

    for (int map = 0; map < MAX_BLOCK_MAPS; map++) {
        if (!blockMaps[map].inUse)
            continue;
        Vec3 point, normal;
        float fraction;
        BlockMapHit detail;
        if (!TraceBlockMapFiniteEnds(&point, &normal, &fraction, &detail, map, p0, p1) ||
            !(fraction < traceHit.fraction))
            continue;
        traceHit.point = point;
        traceHit.normal = normal;
        traceHit.fraction = fraction;
        traceHit.velocity = Vec3{0, 0, 0};
        traceHit.blockMap = map;
        traceHit.cell[0] = detail.cell[0];
        traceHit.cell[1] = detail.cell[1];
        traceHit.cell[2] = detail.cell[2];
        traceHit.cellValue = detail.cellValue;
        if (detail.blockPart >= 0)
            traceHit.blockPart = detail.blockPart;
        traceHit.fixtureShape = detail.fixtureShape;
        traceHit.itemSet = detail.itemSet;
        traceHit.itemSetRotation = detail.itemSetRotation;
        traceHit.itemSetEntry = detail.itemSetEntry;
    }

    if (withMovingHulls) {
        // Every ray of the game asks for them, and most games put none in
        // use: the walk stops at the highest record ever used.
        const int mark = movingHullHighMark < MAX_MOVING_HULLS ? movingHullHighMark : MAX_MOVING_HULLS;
        for (int i = 0; i < mark; i++) {
            if (!movingHulls[i].inUse)
                continue;
            Vec3 point, normal;
            float fraction;
            if (TraceMovingHull(&point, &normal, &fraction, i, p0, p1) && fraction < traceHit.fraction) {
                traceHit.point = point;
                traceHit.normal = normal;
                traceHit.fraction = fraction;
                traceHit.velocity = movingHulls[i].velocity;
                traceHit.blockMap = -1;
            }
        }
    }

    TraceTrack(p0, p1);
    return traceHit.fraction < TRACE_NO_HIT ? 1 : 0;
}

int SegmentBlocked(const Vec3* p0, const Vec3* p1)
{
    if (!std::isfinite(p0->x) || !std::isfinite(p0->y) || !std::isfinite(p0->z) || !std::isfinite(p1->x) ||
        !std::isfinite(p1->y) || !std::isfinite(p1->z))
        return 0;
    // TraceRay's answer is whether any pass found a hit nearer than the
    // segment's end: each pass keeps the nearest so far, which stays below
    // the end once any pass went below it. So the first pass to find one
    // settles it, and the others are skipped. The block maps go first: a
    // line between two heads in the city is mostly cut by a building.
    for (int map = 0; map < MAX_BLOCK_MAPS; map++) {
        if (!blockMaps[map].inUse)
            continue;
        Vec3 point, normal;
        float fraction;
        BlockMapHit detail;
        if (TraceBlockMapFiniteEnds(&point, &normal, &fraction, &detail, map, p0, p1) && fraction < TRACE_NO_HIT)
            return 1;
    }
    TraceHit terrain;
    if (RaycastTerrain(&terrain, p0, p1) && terrain.fraction < TRACE_NO_HIT)
        return 1;
    SegmentHit track;
    return TrackHit(&track, p0, p1) && track.fraction < TRACE_NO_HIT ? 1 : 0;
}

void TraceWithinReach(const Vec3* a, const Vec3* b)
{
    if (VecLength(VecSub(*b, *a)) <= TRACE_REACH)
        TraceRay(a, b, 0);
}
