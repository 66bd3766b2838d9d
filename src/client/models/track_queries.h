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

// GatherTrackTrianglesInBox for the segment p0->p1 whose box is [boxMin,
// boxMax], less the triangles whose boxes lie, seen from above, wholly on
// one side of the segment's line by more than the rounding of a
// segment-triangle test could carry a crossing (TRACK_SEGMENT_SIDE_MARGIN):
// those could not be hit, and the rest keep their order. *boxed counts the
// triangles the box test passes, as GatherTrackTrianglesInBox's list would;
// once it reaches TRACK_TRIANGLE_LIST_MAX no further triangle is taken, as
// there. boxed may be null where the caller knows that the pieces it
// gathers from hold fewer than TRACK_TRIANGLE_LIST_MAX triangles of the
// group in all.
void GatherTrackTrianglesAlongSegment(TrackTriangleList* list, int32_t* boxed, const Vec3* p0, const Vec3* p1,
                                      const Vec3* boxMin, const Vec3* boxMax, int piece, int group);
// The side margin in world units at the origin; it grows by
// TRACK_SEGMENT_SIDE_GROWTH for each unit of the ends' largest coordinate.
constexpr double TRACK_SEGMENT_SIDE_MARGIN = 0.05;
constexpr double TRACK_SEGMENT_SIDE_GROWTH = 1e-5;

// The grid query: for every piece filed in a square the box covers (once per
// square, at most 64 candidates) whose box overlaps the query box, gathers
// groups 0, 1 and 2 for mask bits 1, 2 and 4, in that order.
void CollectTrackTriangles(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask);
