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
#include <xmmintrin.h>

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

// ClosestPointsOfSetUpSegments of one segment (a0, d1, l1, given once)
// against four (b0, d2, l2 and the radius four to a register, one segment
// per lane), all four at once: each lane takes every operation of the
// scalar routine in its order, its branches as selects, so that its points,
// distance and answer are the scalar routine's bits. Writes each lane's
// points and distance; returns bit l set when lane l touches.
struct SegmentLanes
{
    __m128 x, y, z;
};

[[gnu::always_inline]] inline int ClosestPointsOfSetUpSegmentLanes(SegmentLanes* onA, SegmentLanes* onB,
                                                                   __m128* distance, const Vec3& a0, const Vec3& d1,
                                                                   float l1, const SegmentLanes& b0,
                                                                   const SegmentLanes& d2, __m128 l2, __m128 radius)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    // LesserOf(GreaterOf(v, 0), 1): the maximum instruction gives 0 for a
    // NaN v as GreaterOf does, and neither bound is NaN.
    const auto clamp01 = [&](__m128 v) { return _mm_min_ps(_mm_max_ps(v, zero), one); };
    const auto select = [](__m128 mask, __m128 yes, __m128 no) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    };
    const __m128 ax = _mm_set1_ps(a0.x);
    const __m128 ay = _mm_set1_ps(a0.y);
    const __m128 az = _mm_set1_ps(a0.z);
    const __m128 d1x = _mm_set1_ps(d1.x);
    const __m128 d1y = _mm_set1_ps(d1.y);
    const __m128 d1z = _mm_set1_ps(d1.z);
    const __m128 length1 = _mm_set1_ps(l1);
    const __m128 rx = _mm_sub_ps(ax, b0.x);
    const __m128 ry = _mm_sub_ps(ay, b0.y);
    const __m128 rz = _mm_sub_ps(az, b0.z);
    const __m128 k = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d2.x, d1x), _mm_mul_ps(d2.y, d1y)), _mm_mul_ps(d2.z, d1z));
    const __m128 r1 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, d1x), _mm_mul_ps(ry, d1y)), _mm_mul_ps(rz, d1z));
    const __m128 r2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, d2.x), _mm_mul_ps(ry, d2.y)), _mm_mul_ps(rz, d2.z));
    const __m128 den = _mm_sub_ps(_mm_mul_ps(l2, length1), _mm_mul_ps(k, k));
    // den != 0 holds for NaN too, as the scalar comparison does.
    __m128 s = select(_mm_cmpneq_ps(den, zero),
                      clamp01(_mm_div_ps(_mm_sub_ps(_mm_mul_ps(k, r2), _mm_mul_ps(r1, l2)), den)), zero);
    const bool firstHasLength = l1 != 0.0f;
    const __m128 sAtStart =
        firstHasLength ? clamp01(_mm_div_ps(_mm_xor_ps(r1, _mm_set1_ps(-0.0f)), length1)) : zero;
    const __m128 sAtEnd = firstHasLength ? clamp01(_mm_div_ps(_mm_sub_ps(k, r1), length1)) : zero;
    const __m128 t0 = _mm_div_ps(_mm_add_ps(_mm_mul_ps(s, k), r2), l2);
    // No length, or t below 0: t = 0; else t above 1: t = 1; else (NaN
    // among them) t as solved.
    const __m128 atStart = _mm_or_ps(_mm_cmpeq_ps(l2, zero), _mm_cmplt_ps(t0, zero));
    const __m128 atEnd = _mm_andnot_ps(atStart, _mm_cmpgt_ps(t0, one));
    const __m128 t = select(atStart, zero, select(atEnd, one, t0));
    s = select(atStart, sAtStart, select(atEnd, sAtEnd, s));
    onA->x = _mm_add_ps(ax, _mm_mul_ps(d1x, s));
    onA->y = _mm_add_ps(ay, _mm_mul_ps(d1y, s));
    onA->z = _mm_add_ps(az, _mm_mul_ps(d1z, s));
    onB->x = _mm_add_ps(b0.x, _mm_mul_ps(d2.x, t));
    onB->y = _mm_add_ps(b0.y, _mm_mul_ps(d2.y, t));
    onB->z = _mm_add_ps(b0.z, _mm_mul_ps(d2.z, t));
    const __m128 ex = _mm_sub_ps(onB->x, onA->x);
    const __m128 ey = _mm_sub_ps(onB->y, onA->y);
    const __m128 ez = _mm_sub_ps(onB->z, onA->z);
    *distance = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez)));
    return _mm_movemask_ps(_mm_cmpgt_ps(radius, *distance));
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
