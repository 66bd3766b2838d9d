// Collision triangle queries over the track pieces (world/track_store.h):
// copy a piece's triangle group into a list (records/track_triangles.h),
// with or without a box test, or collect the triangles of the selected
// groups of every piece filed in the grid squares a box covers.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/track_triangles.h"

// Appends every triangle of the piece's group with its face normal.
void GatherTrackTriangles(TrackTriangleList* list, int piece, int group);

// Appends the group's triangles whose boxes overlap [boxMin, boxMax]
// (touching counts); corners only.
void GatherTrackTrianglesInBox(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int piece, int group);

// The grid query: for every piece filed in a square the box covers (once per
// square, at most 64 candidates) whose box overlaps the query box, gathers
// groups 0, 1 and 2 for mask bits 1, 2 and 4, in that order.
void CollectTrackTriangles(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask);
