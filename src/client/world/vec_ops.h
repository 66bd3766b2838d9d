// Small by-value Vec3 helpers for the block world's builders and queries.
// Plain single-precision arithmetic in the order written; normalisation is
// the library's (a zero vector stays zero).
#pragma once

#include "foundation/math.h"

inline Vec3 VecMake(float x, float y, float z)
{
    return Vec3{x, y, z};
}

inline Vec3 VecAdd(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 VecSub(Vec3 a, Vec3 b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 VecScale(Vec3 a, float s)
{
    return Vec3{a.x * s, a.y * s, a.z * s};
}

inline Vec3 VecCross(Vec3 a, Vec3 b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3 VecNormalized(Vec3 v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}
