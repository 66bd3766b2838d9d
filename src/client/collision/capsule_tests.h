// Capsule against a triangle or quad, segment against a tetrahedron's
// surface, and a segment through a gathered collision mesh: the geometric
// tests the bound-point contacts are built on.
#pragma once

#include "collision/trace.h"
#include "foundation/math.h"

// How far past the nearer end a capsule probes towards a face, in radii;
// always far enough to reach the plane from an end within one radius.
constexpr float CAPSULE_PROBE_FACTOR = 1.125f;

// 1 when the capsule a-b of the radius touches triangle (p, q, r) from its
// front: the contact point on the face, the face normal (always written)
// and the axis's distance from the face (0 when it crosses it).
int CollideCapsuleTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* a, const Vec3* b, float radius,
                           const Vec3* p, const Vec3* q, const Vec3* r);

// The same for the face (p, q, r, s), as (p, q, r) and (p, r, s) with the
// normal of the first.
int CollideCapsuleQuad(Vec3* point, Vec3* normal, float* distance, const Vec3* a, const Vec3* b, float radius,
                       const Vec3* p, const Vec3* q, const Vec3* r, const Vec3* s);

// 1 when s0->s1 crosses a face of the tetrahedron t0..t3 (from either
// side), with the first crossed face's crossing point.
int IntersectSegmentTetrahedron(Vec3* point, const Vec3* t0, const Vec3* t1, const Vec3* t2, const Vec3* t3,
                                const Vec3* s0, const Vec3* s1);

// 1 when p0->p1 crosses a face of the mesh from its front; the nearest
// crossing is kept in hit.
int TraceCollisionMesh(SegmentHit* hit, const CollisionPolygonList* mesh, const Vec3* p0, const Vec3* p1);
