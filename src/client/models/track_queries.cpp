// Track triangle queries.
#include "models/track_queries.h"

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
