// Contacts between two bodies that carry convex hulls, found by probing: a
// vertex inside the other hull (the segment from its interior point to it
// enters a face of the other hull), and pairs of edges that interlock (each
// pierces the fan triangle of the other hull's interior point and edge).
// Each penetration becomes one body-body contact of friction
// HULL_CONTACT_FRICTION, depth factor HULL_CONTACT_DEPTH_FACTOR and velocity
// gain HULL_CONTACT_VELOCITY_GAIN, normal out of the second body.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/convex_hulls.h"

struct SegmentHit;

constexpr float HULL_CONTACT_FRICTION = 0.4f;
constexpr float HULL_CONTACT_DEPTH_FACTOR = 1.0f / 64.0f;
constexpr float HULL_CONTACT_VELOCITY_GAIN = 1.0f / 32.0f;

// Places a hull: vertices to position + v . rotation, face normals to
// n . rotation (not normalised again).
void TransformHull(Vec3* worldVertices, Vec3* worldNormals, const ConvexHull* hull, const Vec3* position,
                   const Mat3* rotation);

// The earliest front-to-back crossing of start..end with a placed hull's
// faces (quads as two triangles), into hit (point, normal, fraction; face
// untouched). 1 on a hit.
int TraceHullFaces(SegmentHit* hit, const ConvexHull* hull, const Vec3* worldVertices, const Vec3* worldNormals,
                   const Vec3* start, const Vec3* end);

// Places the hull and traces the segment against it.
int TraceHull(SegmentHit* hit, const ConvexHull* hull, const Vec3* position, const Mat3* rotation,
              const Vec3* start, const Vec3* end);

// 1 when the segment p0-p1 crosses or touches the triangle (t0, t1, t2),
// whatever its winding; a segment lying in the plane, or a zero-area
// triangle, gives 0.
int IntersectSegmentTriangle(const Vec3* p0, const Vec3* p1, const Vec3* t0, const Vec3* t1, const Vec3* t2);

// Contacts between body A with hull A and body B with hull B, each placed at
// its position and rotation. With oneSided (lowest bit) A's vertices are not
// probed and only B's fan triangle is required of an edge pair. 1 when any
// contact was made.
int CollideHulls(int bodyA, int bodyB, const ConvexHull* hullA, const ConvexHull* hullB, const Vec3* positionA,
                 const Mat3* rotationA, const Vec3* positionB, const Mat3* rotationB, int oneSided);
