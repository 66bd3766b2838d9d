// Small geometric queries of the library on Vec3 values: a segment against
// a plane, a triangle or a quad; a point's distance to a segment; the
// closest points of two segments; a ray against a sphere; one coordinate of
// a Bezier curve.
//
// Pure functions: they read through pointers, write through out-pointers,
// allocate nothing and use single-precision float. Boolean results are 1
// for a hit and 0 for none. There are no tolerances: every comparison is
// exact against 0 or 1, so callers that want slack add it themselves.
//
// A plane is a normal n (any length) and a point q on it. The side value of
// a point p is d(p) = n . (q - p): negative in front (the side n points
// to), positive behind.
#pragma once

#include "foundation/math.h"

// 1 when the segment p0->p1 passes from the front of the plane (n, q) to
// its back (the start on or in front, the end on or behind). *t receives
// the side value of p0 once the side tests pass, then the fraction along
// the segment on a hit, where hit = p0 + t (p1 - p0). A segment parallel to
// the plane returns 0.
int ZDIntersectSegmentPlaneFrontFacing(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1, const Vec3* q);

// As above, but a crossing from either side counts; an end lying on the
// plane never refuses.
int ZDIntersectSegmentPlane(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1, const Vec3* q);

// 1 when the front-facing plane hit lies inside the quad c0 c1 c2 c3 (edges
// count as inside). n must agree with the corner order as the normal of
// ZDComputeTriangleNormal(c0, c1, c2) does. hit and *t stay written by the
// plane stage even when the inside test fails.
int ZDIntersectSegmentQuadFrontFacing(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1,
                                      const Vec3* c0, const Vec3* c1, const Vec3* c2, const Vec3* c3);

// 1 when the two-sided plane hit lies inside the triangle c0 c1 c2 (same
// rules as the quad).
int ZDIntersectSegmentTriangle(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1,
                               const Vec3* c0, const Vec3* c1, const Vec3* c2);

// Distance from p to the segment a-b (to the nearer end when the foot of
// the perpendicular falls outside). A segment with a == b gives |b - p|.
float ZDPointSegmentDistance(const Vec3* a, const Vec3* b, const Vec3* p);

// Closest points of the two infinite lines through a0-a1 and b0-b1. Returns
// 1 and writes onA, onB and *dist only when both line parameters lie in
// [0, 1]; parallel or degenerate segments, or a closest pair outside either
// segment, return 0 and write nothing (no clamping to the ends).
int ZDFindSegmentClosestPoints(Vec3* onA, Vec3* onB, float* dist, const Vec3* a0, const Vec3* a1, const Vec3* b0, const Vec3* b1);

// Distances along the ray from o (relative to the sphere's centre) in the
// unit direction d to where it enters / leaves a sphere of radius r. A ray
// whose line misses the sphere gives NaN (test with isnan); a start inside
// gives a negative entry distance.
float ZDRaySphereEntryDistance(const Vec3* o, const Vec3* d, float r);
float ZDRaySphereExitDistance(const Vec3* o, const Vec3* d, float r);

// One coordinate of a Bezier curve of degree 1, 2 or 3 at t; the curve
// always ends at the last argument p3 (degree 1 runs p0 -> p3, degree 2
// uses p1 as its control point). Any other degree gives p0.
float ZDEvalBezier(int degree, float t, float p0, float p1, float p2, float p3);
