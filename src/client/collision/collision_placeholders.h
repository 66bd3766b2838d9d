// The sphere sweeps and the segment-pair test that the bone contacts of the
// simulation core use. Stand-ins until the collision code lands; each is
// replaced by the real function of the same name.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct ItemMesh;

// The contact of a sphere swept along a segment.
struct SweepResult
{
    Vec3 point;                // contact point on the surface
    Vec3 normal;               // unit contact normal facing the segment
    float distance;            // separation between the segment and the surface
};

// 1 when the segment comes closer to the triangle (p, q, w) than the radius,
// with the contact point, unit normal and separation; 0 otherwise.
int SweepSphereTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end, float radius,
                        const Vec3* p, const Vec3* q, const Vec3* w);

// Non-zero on contact of the swept sphere with a collision shape whose
// points are given in world space.
int SweepSphereMesh(SweepResult* result, const ItemMesh* shape, const Vec3* worldPoints, const Vec3* start,
                    const Vec3* end, float radius);

// The closest points of two segments (parameters clamped to 0..1) and their
// distance; 1 when the distance is below the radius.
int FindClosestSegmentPoints(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1, const Vec3* b0,
                             const Vec3* b1, float radius);
