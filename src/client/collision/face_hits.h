// A segment against one face of a mesh or a hull: the one split of a
// four-cornered face that every trace over such faces shares.
#pragma once

#include "foundation/math.h"

// Keeps a strictly nearer front hit of p0->p1 on triangle (a, b, c): its
// point, its normal (computed from the corners) and its fraction.
void KeepNearerTriangleHit(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                           const Vec3& b, const Vec3& c);

// The four-cornered face (a, b, c, d) as the triangles (a, b, c) and
// (a, c, d), both with the normal of the first; keeps a strictly nearer hit
// as KeepNearerTriangleHit does.
void KeepNearerQuadHit(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                       const Vec3& b, const Vec3& c, const Vec3& d);
