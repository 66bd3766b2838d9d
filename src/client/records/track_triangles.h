// Lists of track triangles that the track queries fill.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int TRACK_TRIANGLE_LIST_MAX = 1024;
constexpr int TRACK_QUERY_MAX_CANDIDATES = 64;

struct TrackTriangle
{
    Vec3 corners[3];
    Vec3 normal;  // written by GatherTrackTriangles only
};

// A caller's list; the gathers append while count is below 1024 and never
// clear it.
struct TrackTriangleList
{
    int32_t count;
    TrackTriangle triangles[TRACK_TRIANGLE_LIST_MAX];
};
