// Four lanes of single precision arithmetic for the physics loops that do
// the same work on many records (joint rows, bodies). Every operation is the
// lane-wise IEEE one (add, subtract, multiply, divide, square root, compare),
// so each lane gives exactly what the scalar formula gives when the lanes
// spell out the same operations in the same order.
#pragma once

#include <cmath>
#include <emmintrin.h>

namespace lane_math {

// Four lanes of a Vec3.
struct Lanes3
{
    __m128 x, y, z;
};

inline Lanes3 Add(const Lanes3& a, const Lanes3& b)
{
    return Lanes3{_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}

inline Lanes3 Sub(const Lanes3& a, const Lanes3& b)
{
    return Lanes3{_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

inline Lanes3 Scale(const Lanes3& a, __m128 s)
{
    return Lanes3{_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)};
}

inline Lanes3 Cross(const Lanes3& a, const Lanes3& b)
{
    return Lanes3{_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
                  _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
                  _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

// (x x + y y) + z z, the order of the scalar dot product.
inline __m128 Dot(const Lanes3& a, const Lanes3& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline Lanes3 Select(__m128 mask, const Lanes3& a, const Lanes3& b)
{
    return Lanes3{Select(mask, a.x, b.x), Select(mask, a.y, b.y), Select(mask, a.z, b.z)};
}

inline Lanes3 Zero3() { return Lanes3{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()}; }

// The largest float whose double is at most bound: for a float len,
// (double)len > bound exactly when len > this.
inline float FloatBelowOrAt(double bound)
{
    float f = (float)bound;
    if ((double)f > bound)
        f = std::nextafter(f, 0.0f);
    return f;
}

} // namespace lane_math
