// The segment primitives that the collision queries are built from, and the
// unit-cube tables they share with the cube-cell tests.
//
// A triangle (A, B, C) with normal N is hit only by a segment that goes from
// its front (the side N points to) or its plane to its back or its plane;
// a point of the plane is inside when all three of N . ((P - A) x (B - A)),
// N . ((P - B) x (C - B)) and N . ((P - C) x (A - C)) are 0 or more. No
// tolerance is used: every comparison is exact against 0.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "foundation/vec3_ops.h"
#include "sim/float_order.h"
#include "sim/unit_cube.h"

// The unit-cube tables (corners, face corners, face normals) are in
// sim/unit_cube.h, in face order -y, +z, -x, -z, +x, +y (the order of a
// cube cell's visible-face and face-texture bits).

// 1 when p0->p1 crosses the plane of (a, b, c) from the front of normal to
// its back inside the triangle. The crossing point and fraction are written
// once the plane is crossed, even when the edge tests then refuse.
int SegmentHitsTriangle(Vec3* point, const Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                        const Vec3* a, const Vec3* b, const Vec3* c);

// The closest points of two segments (the first segment's parameter solved
// first, the second's derived and clamped, then the first solved again) and
// their distance, always written; 1 when radius > distance.
int FindClosestSegmentPoints(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1, const Vec3* b0,
                             const Vec3* b1, float radius);

// FindClosestSegmentPoints after its set-up: segments a0 + s d1 and
// b0 + t d2 with their squared lengths l1 and l2, for a caller that keeps
// each segment's set-up across its many pairs. Inline: it is the inner
// step of the bone sweeps.
[[gnu::always_inline]] inline int ClosestPointsOfSetUpSegments(Vec3* onA, Vec3* onB, float* distance, const Vec3& a0, const Vec3& d1,
                                        float l1, const Vec3& b0, const Vec3& d2, float l2, float radius)
{
    const auto clamp01 = [](float v) { return LesserOf(GreaterOf(v, 0.0f), 1.0f); };
    const Vec3 r = VecSub(a0, b0);
    const float k = VecDot(d2, d1);
    const float r1 = VecDot(r, d1);
    const float r2 = VecDot(r, d2);
    const float den = l2 * l1 - k * k;
    float s = den != 0.0f ? clamp01((k * r2 - r1 * l2) / den) : 0.0f;
    float t;
    // A segment of zero length is its one point: its parameter is 0 instead
    // of a division by its squared length, and the other segment's is
    // solved from that point.
    if (l2 == 0.0f) {
        t = 0.0f;
        s = l1 != 0.0f ? clamp01(-r1 / l1) : 0.0f;
    } else if ((t = (s * k + r2) / l2) < 0.0f) {
        t = 0.0f;
        s = l1 != 0.0f ? clamp01(-r1 / l1) : 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
        s = l1 != 0.0f ? clamp01((k - r1) / l1) : 0.0f;
    }
    *onA = VecAdd(a0, VecScale(d1, s));
    *onB = VecAdd(b0, VecScale(d2, t));
    *distance = VecLength(VecSub(*onB, *onA));
    return radius > *distance ? 1 : 0;
}

// 1 when p0->p1 comes within radius of q0->q1: the closest point on p0->p1,
// the unit normal from it towards the other segment and its fraction.
int SegmentNearSegment(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3* q0,
                       const Vec3* q1, float radius);

// 1 when p0->p1 enters the box minimum .. minimum + size through one of its
// faces (the first touching face in face order); a segment starting inside
// the box reports nothing.
int IntersectSegmentBox(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                        const Vec3* minimum, const Vec3* size);
