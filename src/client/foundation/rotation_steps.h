// The rotation steps that limb control takes several times a limb, inline so
// that a hot caller makes no call and no copy for each: a matrix times
// another's transpose, the quaternion of a rotation matrix, the quaternion
// product and the normalisation. The library's functions
// (ZDMultiplyMat3Transpose, ZDMakeQuatFromMat3, ZDMultiplyQuat,
// ZDNormalizeVec3) are these, so both give the same bits.
#pragma once

#include <cmath>

#include "foundation/math.h"

namespace rotation_steps {

// out[3 i + j] = b's row i . a's row j.
[[gnu::always_inline]] inline Mat3 MultiplyTranspose(const Mat3& a, const Mat3& b)
{
    Mat3 out;
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++)
#pragma GCC unroll 3
        for (int j = 0; j < 3; j++)
            out.m[3 * i + j] = b.m[3 * i + 0] * a.m[3 * j + 0] + b.m[3 * i + 1] * a.m[3 * j + 1] +
                               b.m[3 * i + 2] * a.m[3 * j + 2];
    return out;
}

// Below this S the reciprocal would blow up; a degenerate matrix then
// yields zeros rather than infinities. Just under 2^-16, kept in double.
constexpr double QUAT_MIN_SCALE = 1.5258789e-05;

// S = 2 sqrt(x), the root in double of the float argument, rounded to float.
[[gnu::always_inline]] inline float QuatScale(float x)
{
    return (float)(2.0 * std::sqrt((double)x));
}

[[gnu::always_inline]] inline float QuatReciprocal(float s)
{
    return ((double)s > QUAT_MIN_SCALE) ? 1.0f / s : 0.0f;
}

// (float sum or difference) * f, the product in double, rounded to float.
[[gnu::always_inline]] inline float QuatPart(float v, float f)
{
    return (float)((double)v * (double)f);
}

// The quaternion of a rotation matrix by its largest diagonal term.
[[gnu::always_inline]] inline Quat QuatFromMat3(const Mat3& mat)
{
    const float* m = mat.m;
    const float trace = (m[0] + m[4]) + m[8];
    Quat q;
    if (!(trace < 0.0f)) { // NaN takes this branch too
        const float s = QuatScale(trace + 1.0f);
        const float f = QuatReciprocal(s);
        q.w = 0.25f * s;
        q.x = QuatPart(m[7] - m[5], f);
        q.y = QuatPart(m[2] - m[6], f);
        q.z = QuatPart(m[3] - m[1], f);
    } else if (m[0] > m[4] && m[0] > m[8]) {
        const float s = QuatScale(std::fmax((m[0] - m[4]) - m[8], -1.0f) + 1.0f);
        const float f = QuatReciprocal(s);
        q.x = 0.25f * s;
        q.w = QuatPart(m[7] - m[5], f);
        q.y = QuatPart(m[1] + m[3], f);
        q.z = QuatPart(m[2] + m[6], f);
    } else if (m[4] > m[8]) {
        const float s = QuatScale(std::fmax((m[4] - m[0]) - m[8], -1.0f) + 1.0f);
        const float f = QuatReciprocal(s);
        q.y = 0.25f * s;
        q.w = QuatPart(m[2] - m[6], f);
        q.x = QuatPart(m[1] + m[3], f);
        q.z = QuatPart(m[5] + m[7], f);
    } else {
        const float s = QuatScale(std::fmax((m[8] - m[0]) - m[4], -1.0f) + 1.0f);
        const float f = QuatReciprocal(s);
        q.z = 0.25f * s;
        q.w = QuatPart(m[3] - m[1], f);
        q.x = QuatPart(m[2] + m[6], f);
        q.y = QuatPart(m[5] + m[7], f);
    }
    return q;
}

// p q.
[[gnu::always_inline]] inline Quat Multiply(const Quat& p, const Quat& q)
{
    Quat out;
    out.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
    out.y = p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z;
    out.z = p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x;
    out.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
    return out;
}

// One reciprocal, three products (callers' golden values depend on it);
// zero stays zero.
[[gnu::always_inline]] inline Vec3 Normalize(const Vec3& p)
{
    const float len = std::sqrt((p.x * p.x + p.y * p.y) + p.z * p.z);
    if (len == 0.0f)
        return Vec3{0.0f, 0.0f, 0.0f};
    const float r = 1.0f / len;
    return Vec3{r * p.x, r * p.y, r * p.z};
}

} // namespace rotation_steps
