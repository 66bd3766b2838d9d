// Spheres swept along a segment against a triangle, triangle lists and
// collision meshes.
#pragma once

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
