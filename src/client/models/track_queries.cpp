// Track triangle queries.
#include "models/track_queries.h"

#include <cmath>

#include "foundation/invariant.h"
#include "world/track_store.h"

static void CheckGroup(int piece, int group)
{
    VL_ASSERT(trackPieces != nullptr);
    VL_ASSERT_INDEX(piece, MAX_TRACK_PIECES);
    VL_ASSERT_INDEX(group, TRACK_PIECE_GROUPS);
}

void GatherTrackTriangles(TrackTriangleList* list, int piece, int group)
{
    CheckGroup(piece, group);
    const TrackPiece& p = trackPieces[piece];
    for (int t = p.groupStart[group]; t < p.groupEnd[group]; t++) {
        if (list->count >= TRACK_TRIANGLE_LIST_MAX)
            continue;
        TrackTriangle& out = list->triangles[list->count++];
        for (int k = 0; k < 3; k++)
            out.corners[k] = p.positions[p.triangles[t][k]];
        out.normal = p.faceNormals[t];
    }
}

static bool BoxesOverlap(const float* box, const Vec3* boxMin, const Vec3* boxMax)
{
    return box[0] <= boxMax->x && box[1] <= boxMax->y && box[2] <= boxMax->z && box[3] >= boxMin->x &&
           box[4] >= boxMin->y && box[5] >= boxMin->z;
}

void GatherTrackTrianglesInBox(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int piece, int group)
{
    CheckGroup(piece, group);
    const TrackPiece& p = trackPieces[piece];
    for (int t = p.groupStart[group]; t < p.groupEnd[group]; t++) {
        if (list->count >= TRACK_TRIANGLE_LIST_MAX || !BoxesOverlap(p.triangleBoxes[t], boxMin, boxMax))
            continue;
        TrackTriangle& out = list->triangles[list->count++];
        for (int k = 0; k < 3; k++)
            out.corners[k] = p.positions[p.triangles[t][k]];
    }
}

namespace {

// The segment's line seen from above: its normal (-dz, dx) and the side
// margin scaled by the normal's length, in double, so that the side values
// below are exact to far less than the margin.
struct SideLine
{
    double x0, z0, mx, mz, margin;
};

// Box min..max (x at [0] and [3], z at [2] and [5]) lies wholly on one side
// of the line, further than its margin.
bool BoxBeside(const SideLine& line, const float* box)
{
    const double cx = 0.5 * ((double)box[0] + (double)box[3]), hx = 0.5 * ((double)box[3] - (double)box[0]);
    const double cz = 0.5 * ((double)box[2] + (double)box[5]), hz = 0.5 * ((double)box[5] - (double)box[2]);
    const double side = line.mx * (cx - line.x0) + line.mz * (cz - line.z0);
    const double reach = std::fabs(line.mx) * hx + std::fabs(line.mz) * hz + line.margin;
    // Not-a-number values compare false: no such box counts as beside.
    return side > reach || side < -reach;
}

}  // namespace

void GatherTrackTrianglesAlongSegment(TrackTriangleList* list, int32_t* boxed, const Vec3* p0, const Vec3* p1,
                                      const Vec3* boxMin, const Vec3* boxMax, int piece, int group)
{
    CheckGroup(piece, group);
    const TrackPiece& p = trackPieces[piece];
    // A crossing the segment-triangle test accepts lies on the segment and
    // inside the triangle, each to a few units in the last place of the
    // coordinates; a triangle lies within its box (FinishTrackPiece).
    const double mx = -((double)p1->z - (double)p0->z), mz = (double)p1->x - (double)p0->x;
    const double reach = std::fmax(std::fmax(std::fabs((double)p0->x), std::fabs((double)p0->z)),
                                   std::fmax(std::fabs((double)p1->x), std::fabs((double)p1->z)));
    const SideLine line{(double)p0->x, (double)p0->z, mx, mz,
                        (TRACK_SEGMENT_SIDE_MARGIN + TRACK_SEGMENT_SIDE_GROWTH * reach) * std::sqrt(mx * mx + mz * mz)};
    // A piece wholly beside the line still spends the list's room.
    const bool pieceBeside = BoxBeside(line, p.box);
    if (pieceBeside && !boxed)
        return;
    for (int t = p.groupStart[group]; t < p.groupEnd[group]; t++) {
        if (boxed && *boxed >= TRACK_TRIANGLE_LIST_MAX)
            continue;
        if (!BoxesOverlap(p.triangleBoxes[t], boxMin, boxMax))
            continue;
        if (boxed)
            *boxed += 1;
        if (pieceBeside || BoxBeside(line, p.triangleBoxes[t]) || list->count >= TRACK_TRIANGLE_LIST_MAX)
            continue;
        TrackTriangle& out = list->triangles[list->count++];
        for (int k = 0; k < 3; k++)
            out.corners[k] = p.positions[p.triangles[t][k]];
    }
}

// Truncated toward zero, so -64 < c < 0 falls into square 0.
static int GridSquare(float coordinate)
{
    return (int)(coordinate / TRACK_GRID_SQUARE);
}

void CollectTrackTriangles(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask)
{
    if (trackPieces == nullptr)
        return;
    const int x0 = GridSquare(boxMin->x), x1 = GridSquare(boxMax->x);
    const int z0 = GridSquare(boxMin->z), z1 = GridSquare(boxMax->z);
    int32_t candidates[TRACK_QUERY_MAX_CANDIDATES];
    int count = 0;
    for (int z = z0; z <= z1; z++) {
        if (z < 0 || z >= TRACK_GRID_SIZE)
            continue;
        for (int x = x0; x <= x1; x++) {
            if (x < 0 || x >= TRACK_GRID_SIZE)
                continue;
            const TrackGridCell& cell = trackGrid[z][x];
            for (int i = 0; i < cell.count && count < TRACK_QUERY_MAX_CANDIDATES; i++)
                candidates[count++] = cell.pieces[i];
        }
    }
    for (int c = 0; c < count; c++) {
        const int piece = candidates[c];
        if (!BoxesOverlap(trackPieces[piece].box, boxMin, boxMax))
            continue;
        for (int group = 0; group < 3; group++)
            if (groupMask & (1 << group))
                GatherTrackTrianglesInBox(list, boxMin, boxMax, piece, group);
    }
}
