// The shared pieces of the collision queries: the one result record every
// query writes, the polygon list that the sphere queries gather and then
// test, and the one-sided segment-triangle test.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Result of a trace. fraction 1.0 means no hit.
struct TraceHit
{
    Vec3 point;      // where the segment met the surface
    Vec3 normal;     // surface normal there
    float fraction;  // 0..1 along the segment; 1.0 none
    Vec3 velocity;   // velocity of what was hit (0 for the world)
    int32_t blockMap;  // block map that was hit, -1 none
};

constexpr int COLLISION_LIST_MAX_VERTICES = 2048;
constexpr int COLLISION_LIST_MAX_POLYGONS = 1024;
constexpr int COLLISION_POLYGON_MAX_CORNERS = 4;

struct CollisionVertex
{
    float spare;  // kept for the record's layout; never read
    float x, y, z;
};

struct CollisionPolygon
{
    int32_t cornerCount;
    int32_t corners[COLLISION_POLYGON_MAX_CORNERS];  // vertex indices
    float normalX, normalY, normalZ;
};

// The polygons of one sphere query, on the caller's stack; the caller clears
// the counts first.
struct CollisionPolygonList
{
    int32_t vertexCount;
    CollisionVertex vertices[COLLISION_LIST_MAX_VERTICES];
    int32_t polygonCount;
    CollisionPolygon polygons[COLLISION_LIST_MAX_POLYGONS];
    int32_t extraCount;  // cleared by the callers with the other counts
};

// 1 when the segment start..end crosses the plane through a with the given
// normal from its front side (start on or in front of it, end on or behind
// it, not parallel) and the crossing q lies inside the triangle a, b, c by
// the three edge tests ((q - a) x (b - a)) . normal >= 0 and its two
// rotations; then *point = q and *fraction = its parameter along the
// segment. 0 otherwise, with the outputs untouched.
int SegmentHitsTriangle(Vec3* point, const Vec3* normal, float* fraction, const Vec3* start, const Vec3* end,
                        const Vec3* a, const Vec3* b, const Vec3* c);
