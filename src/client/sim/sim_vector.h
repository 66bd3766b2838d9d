// Small value helpers on Vec3 and Mat3 rows for the physics code. Every
// helper is single precision and evaluates in the written order, so results
// match the formulas of the solver exactly.
#pragma once

#include <cmath>

#include "foundation/math.h"

inline Vec3 SimVec(float x, float y, float z) { return Vec3{x, y, z}; }

inline Vec3 SimAdd(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

inline Vec3 SimSub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vec3 SimScale(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

inline float SimDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b in the usual component form. The physics uses it in the orders its
// formulas give: the velocity of a point at arm r is v + r x w, and an
// impulse J at arm r changes the angular momentum by J x r.
inline Vec3 SimCross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float SimLength(const Vec3& a) { return std::sqrt(SimDot(a, a)); }

inline void SimAddTo(Vec3* a, const Vec3& b)
{
    a->x += b.x;
    a->y += b.y;
    a->z += b.z;
}

inline void SimSubFrom(Vec3* a, const Vec3& b)
{
    a->x -= b.x;
    a->y -= b.y;
    a->z -= b.z;
}

// Row k of an orientation (the frame's k-th axis).
inline Vec3 SimRow(const Mat3& m, int k) { return Vec3{m.m[3 * k], m.m[3 * k + 1], m.m[3 * k + 2]}; }

// p given in the frame m (rows = axes) carried into world axes:
// p.x R0 + p.y R1 + p.z R2.
inline Vec3 SimToWorld(const Mat3& m, const Vec3& p)
{
    Vec3 r = SimScale(SimRow(m, 0), p.x);
    r = SimAdd(r, SimScale(SimRow(m, 1), p.y));
    return SimAdd(r, SimScale(SimRow(m, 2), p.z));
}

// Scales v to the given length when it is longer; the comparison is done in
// double precision against the double bound.
inline Vec3 SimClampLength(const Vec3& v, double bound)
{
    float len = SimLength(v);
    if ((double)len > bound)
        return SimScale(v, (float)bound / len);
    return v;
}
