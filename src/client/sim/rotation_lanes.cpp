#include "sim/rotation_lanes.h"

#include <cmath>
#include <cstddef>

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;

const float TURN_COMPARE = FloatBelowOrAt(MIN_TURN_ANGLE);

// The sine and cosine of each lane's angle where turn is set (single
// precision library calls, as the scalar rotation makes them).
void SinCosLanes(__m128 angle, __m128 turn, __m128* sine, __m128* cosine)
{
    alignas(16) float a[4];
    alignas(16) float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    _mm_store_ps(a, angle);
    const int mask = _mm_movemask_ps(turn);
    for (int lane = 0; lane < 4; lane++)
        if (mask & (1 << lane))
            sincosf(a[lane], &s[lane], &c[lane]);
    *sine = _mm_load_ps(s);
    *cosine = _mm_load_ps(c);
}

// The rows of r turned about the unit axis k by the angle of sine s and
// cosine c, each row then rescaled to unit length (a zero or NaN row
// becomes zero).
[[gnu::always_inline]] inline Lanes33 RotateAndNormalize(const Lanes33& r, const Lanes3& k, __m128 s, __m128 c)
{
    Lanes33 out;
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    for (int row = 0; row < 3; row++) {
        const Lanes3 v = Row(r, row);
        const __m128 wx = _mm_sub_ps(_mm_mul_ps(v.y, k.z), _mm_mul_ps(v.z, k.y));
        const __m128 wy = _mm_sub_ps(_mm_mul_ps(v.z, k.x), _mm_mul_ps(v.x, k.z));
        const __m128 wz = _mm_sub_ps(_mm_mul_ps(v.x, k.y), _mm_mul_ps(v.y, k.x));
        const __m128 d = Dot(k, v);
        const __m128 rx = _mm_add_ps(
            _mm_mul_ps(s, wx),
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wz, k.y), _mm_mul_ps(wy, k.z)), c), _mm_mul_ps(k.x, d)));
        const __m128 ry = _mm_add_ps(
            _mm_mul_ps(s, wy),
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wx, k.z), _mm_mul_ps(wz, k.x)), c), _mm_mul_ps(k.y, d)));
        const __m128 rz = _mm_add_ps(
            _mm_mul_ps(s, wz),
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(wy, k.x), _mm_mul_ps(wx, k.y)), c), _mm_mul_ps(k.z, d)));
        const Lanes3 turned{rx, ry, rz};
        const __m128 len = _mm_sqrt_ps(Dot(turned, turned));
        const __m128 bad = _mm_or_ps(_mm_cmpeq_ps(len, zero), _mm_cmpunord_ps(len, len));
        const __m128 inv = _mm_div_ps(one, len);
        out.m[3 * row] = _mm_mul_ps(inv, rx);
        out.m[3 * row + 1] = _mm_mul_ps(ry, inv);
        out.m[3 * row + 2] = _mm_mul_ps(inv, rz);
        // A zero or NaN row is rare: its select only when a lane has one.
        if (_mm_movemask_ps(bad) != 0) {
            for (int e = 3 * row; e < 3 * row + 3; e++)
                out.m[e] = Select(bad, zero, out.m[e]);
        }
    }
    return out;
}

// Where every lane takes a, a itself.
[[gnu::always_inline]] inline Lanes33 SelectRotation(__m128 mask, const Lanes33& a, const Lanes33& b)
{
    if (_mm_movemask_ps(mask) == 0xF)
        return a;
    Lanes33 out;
    for (int e = 0; e < 9; e++)
        out.m[e] = Select(mask, a.m[e], b.m[e]);
    return out;
}

// A copy of r turned about k / |k| by |k| x fraction; a stage vector of
// length 2^-16 or less leaves the copy unturned. Returns 0 when no lane
// turns (the copy is then r itself).
[[gnu::always_inline]] inline bool TurnedCopy(const Lanes33& r, const Lanes3& k, float fraction, Lanes33* copy)
{
    const __m128 len = _mm_sqrt_ps(Dot(k, k));
    const __m128 turn = _mm_cmpgt_ps(len, _mm_set1_ps(TURN_COMPARE));
    if (_mm_movemask_ps(turn) == 0) {
        *copy = r;
        return false;
    }
    const Lanes3 axis{_mm_div_ps(k.x, len), _mm_div_ps(k.y, len), _mm_div_ps(k.z, len)};
    __m128 s, c;
    SinCosLanes(_mm_mul_ps(len, _mm_set1_ps(fraction)), turn, &s, &c);
    *copy = SelectRotation(turn, RotateAndNormalize(r, axis, s, c), r);
    return true;
}

// The angular velocity at the copy of r that stage vector k turns: where
// no lane turns the copy is r, whose angular velocity is the first stage's
// (k1), the very same function of the very same floats.
[[gnu::always_inline]] inline Lanes3 NextStage(const Lanes3& l, const Lanes33& r, const __m128* inv, const Lanes3& k1,
                                               const Lanes3& k, float fraction)
{
    Lanes33 copy;
    if (!TurnedCopy(r, k, fraction, &copy))
        return k1;
    return AngularVelocity(l, copy, inv);
}

} // namespace

void IntegrateRotationLanes(const int32_t* bodies, int count)
{
    VL_ASSERT(count >= 1 && count <= ROTATION_LANES);
    // A body record holds its rotation's nine floats and then its angular
    // momentum, and its inverse inertia before its least inertia: four
    // loads of four floats per body and four transposes make the lanes.
    static_assert(offsetof(RigidBody, angularMomentum) == offsetof(RigidBody, rotation) + 9 * sizeof(float),
                  "the angular momentum follows the rotation");
    static_assert(offsetof(RigidBody, minInertia) == offsetof(RigidBody, inverseInertia) + 3 * sizeof(float),
                  "the least inertia follows the inverse inertia");
    RigidBody* record[4];
    for (int lane = 0; lane < 4; lane++)
        record[lane] = &rigidBodies[bodies[lane < count ? lane : 0]];
    __m128 block[4][4];
    for (int lane = 0; lane < 4; lane++) {
        const float* m = record[lane]->rotation.m;
        block[0][lane] = _mm_loadu_ps(m);
        block[1][lane] = _mm_loadu_ps(m + 4);
        block[2][lane] = _mm_loadu_ps(m + 8);   // m[8] and the angular momentum
        block[3][lane] = _mm_loadu_ps(record[lane]->inverseInertia);
    }
    for (int i = 0; i < 4; i++)
        _MM_TRANSPOSE4_PS(block[i][0], block[i][1], block[i][2], block[i][3]);
    Lanes33 r;
    for (int e = 0; e < 8; e++)
        r.m[e] = block[e / 4][e % 4];
    r.m[8] = block[2][0];
    const Lanes3 l{block[2][1], block[2][2], block[2][3]};
    const __m128 inv[3] = {block[3][0], block[3][1], block[3][2]};

    const Lanes3 k1 = AngularVelocity(l, r, inv);
    const Lanes3 k2 = NextStage(l, r, inv, k1, k1, 0.5f);
    const Lanes3 k3 = NextStage(l, r, inv, k1, k2, 0.5f);
    const Lanes3 k4 = NextStage(l, r, inv, k1, k3, 1.0f);

    const __m128 two = _mm_set1_ps(2.0f);
    const Lanes3 sum = Add(Add(Add(k1, Scale(k2, two)), Scale(k3, two)), k4);
    const Lanes3 w = Scale(sum, _mm_set1_ps(0.16666667f));
    const __m128 len = _mm_sqrt_ps(_mm_mul_ps(Dot(sum, sum), _mm_set1_ps(0.02777778f)));
    const __m128 turn = _mm_cmpgt_ps(len, _mm_set1_ps(TURN_COMPARE));
    Lanes33 turned = r;
    if (_mm_movemask_ps(turn) != 0) {
        // The axis is w normalised the library's way: one reciprocal of the
        // length, three products; a zero w stays zero.
        const __m128 wLen = _mm_sqrt_ps(Dot(w, w));
        const __m128 wZero = _mm_cmpeq_ps(wLen, _mm_setzero_ps());
        const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), wLen);
        const Lanes3 axis = Select(wZero, Zero3(),
                                   Lanes3{_mm_mul_ps(reciprocal, w.x), _mm_mul_ps(reciprocal, w.y),
                                          _mm_mul_ps(reciprocal, w.z)});
        __m128 s, c;
        SinCosLanes(len, turn, &s, &c);
        turned = SelectRotation(turn, RotateAndNormalize(r, axis, s, c), r);
    }

    // Back the same way; the angular momentum goes back as it came.
    __m128 out[3][4];
    for (int e = 0; e < 8; e++)
        out[e / 4][e % 4] = turned.m[e];
    out[2][0] = turned.m[8];
    out[2][1] = l.x;
    out[2][2] = l.y;
    out[2][3] = l.z;
    for (int i = 0; i < 3; i++)
        _MM_TRANSPOSE4_PS(out[i][0], out[i][1], out[i][2], out[i][3]);
    alignas(16) float spin[3][4];
    _mm_store_ps(spin[0], w.x);
    _mm_store_ps(spin[1], w.y);
    _mm_store_ps(spin[2], w.z);
    for (int lane = 0; lane < count; lane++) {
        RigidBody* body = record[lane];
        float* m = body->rotation.m;
        _mm_storeu_ps(m, out[0][lane]);
        _mm_storeu_ps(m + 4, out[1][lane]);
        _mm_storeu_ps(m + 8, out[2][lane]);
        body->angularVelocity = Vec3{spin[0][lane], spin[1][lane], spin[2][lane]};
    }
}
