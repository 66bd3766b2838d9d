// The shared records of the collision queries: the one result record that
// the world, vehicle and human queries write, the hit record a caller owns,
// and the polygon list that the sphere queries gather and then test.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr float TRACE_NO_HIT = 1.0f;             // fraction of a segment query that found nothing
constexpr float TRACE_NO_CONTACT = 65536.0f;     // distance of a sweep or depth query that found nothing
constexpr uint32_t BLOCK_PART_FLAG = 0x10000u;   // blockPart names a block part, not a collision face

// The answer of a world, vehicle or human query. Each query resets only its
// own fields first and writes only what its passes produce; a candidate
// replaces the held one only when strictly nearer, so on a tie the earlier
// pass wins. A segment query hit exactly when fraction < 1.0, a sweep or
// depth query exactly when distance < 65536.0.
struct TraceHit
{
    Vec3 point;               // the hit or contact point
    Vec3 normal;              // surface normal there
    float fraction;           // 0..1 along the segment; 1.0 none
    float distance;           // sweep clearance or static contact distance; 65536.0 none
    Vec3 velocity;            // velocity of what was hit, units per tick
    int32_t vehicleFaceKind;  // vehicle model hit: 0 collision face, 1 panel
    int32_t vehicleFace;      // vehicle face, polygon or panel hit; -1 a wheel
    int32_t nodes[3];         // physics nodes at the face's corners; bone or wheel index in the first
    float nodeWeights[3];     // weights of the three nodes at the hit point
    int32_t blockMap;         // block map whose contents were hit, -1 none
    int32_t cell[3];          // map-local cell hit (an extension cell's origin)
    uint32_t cellValue;       // cell word of the cube or block hit; 0 for item sets and fixtures
    int32_t blockPart;        // block collision face hit, or part | BLOCK_PART_FLAG
    int32_t vehicle;          // vehicle hit (the humans' ground probe only), -1 none
    int32_t fixtureShape;     // hull shape of the fixture hit, -1 none
    int32_t itemSet;          // item set of the item-set cell hit
    int32_t itemSetRotation;  // quarter turns of that item-set cell
    int32_t itemSetEntry;     // item-set entry hit, -1 none
};

// The one shared result: zero at start-up, never cleared as a whole. Queries
// are not re-entrant; a caller copies what it needs before the next query.
extern TraceHit traceHit;

// A hit record that the caller owns, for traces that must not disturb
// traceHit. Point and normal mean something only when fraction < 1.0.
struct SegmentHit
{
    Vec3 point;      // hit point in world units
    Vec3 normal;     // unit normal of the triangle hit
    float fraction;  // 0..1 along the segment; 1.0 none
    int32_t face;    // vehicle collision face hit (vehicle model trace only), -1 a wheel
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
