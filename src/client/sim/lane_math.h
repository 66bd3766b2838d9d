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

// The friction cone, lane by lane: q's part along the normal, plus its
// tangent cut to at most friction x that part's length. A lane with no
// tangent at all gets `without`.
inline Lanes3 LimitToFrictionCone(const Lanes3& q, const Lanes3& normalPart, __m128 friction, const Lanes3& without)
{
    const Lanes3 tangent = Sub(q, normalPart);
    const __m128 tangentLen = _mm_sqrt_ps(Dot(tangent, tangent));
    const __m128 allowed = _mm_mul_ps(friction, _mm_sqrt_ps(Dot(normalPart, normalPart)));
    const __m128 keep = Select(_mm_cmplt_ps(tangentLen, allowed), tangentLen, allowed);
    const Lanes3 kept = Add(normalPart, Scale(tangent, _mm_div_ps(keep, tangentLen)));
    return Select(_mm_cmpgt_ps(tangentLen, _mm_setzero_ps()), kept, without);
}

// Three rows of four lanes, as the batches store a vector of each lane.
inline Lanes3 Load3(const float (&v)[3][4])
{
    return Lanes3{_mm_load_ps(v[0]), _mm_load_ps(v[1]), _mm_load_ps(v[2])};
}

inline Lanes3 Zero3() { return Lanes3{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()}; }

// Four lanes of a Vec3 turned into one vector per lane (x, y, z, 0).
struct PerLane
{
    __m128 lane[4];
};

inline PerLane Split(const Lanes3& a)
{
    PerLane out{{a.x, a.y, a.z, _mm_setzero_ps()}};
    _MM_TRANSPOSE4_PS(out.lane[0], out.lane[1], out.lane[2], out.lane[3]);
    return out;
}

// The largest float whose double is at most bound: for a float len,
// (double)len > bound exactly when len > this.
inline float FloatBelowOrAt(double bound)
{
    float f = (float)bound;
    if ((double)f > bound)
        f = std::nextafter(f, 0.0f);
    return f;
}

// The largest float whose square root is at most bound. The square root
// rounds correctly and never falls as its argument grows, so for a float x,
// sqrt(x) > bound exactly when x > this (a NaN is neither): a length can be
// held against a bound without its square root.
inline float SquareBelowOrAt(float bound)
{
    float x = bound * bound;
    while (std::sqrt(x) > bound)
        x = std::nextafter(x, 0.0f);
    while (std::sqrt(std::nextafter(x, INFINITY)) <= bound)
        x = std::nextafter(x, INFINITY);
    return x;
}

// An orientation per lane: element e of the row-major matrix in m[e].
struct Lanes33
{
    __m128 m[9];
};

inline Lanes3 Row(const Lanes33& r, int k) { return Lanes3{r.m[3 * k], r.m[3 * k + 1], r.m[3 * k + 2]}; }

// w = sum over k of inverseInertia[k] (L . R_k) R_k, summed in axis order
// from zero.
inline Lanes3 AngularVelocity(const Lanes3& momentum, const Lanes33& r, const __m128* inverseInertia)
{
    Lanes3 sum = Zero3();
    for (int k = 0; k < 3; k++) {
        const Lanes3 row = Row(r, k);
        sum = Add(sum, Scale(row, _mm_mul_ps(inverseInertia[k], Dot(momentum, row))));
    }
    return sum;
}

} // namespace lane_math
