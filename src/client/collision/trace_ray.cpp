// The world ray trace and its track pass.
#include "collision/trace_ray.h"

#include <cmath>

#include "collision/block_map_trace.h"
#include "collision/hull_traces.h"
#include "collision/mesh_traces.h"
#include "collision/trace.h"
#include "foundation/clamp.h"
#include "foundation/vec3_ops.h"
#include "models/track_queries.h"
#include "world/block_map.h"
#include "world/terrain_query.h"
#include "world/track_store.h"

constexpr int TRACK_SURFACE_GROUP = 2;

// The grid row or column of a coordinate, truncated towards zero (so
// -64 < v < 0 still falls into 0), pulled in to just outside the grid for
// values far beyond it so that the loops stay short.
static int TrackGridSquare(float v)
{
    if (!(v > -TRACK_GRID_SQUARE))
        return -1;
    if (!(v < TRACK_GRID_SQUARE * TRACK_GRID_SIZE))
        return TRACK_GRID_SIZE;
    return (int)(v / TRACK_GRID_SQUARE);
}

// LesserOf and GreaterOf for two numbers, neither a NaN: without the NaN
// test they give the same value (of two equal values, the second).
static float LesserOfNumbers(float a, float b)
{
    return a < b ? a : b;
}

static float GreaterOfNumbers(float a, float b)
{
    return a > b ? a : b;
}

// The track pass: the pieces filed under the segment's box, then their
// surface triangles that overlap it. The ends are finite.
static void TraceTrack(const Vec3* p0, const Vec3* p1)
{
    if (!trackPieces)
        return;
    const Vec3 lo{LesserOfNumbers(p0->x, p1->x), LesserOfNumbers(p0->y, p1->y), LesserOfNumbers(p0->z, p1->z)};
    const Vec3 hi{GreaterOfNumbers(p0->x, p1->x), GreaterOfNumbers(p0->y, p1->y), GreaterOfNumbers(p0->z, p1->z)};
    const int col0 = Clamp(TrackGridSquare(lo.x), 0, TRACK_GRID_SIZE), col1 = Clamp(TrackGridSquare(hi.x), -1, TRACK_GRID_SIZE - 1);
    const int row0 = Clamp(TrackGridSquare(lo.z), 0, TRACK_GRID_SIZE), row1 = Clamp(TrackGridSquare(hi.z), -1, TRACK_GRID_SIZE - 1);
    int count = 0;
    // The gathered triangles (about 48 KB) are kept out of the call's frame,
    // which every probe would otherwise lay out and touch; collision queries
    // are not re-entrant, so one list serves every call.
    static TrackTriangleList list;
    list.count = 0;
    // A piece filed in several squares is listed once per square; the
    // repeats cannot win over the first copy, they only take room. The
    // pieces are taken in grid order, up to the candidate limit, and those
    // whose box the segment's box overlaps give their triangles.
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
                    box[5] >= lo.z)
                    GatherTrackTrianglesInBox(&list, &lo, &hi, p, TRACK_SURFACE_GROUP);
            }
        }
    }
    // No triangle under the segment: nothing to hit.
    if (list.count <= 0)
        return;
    SegmentHit hit;
    if (TraceTriangleList(&hit, &list, p0, p1) && hit.fraction < traceHit.fraction) {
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

void TraceWithinReach(const Vec3* a, const Vec3* b)
{
    if (VecLength(VecSub(*b, *a)) <= TRACE_REACH)
        TraceRay(a, b, 0);
}
