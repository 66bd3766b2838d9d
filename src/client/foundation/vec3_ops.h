// Small by-value helpers on Vec3 and the rows of a Mat3, for code that reads
// best as formulas (the physics rows, the block builders). Every helper is
// single precision and evaluates in the written order, so results match the
// formulas they spell out bit for bit. The pointer-based ZD* operations of
// math.h remain the library's main interface.
#pragma once

#include <cmath>

#include "foundation/math.h"

inline Vec3 VecMake(float x, float y, float z) { return Vec3{x, y, z}; }

inline Vec3 VecAdd(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

inline Vec3 VecSub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vec3 VecScale(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

inline float VecDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b in the usual component form. The physics uses it in the orders its
// formulas give: the velocity of a point at arm r is v + r x w, and an
// impulse J at arm r changes the angular momentum by J x r.
inline Vec3 VecCross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float VecLength(const Vec3& a) { return std::sqrt(VecDot(a, a)); }

// The library's normalisation (one reciprocal; a zero vector stays zero).
inline Vec3 VecNormalized(const Vec3& v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}

inline void VecAddTo(Vec3* a, const Vec3& b)
{
    a->x += b.x;
    a->y += b.y;
    a->z += b.z;
}

inline void VecSubFrom(Vec3* a, const Vec3& b)
{
    a->x -= b.x;
    a->y -= b.y;
    a->z -= b.z;
}

// Row k of an orientation (the frame's k-th axis).
inline Vec3 Mat3Row(const Mat3& m, int k) { return Vec3{m.m[3 * k], m.m[3 * k + 1], m.m[3 * k + 2]}; }

// p given in the frame m (rows = axes) carried into the parent's axes:
// p.x R0 + p.y R1 + p.z R2.
inline Vec3 VecFromFrame(const Mat3& m, const Vec3& p)
{
    Vec3 r = VecScale(Mat3Row(m, 0), p.x);
    r = VecAdd(r, VecScale(Mat3Row(m, 1), p.y));
    return VecAdd(r, VecScale(Mat3Row(m, 2), p.z));
}

// Scales v to the given length when it is longer; the comparison is done in
// double precision against the double bound.
inline Vec3 VecClampLength(const Vec3& v, double bound)
{
    float len = VecLength(v);
    if ((double)len > bound)
        return VecScale(v, (float)bound / len);
    return v;
}
