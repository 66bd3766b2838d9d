#include "foundation/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const float PI_F = 3.14159265358979323846f;

Mat3 Identity3()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

template <typename T> bool SameBits(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

void ExpectRow(const Mat3& m, int row, Vec3 want, float eps)
{
    EXPECT_NEAR(m.m[3 * row + 0], want.x, eps) << "row " << row;
    EXPECT_NEAR(m.m[3 * row + 1], want.y, eps) << "row " << row;
    EXPECT_NEAR(m.m[3 * row + 2], want.z, eps) << "row " << row;
}

void ExpectMat3Near(const Mat3& got, const Mat3& want, float eps)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(got.m[i], want.m[i], eps) << "element " << i;
}

float RowLength(const Mat3& m, int row)
{
    const float* e = &m.m[3 * row];
    return sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

} // namespace

// ---------------------------------------------------------------------------
// Axis rotation sense
// ---------------------------------------------------------------------------

TEST(RotateVec3, TurnsClockwiseSeenFromTheAxisTip)
{
    const float c = cosf(0.4f), s = sinf(0.4f);
    struct Case
    {
        Vec3 v;
        Vec3 k;
        float t;
        Vec3 want;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, PI_F / 2, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, 1}, -PI_F / 2, {0, 1, 0}},
        // About the up axis: (x, y, z) -> (x cos t - z sin t, y, x sin t + z cos t).
        {{2, 5, 3}, {0, 1, 0}, 0.4f, {2 * c - 3 * s, 5, 2 * s + 3 * c}},
        // A quarter turn about up carries (x, y, z) to (-z, y, x).
        {{2, 5, 3}, {0, 1, 0}, PI_F / 2, {-3, 5, 2}},
        // The axis itself does not move.
        {{0, 0, 4}, {0, 0, 1}, 1.0f, {0, 0, 4}},
    };
    for (const Case& cs : cases)
    {
        Vec3 v = cs.v;
        ZDRotateVec3(&v, &cs.k, cs.t);
        EXPECT_NEAR(v.x, cs.want.x, 1e-6f);
        EXPECT_NEAR(v.y, cs.want.y, 1e-6f);
        EXPECT_NEAR(v.z, cs.want.z, 1e-6f);
    }
}

TEST(RotateVec3, AxisMayBeTheVectorItself)
{
    Vec3 v = {0.6f, 0.0f, 0.8f};
    const Vec3 before = v;
    ZDRotateVec3(&v, &v, 1.3f);
    EXPECT_NEAR(v.x, before.x, 1e-6f);
    EXPECT_NEAR(v.y, before.y, 1e-6f);
    EXPECT_NEAR(v.z, before.z, 1e-6f);
}

TEST(RotateAndNormalizeMat3, IdentityAboutEachAxis)
{
    const float a = 0.9f;
    const float c = cosf(a), s = sinf(a);

    Mat3 m = Identity3();
    const Vec3 z = {0, 0, 1};
    ZDRotateAndNormalizeMat3(&m, &z, PI_F / 2);
    ExpectRow(m, 0, {0, -1, 0}, 1e-6f);
    ExpectRow(m, 1, {1, 0, 0}, 1e-6f);
    ExpectRow(m, 2, {0, 0, 1}, 1e-6f);

    // About the first axis: rows (1,0,0), (0,c,-s), (0,s,c).
    m = Identity3();
    const Vec3 x = {1, 0, 0};
    ZDRotateAndNormalizeMat3(&m, &x, a);
    ExpectRow(m, 0, {1, 0, 0}, 1e-6f);
    ExpectRow(m, 1, {0, c, -s}, 1e-6f);
    ExpectRow(m, 2, {0, s, c}, 1e-6f);

    // About up: rows (c,0,s), (0,1,0), (-s,0,c) -- the heading frames.
    m = Identity3();
    const Vec3 y = {0, 1, 0};
    ZDRotateAndNormalizeMat3(&m, &y, a);
    ExpectRow(m, 0, {c, 0, s}, 1e-6f);
    ExpectRow(m, 1, {0, 1, 0}, 1e-6f);
    ExpectRow(m, 2, {-s, 0, c}, 1e-6f);
}

TEST(RotateAndNormalizeMat3, AxisMayBeARowOfTheMatrix)
{
    // A tilted frame turned about each of its own rows must match the turn
    // about a separate copy of that row, bit for bit.
    Mat3 frame = Identity3();
    const Vec3 tilt = {0.48f, 0.6f, 0.64f};
    ZDRotateAndNormalizeMat3(&frame, &tilt, 0.75f);
    for (int row = 0; row < 3; row++)
    {
        Mat3 ref = frame;
        const Vec3 axis = {frame.m[3 * row], frame.m[3 * row + 1], frame.m[3 * row + 2]};
        ZDRotateAndNormalizeMat3(&ref, &axis, 1.1f);

        Mat3 m = frame;
        ZDRotateAndNormalizeMat3(&m, reinterpret_cast<const Vec3*>(&m.m[3 * row]), 1.1f);
        EXPECT_TRUE(SameBits(m, ref)) << "row " << row;

        Mat3 r = frame;
        Mat3 rref = frame;
        ZDRotateMat3(&rref, &axis, 1.1f);
        ZDRotateMat3(&r, reinterpret_cast<const Vec3*>(&r.m[3 * row]), 1.1f);
        EXPECT_TRUE(SameBits(r, rref)) << "ZDRotateMat3 row " << row;
    }

    // The identity about its own row 2 by pi/2.
    Mat3 m = Identity3();
    ZDRotateAndNormalizeMat3(&m, reinterpret_cast<const Vec3*>(&m.m[6]), PI_F / 2);
    ExpectRow(m, 0, {0, -1, 0}, 1e-6f);
    ExpectRow(m, 1, {1, 0, 0}, 1e-6f);
    ExpectRow(m, 2, {0, 0, 1}, 1e-6f);
}

TEST(RotateAndNormalizeMat3, RescalesRowsButRotateMat3DoesNot)
{
    const Mat3 start = {{3, 0, 0, 0, 0, 0, 0, 0, 1}}; // a row of length 3, a zero row
    const Vec3 y = {0, 1, 0};

    Mat3 n = start;
    ZDRotateAndNormalizeMat3(&n, &y, 0.5f);
    EXPECT_NEAR(RowLength(n, 0), 1.0f, 1e-6f);
    ExpectRow(n, 1, {0, 0, 0}, 0.0f);
    EXPECT_NEAR(RowLength(n, 2), 1.0f, 1e-6f);

    Mat3 r = start;
    ZDRotateMat3(&r, &y, 0.5f);
    EXPECT_NEAR(RowLength(r, 0), 3.0f, 1e-6f);
    ExpectRow(r, 1, {0, 0, 0}, 0.0f);
    ExpectRow(r, 0, {3 * cosf(0.5f), 0, 3 * sinf(0.5f)}, 1e-6f);

    // A NaN row is cleared rather than spread.
    Mat3 bad = Identity3();
    bad.m[3] = NAN;
    ZDRotateAndNormalizeMat3(&bad, &y, 0.5f);
    ExpectRow(bad, 1, {0, 0, 0}, 0.0f);
    EXPECT_NEAR(RowLength(bad, 0), 1.0f, 1e-6f);
}

namespace {

// The turn of one row at a time, written out as scalar steps in the order
// the golden values were taken with.
Mat3 RowByRowTurn(Mat3 m, Vec3 k, float t, bool normalize)
{
    float s, c;
    sincosf(t, &s, &c);
    for (int row = 0; row < 3; row++) {
        float* e = &m.m[3 * row];
        const float vx = e[0], vy = e[1], vz = e[2];
        const float wx = vy * k.z - vz * k.y;
        const float wy = vz * k.x - vx * k.z;
        const float wz = vx * k.y - vy * k.x;
        const float d = k.x * vx + k.y * vy + k.z * vz;
        const float rx = s * wx + ((wz * k.y - wy * k.z) * c + k.x * d);
        const float ry = s * wy + ((wx * k.z - wz * k.x) * c + k.y * d);
        const float rz = s * wz + ((wy * k.x - wx * k.y) * c + k.z * d);
        if (!normalize) {
            e[0] = rx;
            e[1] = ry;
            e[2] = rz;
            continue;
        }
        const float len = sqrtf((rx * rx + ry * ry) + rz * rz);
        if (len == 0.0f || std::isnan(len)) {
            e[0] = e[1] = e[2] = 0.0f;
            continue;
        }
        const float inv = 1.0f / len;
        e[0] = inv * rx;
        e[1] = ry * inv;
        e[2] = inv * rz;
    }
    return m;
}

} // namespace

// The rows are turned side by side; each must come out with the bits of the
// row-by-row turn, whatever the rows hold (general values, a zero row, a
// NaN or infinite element, tiny and huge rows) and whatever the axis and
// angle.
TEST(RotateAndNormalizeMat3, EveryRowHasTheBitsOfTheRowByRowTurn)
{
    const float n = NAN;
    const float inf = INFINITY;
    struct Case
    {
        Mat3 m;
        Vec3 k;
        float t;
    };
    const Case cases[] = {
        {{{0.8f, 0.36f, -0.48f, -0.6f, 0.48f, -0.64f, 0.0f, 0.8f, 0.6f}}, {0.267261f, 0.534522f, 0.801784f}, 0.37f},
        {{{1.3f, -0.2f, 0.7f, 0.0f, 0.0f, 0.0f, -0.25f, 2.5f, 0.125f}}, {0.0f, 1.0f, 0.0f}, -1.9f},
        {{{0.3f, n, 0.1f, 0.6f, -0.7f, 0.2f, 0.9f, 0.05f, -0.4f}}, {1.0f, 0.0f, 0.0f}, 2.6f},
        {{{inf, 0.2f, 0.3f, 1e-30f, -2e-30f, 3e-30f, 4e18f, -3e18f, 1e18f}}, {-0.6f, 0.0f, 0.8f}, -0.004f},
        {{{-0.0f, 0.0f, -0.0f, 0.5f, 0.25f, -0.125f, 0.7f, 0.0f, -0.7f}}, {0.0f, 0.0f, 1.0f}, 0.0f},
        {{{0.11f, 0.97f, -0.2f, -0.99f, 0.1f, 0.05f, 0.04f, 0.2f, 0.98f}}, {0.57735f, -0.57735f, 0.57735f}, n},
    };
    int count = 0;
    for (const Case& c : cases) {
        for (int normalize = 0; normalize < 2; normalize++) {
            Mat3 got = c.m;
            if (normalize)
                ZDRotateAndNormalizeMat3(&got, &c.k, c.t);
            else
                ZDRotateMat3(&got, &c.k, c.t);
            const Mat3 want = RowByRowTurn(c.m, c.k, c.t, normalize != 0);
            EXPECT_TRUE(SameBits(got, want)) << "case " << count << ", normalize " << normalize;
        }
        count++;
    }
    // And a spread of general frames, axes and angles.
    uint32_t seed = 12345u;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 8388608.0f - 1.0f;   // -1 .. 1
    };
    for (int i = 0; i < 500; i++) {
        Mat3 m;
        for (float& e : m.m)
            e = 1.5f * next();
        Vec3 k{next(), next(), next()};
        const float len = sqrtf(k.x * k.x + k.y * k.y + k.z * k.z);
        k = Vec3{k.x / len, k.y / len, k.z / len};
        const float t = 3.5f * next();
        Mat3 got = m;
        ZDRotateAndNormalizeMat3(&got, &k, t);
        ASSERT_TRUE(SameBits(got, RowByRowTurn(m, k, t, true))) << "draw " << i;
        got = m;
        ZDRotateMat3(&got, &k, t);
        ASSERT_TRUE(SameBits(got, RowByRowTurn(m, k, t, false))) << "draw " << i;
    }
}

// The quaternion of (k sin(t/2), cos(t/2)) is the identity turned about k by
// t in exactly the sense of the rotate operations.
TEST(RotationConventions, QuatMatrixAndAxisRotationAgree)
{
    struct Case
    {
        Vec3 k;
        float t;
    };
    const Case cases[] = {{{0, 0, 1}, 0.7f}, {{1, 0, 0}, -1.2f}, {{0.36f, 0.48f, 0.8f}, 2.5f}};
    for (const Case& c : cases)
    {
        Mat3 viaAxis = Identity3();
        ZDRotateMat3(&viaAxis, &c.k, c.t);

        const Vec3 rv = {c.k.x * c.t, c.k.y * c.t, c.k.z * c.t};
        Quat q;
        ZDMakeQuatFromRotationVector(&q, &rv);
        Mat3 viaQuat;
        ZDMakeMat3FromQuat(&viaQuat, &q);
        ExpectMat3Near(viaQuat, viaAxis, 1e-6f);
    }

    // Turning the identity by pi/2 about its first row gives the
    // quaternion (0.70710677, 0, 0, 0.70710677).
    Mat3 m = Identity3();
    ZDRotateAndNormalizeMat3(&m, reinterpret_cast<const Vec3*>(&m.m[0]), PI_F / 2);
    Quat q;
    ZDMakeQuatFromMat3(&q, &m);
    EXPECT_FLOAT_EQ(q.x, 0.70710677f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_NEAR(q.z, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.w, 0.70710677f);
}

// ---------------------------------------------------------------------------
// Blending
// ---------------------------------------------------------------------------

TEST(BlendRotations, HalfwayToAHalfTurnIsAQuarterTurn)
{
    const Mat3 id = Identity3();
    const Mat3 halfZ = {{-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    Mat3 out;
    ZDBlendRotations(&out, &id, &halfZ, 0.5f);
    // (0,0,0,1) and (0,0,1,0) blend to (0,0,0.5,0.5), renormalised: the
    // identity turned by +pi/2 about z in the library's sense.
    ExpectRow(out, 0, {0, -1, 0}, 1e-6f);
    ExpectRow(out, 1, {1, 0, 0}, 1e-6f);
    ExpectRow(out, 2, {0, 0, 1}, 1e-6f);
}

TEST(BlendRotations, EndsReturnTheInputs)
{
    Mat3 a = Identity3(), b = Identity3();
    const Vec3 k1 = {0.6f, 0.8f, 0}, k2 = {0, 0.28f, 0.96f};
    ZDRotateAndNormalizeMat3(&a, &k1, 0.9f);
    ZDRotateAndNormalizeMat3(&b, &k2, -2.2f);
    Mat3 out;
    ZDBlendRotations(&out, &a, &b, 0.0f);
    ExpectMat3Near(out, a, 2e-6f);
    ZDBlendRotations(&out, &a, &b, 1.0f);
    ExpectMat3Near(out, b, 2e-6f);
}

TEST(BlendRotations, Aliasing)
{
    Mat3 a0 = Identity3(), b0 = Identity3();
    const Vec3 k1 = {0.6f, 0.8f, 0}, k2 = {0, 0.28f, 0.96f};
    ZDRotateAndNormalizeMat3(&a0, &k1, 0.9f);
    ZDRotateAndNormalizeMat3(&b0, &k2, -2.2f);
    Mat3 ref;
    ZDBlendRotations(&ref, &a0, &b0, 0.3f);

    Mat3 a = a0, b = b0;
    ZDBlendRotations(&a, &a, &b, 0.3f);
    EXPECT_TRUE(SameBits(a, ref)) << "out == a";
    a = a0;
    ZDBlendRotations(&b, &a, &b, 0.3f);
    EXPECT_TRUE(SameBits(b, ref)) << "out == b";
}

// Near a turn of 2pi/3 the conversion switches branch and the two nearly
// equal frames get quaternions of opposite sign; the blend must still go the
// short way and stay between them.
TEST(BlendRotations, TakesTheShortWayAcrossAConversionBranchChange)
{
    const float eps = 0.01f;
    const float angles[2] = {-(2 * PI_F / 3 - eps), -(2 * PI_F / 3 + eps)};
    Mat3 frames[2];
    for (int i = 0; i < 2; i++)
    {
        const Quat q = {sinf(0.5f * angles[i]), 0, 0, cosf(0.5f * angles[i])};
        ZDMakeMat3FromQuat(&frames[i], &q);
    }
    Quat qa, qb;
    ZDMakeQuatFromMat3(&qa, &frames[0]);
    ZDMakeQuatFromMat3(&qb, &frames[1]);
    ASSERT_LT(qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w, 0.0f) << "case must cross the branch change";

    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        Mat3 out;
        ZDBlendRotations(&out, &frames[0], &frames[1], t);
        for (int e = 0; e < 9; e++)
        {
            const float lo = fminf(frames[0].m[e], frames[1].m[e]) - 1e-5f;
            const float hi = fmaxf(frames[0].m[e], frames[1].m[e]) + 1e-5f;
            EXPECT_GE(out.m[e], lo) << "t " << t << " element " << e;
            EXPECT_LE(out.m[e], hi) << "t " << t << " element " << e;
        }
    }
}

TEST(BlendRotations, NaNFramesBlendToTheIdentity)
{
    // A blend whose length is NaN (or 0) falls back to the identity rather
    // than handing NaN to every bone that follows.
    Mat3 nanFrame = Identity3();
    for (float& e : nanFrame.m)
        e = NAN;
    Mat3 out;
    ZDBlendRotations(&out, &nanFrame, &nanFrame, 0.5f);
    EXPECT_TRUE(SameBits(out, Identity3()));
}

// ---------------------------------------------------------------------------
// Rotation vectors, angles
// ---------------------------------------------------------------------------

TEST(MakeQuatFromRotationVector, Cases)
{
    const Vec3 halfTurnZ = {0, 0, PI_F};
    Quat q;
    ZDMakeQuatFromRotationVector(&q, &halfTurnZ);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 1.0f);
    EXPECT_NEAR(q.w, 0.0f, 1e-7f); // cos(pi/2) in float

    const Vec3 zero = {0, 0, 0};
    ZDMakeQuatFromRotationVector(&q, &zero);
    EXPECT_TRUE(SameBits(q, (Quat{0, 0, 0, 1})));

    const Vec3 v = {0, 3, 4}; // angle 5 about (0, 0.6, 0.8)
    ZDMakeQuatFromRotationVector(&q, &v);
    EXPECT_FLOAT_EQ(q.y, 0.6f * sinf(2.5f));
    EXPECT_FLOAT_EQ(q.z, 0.8f * sinf(2.5f));
    EXPECT_FLOAT_EQ(q.w, cosf(2.5f));
}

TEST(ExtractEulerAngles, IdentityAndRoundTrip)
{
    float out[3] = {9, 9, 9};
    const Mat3 id = Identity3();
    ZDExtractEulerAngles(out, &id);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);

    // Frames whose rows are the columns of Ry(c) Rx(b) Rz(a), right-handed
    // turns about fixed axes, give (a, b, c) back.
    const float triples[][3] = {{0.3f, -0.4f, 1.1f}, {-2.5f, 1.2f, -0.2f}, {3.0f, 0.05f, 2.9f}};
    for (const auto& abc : triples)
    {
        const float a = abc[0], b = abc[1], c = abc[2];
        const double rz[9] = {cos(a), -sin(a), 0, sin(a), cos(a), 0, 0, 0, 1};
        const double rx[9] = {1, 0, 0, 0, cos(b), -sin(b), 0, sin(b), cos(b)};
        const double ry[9] = {cos(c), 0, sin(c), 0, 1, 0, -sin(c), 0, cos(c)};
        double t[9], r[9];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                t[3 * i + j] = rx[3 * i] * rz[j] + rx[3 * i + 1] * rz[3 + j] + rx[3 * i + 2] * rz[6 + j];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                r[3 * i + j] = ry[3 * i] * t[j] + ry[3 * i + 1] * t[3 + j] + ry[3 * i + 2] * t[6 + j];
        Mat3 m;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                m.m[3 * i + j] = (float)r[3 * j + i]; // rows = columns
        ZDExtractEulerAngles(out, &m);
        EXPECT_NEAR(out[0], a, 1e-5f);
        EXPECT_NEAR(out[1], b, 1e-5f);
        EXPECT_NEAR(out[2], c, 1e-5f);
    }
}

TEST(AngleDifference, WrapsOnceAndHalfTurnIsNegative)
{
    struct Case
    {
        float a, b, want;
    };
    const Case cases[] = {
        {-3.0f, 3.0f, 0.2831853f},
        {3.0f, -3.0f, -0.2831853f},
        {0.5f, 0.25f, 0.25f},
        {1.0f, -1.0f, 2.0f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AngleDifference(c.a, c.b), c.want) << c.a << " - " << c.b;

    // Half a turn apart comes out negative, never +pi. These are exact to
    // the bit: the wrap adds 2pi in double and rounds to float, so which
    // side was wrapped shows in the last place.
    EXPECT_EQ(AngleDifference(PI_F, 0.0f), -3.1415927f);
    EXPECT_EQ(AngleDifference(0.0f, PI_F), -3.1415925f); // both sides wrapped
    EXPECT_EQ(AngleDifference(-PI_F, 0.0f), 3.1415925f); // wrapped a rounds below pi: no second wrap
    for (float a : {-3.0f, -1.0f, 0.0f, 1.0f, 3.0f})
    {
        for (float b : {-3.1f, -2.0f, 0.5f, 2.0f, 3.1f})
        {
            const float got = AngleDifference(a, b);
            EXPECT_GE(got, -PI_F) << a << " - " << b;
            EXPECT_LT(got, PI_F) << a << " - " << b;
        }
    }
}
