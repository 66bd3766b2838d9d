// Quantizer goldens: exact codes and bit costs of the angle, delta,
// clamped, rotation, octant and direction coders, and their round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "net/bit_stream.h"
#include "net/net_reset.h"
#include "net/quantizers.h"
#include "net/state_records.h"

namespace {

class QuantizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        BeginMessage(5);
    }
    static int BitsWritten() { return (sendStream.size - MESSAGE_HEADER_SIZE) * 8 + sendStream.writeBit; }
    static void Deliver()
    {
        const int32_t size = SentMessageSize();
        std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
        BeginReading(size);
        int32_t type;
        ReadBits(&type, 8);
    }
    static int32_t FirstBits(int n)
    {
        Deliver();
        int32_t v = 0;
        ReadBits(&v, n);
        return v;
    }
};

TEST_F(QuantizerTest, AngleCodes)
{
    const float pi = 3.14159265358979f;
    struct Case { float angle; int n; int32_t code; float back; };
    const Case cases[] = {
        {pi, 16, 16384, pi},
        {-pi, 16, 16384 | 0x8000, -pi},
        {2 * pi, 16, 0, 0.0f},
        {-0.0f, 16, 0, 0.0f},
        {pi / 2, 24, 1 << 21, pi / 2},
        // General angles truncate toward zero: 5215.19, 814.87 and 325.95
        // steps of a turn over 2^(n-1).
        {1.0f, 16, 5215, 0.99996373f},
        {-2.5f, 12, 814 | 0x800, -2.4973207f},
        {4.0f, 10, 325, 3.9883500f},
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        WriteAngle(c.angle, c.n);
        EXPECT_EQ(BitsWritten(), c.n);
        EXPECT_EQ(FirstBits(c.n), c.code) << c.angle;
        Deliver();
        float back = 99.0f;
        ReadAngle(&back, c.n);
        EXPECT_NEAR(back, c.back, 1e-4f) << c.angle;
    }
}

TEST_F(QuantizerTest, DeltaIntCostsAndValues)
{
    constexpr int W = 28;
    struct Case { int32_t value; int32_t reference; int allowed; int bits; int32_t readBack; };
    const Case cases[] = {
        {107, 100, 1, 5, 107},
        {92, 100, 1, 5, 92},
        {108, 100, 1, 11, 108},
        {-156, 100, 1, 11, -156},
        {356, 100, 1, W + 2, 356},
        {100, 100, 0, W + 2, 100},
        // The absolute form of a signed field is sign-extended.
        {-1, 5000, 1, W + 2, -1},
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        WriteDeltaInt(c.value, c.reference, c.allowed, W);
        EXPECT_EQ(BitsWritten(), c.bits) << c.value;
        Deliver();
        int32_t back = 12345;
        ReadDeltaInt(&back, c.reference, W);
        EXPECT_EQ(back, c.readBack) << c.value;
    }
}

// Writer and reader agree on every value a field can hold, in each of the
// three forms: near the reference, at the edges of both escape widths, and in
// the absolute form at both ends of the signed and the unsigned range.
TEST_F(QuantizerTest, DeltaIntRoundTripsEveryForm)
{
    struct Case { int w; int isSigned; int32_t value; int32_t reference; int allowed; int bits; };
    const int32_t lo28 = -(1 << 27), hi28 = (1 << 27) - 1;
    const Case cases[] = {
        // 4-bit delta edges, 9-bit delta edges, first absolute values past them.
        {28, 1, -8, 0, 1, 5}, {28, 1, 7, 0, 1, 5}, {28, 1, -9, 0, 1, 11}, {28, 1, 8, 0, 1, 11},
        {28, 1, -256, 0, 1, 11}, {28, 1, 255, 0, 1, 11}, {28, 1, -257, 0, 1, 30}, {28, 1, 256, 0, 1, 30},
        // Negative positions (below ground, west of the origin) in absolute form.
        {28, 1, -1, 0, 0, 30}, {28, 1, -300, 0, 1, 30}, {28, 1, lo28, 0, 1, 30}, {28, 1, hi28, 0, 1, 30},
        {28, 1, lo28, hi28, 1, 30}, {28, 1, hi28, lo28, 1, 30}, {28, 1, -5, -3, 1, 5}, {28, 1, -4000, 4000, 1, 30},
        // A delta across zero.
        {28, 1, -100, 100, 1, 11}, {28, 1, 3, -4, 1, 5},
        // Unsigned 8-bit fields keep their top half.
        {8, 0, 255, 0, 0, 10}, {8, 0, 128, 0, 1, 11}, {8, 0, 255, 0, 1, 11}, {8, 0, 200, 195, 1, 5},
        {8, 0, 0, 255, 1, 11}, {8, 0, 127, 0, 0, 10}, {8, 0, 0, 0, 0, 10},
        // Signed 8-bit: the sign bit of the absolute form.
        {8, 1, -128, 0, 0, 10}, {8, 1, 127, 0, 0, 10}, {8, 1, -1, 0, 0, 10},
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        WriteDeltaInt(c.value, c.reference, c.allowed, c.w);
        EXPECT_EQ(BitsWritten(), c.bits) << c.value << " against " << c.reference;
        Deliver();
        int32_t back = 12345;
        if (c.isSigned)
            ReadDeltaInt(&back, c.reference, c.w);
        else
            ReadDeltaUnsigned(&back, c.reference, c.w);
        EXPECT_EQ(back, c.value) << "w " << c.w << " reference " << c.reference;
    }
}

TEST_F(QuantizerTest, AdaptiveDeltaCostsAndSignExtension)
{
    constexpr int W = 14;
    struct Case { int zeroFlag; int32_t value; int32_t reference; int allowed; int bits; };
    const Case cases[] = {
        {0, 7, 0, 1, 5}, {0, -8, 0, 1, 5}, {0, 8, 0, 1, 10}, {0, -128, 0, 1, 10},
        {0, 128, 0, 1, W + 2}, {0, -1, 5000, 1, W + 2}, {0, 3, 3, 0, W + 2},
        {1, 3, 3, 1, 1}, {1, 7, 0, 1, 6}, {1, 128, 0, 1, W + 3}, {1, 3, 3, 0, W + 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetDeltaParameters(&deltaEncode, 4, 8, c.zeroFlag), 1);
        ASSERT_EQ(SetDeltaParameters(&deltaDecode, 4, 8, c.zeroFlag), 1);
        BeginMessage(5);
        WriteAdaptiveDelta(c.value, c.reference, c.allowed, W);
        EXPECT_EQ(BitsWritten(), c.bits) << c.value << " flag " << c.zeroFlag;
        Deliver();
        int32_t back = 12345;
        ReadAdaptiveDelta(&back, c.reference, W);
        EXPECT_EQ(back, c.value) << c.value;   // -1 comes back negative here
    }
}

// Widths from a server's header never reach the encoder, and nonsense
// widths are refused (a width of 0 would shift by -1).
TEST_F(QuantizerTest, DecoderWidthsAreCheckedAndKeptApart)
{
    const DeltaParameters before = deltaEncode;
    EXPECT_EQ(SetDeltaParameters(&deltaDecode, 0, 8, 0), 0);
    EXPECT_EQ(SetDeltaParameters(&deltaDecode, 9, 8, 0), 0);
    EXPECT_EQ(SetDeltaParameters(&deltaDecode, 4, 16, 0), 0);
    EXPECT_EQ(SetDeltaParameters(&deltaDecode, 2, 6, 1), 1);
    EXPECT_EQ(deltaDecode.smallLimit, 2);
    EXPECT_EQ(deltaDecode.mediumLimit, 32);
    EXPECT_EQ(std::memcmp(&before, &deltaEncode, sizeof before), 0);
    EXPECT_EQ(deltaEncode.smallBits, 4);
    EXPECT_EQ(deltaEncode.mediumBits, 8);
}

TEST_F(QuantizerTest, ClampedScalarSaturatesAndVectorAddsReference)
{
    WriteClampedScalar(20.0f, 10.0f, 8);
    WriteClampedScalar(-20.0f, 10.0f, 8);
    WriteClampedScalar(2.5f, 10.0f, 8);
    const Vec3 v = {1.5f, -2.25f, 0.0f}, ref = {1.0f, 1.0f, 1.0f};
    WriteClampedVector(&v, &ref, 4.0f, 12);
    Deliver();
    int32_t code;
    ReadBits(&code, 8);
    EXPECT_EQ(code, 127);
    ReadBits(&code, 8);
    EXPECT_EQ(code, 127 | 128);
    Deliver();
    float s = 0;
    ReadClampedScalar(&s, 10.0f, 8);
    EXPECT_NEAR(s, 127.0f / 12.8f, 1e-5f);
    EXPECT_LT(s, 10.0f);
    ReadClampedScalar(&s, 10.0f, 8);
    EXPECT_LT(s, -9.9f);
    ReadClampedScalar(&s, 10.0f, 8);
    EXPECT_FLOAT_EQ(s, 2.5f);
    Vec3 back = {};
    ReadClampedVector(&back, &ref, 4.0f, 12);
    EXPECT_NEAR(back.x, 1.5f, 1e-3f);
    EXPECT_NEAR(back.y, -2.25f, 1e-3f);
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
}

Mat3 Rotation(float axisX, float axisY, float axisZ, float angle)
{
    const float s = std::sin(angle / 2);
    const Quat q = {axisX * s, axisY * s, axisZ * s, std::cos(angle / 2)};
    Mat3 m;
    ZDMakeMat3FromQuat(&m, &q);
    return m;
}

void ExpectNearMatrix(const Mat3& a, const Mat3& b, float tolerance)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST_F(QuantizerTest, RotationPackingGoldens)
{
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Mat3 halfTurnX = {{1, 0, 0, 0, -1, 0, 0, 0, -1}};
    RotationRecord r;
    PackRotation(&r, &identity);
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(r.part[0], 0);
    EXPECT_EQ(r.part[1], 0);
    EXPECT_EQ(r.part[2], 0);
    Mat3 back;
    UnpackRotation(&back, &r);
    ExpectNearMatrix(back, identity, 1e-6f);
    PackRotation(&r, &halfTurnX);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.part[0], 0);
    UnpackRotation(&back, &r);
    ExpectNearMatrix(back, halfTurnX, 1e-6f);

    // |x| = |y| largest: the lower index wins. Parts are w, y, z with x skipped.
    const Mat3 tie = {{0, 1, 0, 1, 0, 0, 0, 0, -1}};   // half turn about (1, 1, 0)
    PackRotation(&r, &tie);
    EXPECT_EQ(r.index, 0);
    EXPECT_NEAR(r.part[1], 4095, 1);   // y = 0.7071 x 8191 / sqrt 2

    // A quarter turn about z: q = (0, 0, 0.7071, 0.7071): index 2, parts w, y, x.
    const Mat3 quarter = Rotation(0, 0, 1, 1.5707963f);
    PackRotation(&r, &quarter);
    EXPECT_EQ(r.index, 2);
    EXPECT_NEAR(r.part[0], 4095, 1);
    UnpackRotation(&back, &r);
    ExpectNearMatrix(back, quarter, 1e-3f);
    PackRotationBits(&r, &quarter, 12);
    EXPECT_EQ(r.index, 2);
    EXPECT_NEAR(r.part[0], (int)(0.70710678 * 1447.447581088863), 1);
    UnpackRotationBits(&back, &r, 12);
    ExpectNearMatrix(back, quarter, 4e-3f);

    // Degenerate records still decode: all parts zero with index 0 is a half turn.
    const RotationRecord zero = {1, {0, 0, 0}};
    UnpackRotation(&back, &zero);
    const Mat3 halfTurnY = {{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    ExpectNearMatrix(back, halfTurnY, 1e-6f);
    const RotationRecord tooBig = {3, {9000, 9000, 9000}};
    UnpackRotation(&back, &tooBig);
    EXPECT_TRUE(std::isfinite(back.m[0]));
}

TEST_F(QuantizerTest, RotationPartsOfAGeneralTurnInRecordOrder)
{
    // q = (0.1, -0.3, 0.9, 0.3): z is largest, so the parts are w, y, x, each
    // of a different value or sign, so any swap or lost sign shows.
    const Quat q = {0.1f, -0.3f, 0.9f, 0.3f};
    Mat3 m;
    ZDMakeMat3FromQuat(&m, &q);
    RotationRecord r;
    PackRotation(&r, &m);
    EXPECT_EQ(r.index, 2);
    EXPECT_NEAR(r.part[0], 1737, 1);   // 0.3 x 8191 / sqrt 2 = 1737.57
    EXPECT_NEAR(r.part[1], -1737, 1);
    EXPECT_NEAR(r.part[2], 579, 1);    // 0.1 x 8191 / sqrt 2 = 579.19
    Mat3 back;
    UnpackRotation(&back, &r);
    ExpectNearMatrix(back, m, 1e-3f);

    PackRotationBits(&r, &m, 12);
    EXPECT_EQ(r.index, 2);
    EXPECT_NEAR(r.part[0], 434, 1);    // 0.3 x 2047 / sqrt 2 = 434.23
    EXPECT_NEAR(r.part[1], -434, 1);
    EXPECT_NEAR(r.part[2], 144, 1);    // 0.1 x 2047 / sqrt 2 = 144.74
    UnpackRotationBits(&back, &r, 12);
    ExpectNearMatrix(back, m, 4e-3f);
}

// The smallest three of a rotation the long way: its quaternion, the
// largest component made positive, then the other three in the order
// w, y, z, x with the largest left out, scaled as each record scales them.
RotationRecord SmallestThreeTheLongWay(const Mat3& m, int n)
{
    Quat quat;
    ZDMakeQuatFromMat3(&quat, &m);
    float q[4] = {quat.x, quat.y, quat.z, quat.w};
    int best = 0;
    for (int c = 1; c < 4; c++)
        if (std::fabs(q[c]) > std::fabs(q[best]))
            best = c;
    if (q[best] < 0.0f)
        for (float& c : q)
            c = -c;
    RotationRecord r = {best, {0, 0, 0}};
    int k = 0;
    for (int c : {3, 1, 2, 0}) {
        if (c == best)
            continue;
        r.part[k++] = n == 0 ? (int32_t)((double)q[c] * 5791.911644699011)
                             : (int32_t)((double)q[c] * 0.7071067811865476 * (double)((1 << (n - 1)) - 1));
    }
    return r;
}

void ExpectSameRecord(const RotationRecord& a, const RotationRecord& b)
{
    EXPECT_EQ(a.index, b.index);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(a.part[k], b.part[k]) << "part " << k;
}

// Turns about uneven axes by uneven angles, so that each component in turn
// is the largest, with either sign, and the rest differ in size and sign.
TEST_F(QuantizerTest, RecordsOfGeneralTurnsAreTheSmallestThreeOfTheirQuaternion)
{
    uint32_t x = 0x2545F491u;
    auto next = [&x]() {
        x = x * 1664525u + 1013904223u;
        return (float)(x >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    int largest[4][2] = {};
    for (int i = 0; i < 4000; i++) {
        const float ax = next(), ay = next(), az = next();
        const float length = std::sqrt(ax * ax + ay * ay + az * az);
        if (length < 0.05f)
            continue;
        const Mat3 m = Rotation(ax / length, ay / length, az / length, 3.14159265f * 2.0f * next());
        SCOPED_TRACE(testing::Message() << "turn " << i);
        RotationRecord full, bits, bothFull, bothBits, nine;
        PackRotation(&full, &m);
        PackRotationBits(&bits, &m, BONE_ROTATION_BITS);
        PackRotationBits(&nine, &m, 9);
        PackRotationBoth(&bothFull, &bothBits, &m, BONE_ROTATION_BITS);
        ExpectSameRecord(full, SmallestThreeTheLongWay(m, 0));
        ExpectSameRecord(bits, SmallestThreeTheLongWay(m, BONE_ROTATION_BITS));
        ExpectSameRecord(nine, SmallestThreeTheLongWay(m, 9));
        ExpectSameRecord(bothFull, full);
        ExpectSameRecord(bothBits, bits);
        Quat q;
        ZDMakeQuatFromMat3(&q, &m);
        const float c[4] = {q.x, q.y, q.z, q.w};
        largest[full.index][c[full.index] < 0.0f] += 1;
    }
    // A largest w comes from the trace, never negative.
    for (int index = 0; index < 4; index++)
        for (int negative = 0; negative < (index == 3 ? 1 : 2); negative++)
            EXPECT_GT(largest[index][negative], 20) << "index " << index << " negative " << negative;
}

TEST_F(QuantizerTest, StreamRotationRoundTrip)
{
    const Mat3 m = Rotation(0.48f, 0.6f, 0.64f, 2.0f);
    WriteRotation(&m);
    EXPECT_EQ(BitsWritten(), 2 + 3 * 14);
    Deliver();
    Mat3 back = {};
    ReadRotation(&back);
    ExpectNearMatrix(back, m, 1e-3f);
}

TEST_F(QuantizerTest, OctantNormalGoldens)
{
    const Vec3 up = {0, 1, 0};
    WriteOctantNormal(&up, 13);
    EXPECT_EQ(FirstBits(13), 0);
    Deliver();
    Vec3 back = {};
    ReadOctantNormal(&back, 13);
    EXPECT_NEAR(back.x, 0.01636f, 2e-4f);
    EXPECT_NEAR(back.y, 0.99973f, 2e-4f);
    EXPECT_NEAR(back.z, 0.01636f, 2e-4f);

    BeginMessage(5);
    const Vec3 east = {1, 0, 0};
    WriteOctantNormal(&east, 13);
    EXPECT_EQ(FirstBits(13), 0x0AA8);   // octant 0, child 1 at all five levels

    // No unit normal comes back more than about 2.5 degrees away at 13 bits.
    for (int i = 0; i < 200; i++) {
        const float a = 0.37f * i, b = 0.11f * i - 1.0f;
        const Vec3 n = {std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
        BeginMessage(5);
        WriteOctantNormal(&n, 13);
        Deliver();
        ReadOctantNormal(&back, 13);
        const float dot = n.x * back.x + n.y * back.y + n.z * back.z;
        EXPECT_GT(dot, std::cos(2.6f * 3.14159265f / 180.0f)) << i;
    }
}

TEST_F(QuantizerTest, DirectionRecords)
{
    struct Case { Vec3 v; int32_t axis; int32_t a; int32_t b; };
    const Case cases[] = {
        {{0.5f, -2.0f, 1.0f}, 1 + 4, 2 * 63, 2 * 127},
        {{-1.0f, 0.5f, -0.25f}, 0 + 4, 2 * 127, 2 * 63 + 1},
        {{0.0f, 0.0f, 3.0f}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        DirectionRecord r;
        PackDirection(&r, &c.v, 8);
        EXPECT_EQ(r.axis, c.axis);
        EXPECT_EQ(r.a, c.a);
        EXPECT_EQ(r.b, c.b);
        Vec3 back;
        UnpackDirection(&r, &back, 8);
        const float length = std::sqrt(c.v.x * c.v.x + c.v.y * c.v.y + c.v.z * c.v.z);
        EXPECT_NEAR(back.x, c.v.x / length, 0.01f);
        EXPECT_NEAR(back.y, c.v.y / length, 0.01f);
        EXPECT_NEAR(back.z, c.v.z / length, 0.01f);
    }
}

}  // namespace
