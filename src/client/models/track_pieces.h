// The track pieces of the test course and the triangle queries over them.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int TRACK_TRIANGLE_LIST_MAX = 1024;

struct TrackTriangle
{
    Vec3 corners[3];
    int32_t group;
};

struct TrackTriangleList
{
    int32_t count;
    TrackTriangle triangles[TRACK_TRIANGLE_LIST_MAX];
};

// Gathers the track triangles of the selected groups (mask bits 1, 2, 4)
// whose pieces overlap the box.
void CollectTrackTriangles(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask);
