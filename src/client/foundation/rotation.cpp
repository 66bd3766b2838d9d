// Rotations about an axis, the blend between two orientations, rotation
// vectors, angle extraction and the wrap of an angle difference.
//
// The one axis rotation behind the three rotate operations is
//     v' = (v - k(k.v)) cos t + k(k.v) + (v x k) sin t
// for a unit axis k. Because the last term is v x k (not k x v) a positive
// angle turns clockwise seen from the tip of k: cameras, spawning, items,
// vehicles and humans all rely on that sense, so never flip t here.
#include "foundation/math.h"

#include <cmath>
#include <xmmintrin.h>

// Sine and cosine of the same float angle, single precision, one call.
static void SinCos(float t, float* s, float* c)
{
    sincosf(t, s, c);
}

// v turned about k (components kx, ky, kz) by the angle whose sine and
// cosine are s and c. The bracketing is the one the golden values use.
static Vec3 AxisRotate(Vec3 v, float kx, float ky, float kz, float s, float c)
{
    const float wx = v.y * kz - v.z * ky;
    const float wy = v.z * kx - v.x * kz;
    const float wz = v.x * ky - v.y * kx;
    const float d = kx * v.x + ky * v.y + kz * v.z;
    Vec3 r;
    r.x = s * wx + ((wz * ky - wy * kz) * c + kx * d);
    r.y = s * wy + ((wx * kz - wz * kx) * c + ky * d);
    r.z = s * wz + ((wy * kx - wx * ky) * c + kz * d);
    return r;
}

// The three rows are turned side by side, one to a lane of a four-float
// register (the fourth lane idles on zeros): each lane does the scalar
// operations of AxisRotate and of the rescale in the same order, and the
// packed add, multiply, divide and square root round exactly as the scalar
// ones do, so every row comes out with the bits a row-by-row turn gives.
static void RotateRows(Mat3* m, const Vec3* k, float t, int normalize)
{
    float s, c;
    SinCos(t, &s, &c);
    // Read the axis once: it may be one of the rows about to change.
    const __m128 kx = _mm_set1_ps(k->x);
    const __m128 ky = _mm_set1_ps(k->y);
    const __m128 kz = _mm_set1_ps(k->z);
    const __m128 sv = _mm_set1_ps(s);
    const __m128 cv = _mm_set1_ps(c);
    float* e = m->m;
    const __m128 x = _mm_setr_ps(e[0], e[3], e[6], 0.0f);
    const __m128 y = _mm_setr_ps(e[1], e[4], e[7], 0.0f);
    const __m128 z = _mm_setr_ps(e[2], e[5], e[8], 0.0f);
    const __m128 wx = _mm_sub_ps(_mm_mul_ps(y, kz), _mm_mul_ps(z, ky));
    const __m128 wy = _mm_sub_ps(_mm_mul_ps(z, kx), _mm_mul_ps(x, kz));
    const __m128 wz = _mm_sub_ps(_mm_mul_ps(x, ky), _mm_mul_ps(y, kx));
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kx, x), _mm_mul_ps(ky, y)), _mm_mul_ps(kz, z));
    __m128 rx = _mm_add_ps(_mm_mul_ps(sv, wx),
                           _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wz, ky), _mm_mul_ps(wy, kz)), cv), _mm_mul_ps(kx, d)));
    __m128 ry = _mm_add_ps(_mm_mul_ps(sv, wy),
                           _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wx, kz), _mm_mul_ps(wz, kx)), cv), _mm_mul_ps(ky, d)));
    __m128 rz = _mm_add_ps(_mm_mul_ps(sv, wz),
                           _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wy, kx), _mm_mul_ps(wx, ky)), cv), _mm_mul_ps(kz, d)));
    if (normalize)
    {
        const __m128 len =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz)));
        // A row of zero or NaN length becomes 0; rows are rescaled one by
        // one, not re-orthogonalised.
        const __m128 lost = _mm_or_ps(_mm_cmpeq_ps(len, _mm_setzero_ps()), _mm_cmpunord_ps(len, len));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), len);
        rx = _mm_andnot_ps(lost, _mm_mul_ps(inv, rx));
        ry = _mm_andnot_ps(lost, _mm_mul_ps(ry, inv));
        rz = _mm_andnot_ps(lost, _mm_mul_ps(inv, rz));
    }
    float ox[4], oy[4], oz[4];
    _mm_storeu_ps(ox, rx);
    _mm_storeu_ps(oy, ry);
    _mm_storeu_ps(oz, rz);
    for (int row = 0; row < 3; row++)
    {
        e[3 * row] = ox[row];
        e[3 * row + 1] = oy[row];
        e[3 * row + 2] = oz[row];
    }
}

void ZDRotateAndNormalizeMat3(Mat3* m, const Vec3* k, float t)
{
    RotateRows(m, k, t, 1);
}

void ZDRotateMat3(Mat3* m, const Vec3* k, float t)
{
    RotateRows(m, k, t, 0);
}

void ZDRotateVec3(Vec3* v, const Vec3* k, float t)
{
    float s, c;
    SinCos(t, &s, &c);
    const float kx = k->x, ky = k->y, kz = k->z;
    *v = AxisRotate(*v, kx, ky, kz, s, c);
}

void ZDBlendRotations(Mat3* out, const Mat3* a, const Mat3* b, float t)
{
    Quat qa, qb;
    ZDMakeQuatFromMat3(&qa, a);
    ZDMakeQuatFromMat3(&qb, b);

    // Both signs of a quaternion name the same turn; pick the one on the
    // short way round (a NaN dot flips too).
    const float dot = (qa.w * qb.w + qa.z * qb.z) + (qa.y * qb.y + qa.x * qb.x);
    if (!(dot >= 0.0f))
    {
        qb.x = -qb.x;
        qb.y = -qb.y;
        qb.z = -qb.z;
        qb.w = -qb.w;
    }

    const float u = 1.0f - t;
    Quat q;
    q.x = u * qa.x + t * qb.x;
    q.y = u * qa.y + t * qb.y;
    q.z = u * qa.z + t * qb.z;
    q.w = u * qa.w + t * qb.w;

    const float sq = (q.w * q.w + q.z * q.z) + (q.x * q.x + q.y * q.y);
    const double len = sqrt((double)sq);
    if (len == 0.0 || std::isnan(len))
    {
        q.x = 0.0f;
        q.y = 0.0f;
        q.z = 0.0f;
        q.w = 1.0f;
    }
    else
    {
        const double inv = 1.0 / len;
        q.x = (float)(q.x * inv);
        q.y = (float)(q.y * inv);
        q.z = (float)(q.z * inv);
        q.w = (float)(q.w * inv);
    }
    // a and b are fully read (as quaternions) by now, so out may be either.
    ZDMakeMat3FromQuat(out, &q);
}

void ZDMakeQuatFromRotationVector(Quat* out, const Vec3* v)
{
    const Vec3 r = *v;
    const float h = (float)(0.5 * (double)sqrtf((r.x * r.x + r.y * r.y) + r.z * r.z));
    Vec3 n;
    ZDNormalizeVec3(&n, &r);
    float s, c;
    SinCos(h, &s, &c);
    out->x = n.x * s;
    out->y = n.y * s;
    out->z = n.z * s;
    out->w = c;
}

void ZDExtractEulerAngles(float out[3], const Mat3* mat)
{
    const Mat3 c = *mat;
    const float* m = c.m;
    const float z = atan2f(m[1], m[4]);
    const float x = atan2f(-m[7], sqrtf(m[8] * m[8] + m[6] * m[6]));
    float s, co;
    SinCos(z, &s, &co);
    const float y = atan2f(m[5] * s - m[2] * co, m[0] * co - m[3] * s);
    out[0] = z;
    out[1] = x;
    out[2] = y;
}

// Slightly above pi and 2pi on purpose: a difference of the float nearest
// pi (3.1415927) counts as half a turn and wraps, so it comes out as -pi.
static const double ANGLE_HALF_TURN = 3.14159265359;
static const double ANGLE_FULL_TURN = 6.28318530718;

float AngleDifference(float a, float b)
{
    if ((double)(b - a) >= ANGLE_HALF_TURN)
        a = (float)((double)a + ANGLE_FULL_TURN);
    if ((double)(a - b) >= ANGLE_HALF_TURN)
        b = (float)((double)b + ANGLE_FULL_TURN);
    return a - b;
}
