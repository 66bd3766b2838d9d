// The decoders fed hand-made bit patterns (not their own writers' output):
// angles at the sign bit and the top of the range, the three delta prefixes
// at their extremes, rotations with zero components, the coarsest octant normal and an
// axis direction with zero ratios.
#include <gtest/gtest.h>

#include <cmath>

#include "codec_test_support.h"
#include "net/quantizers.h"

namespace {

class CodecReadersTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCodecTables(); }
    void TearDown() override { ResetCodecTables(); }
    static void Put(int32_t v, int n) { WriteBits(&v, n); }
};

TEST_F(CodecReadersTest, AnglesFromRawCodes)
{
    struct Case
    {
        int32_t code;
        int n;
        double want;
        bool negative;
    };
    const double step16 = 6.28318530718 / 32768.0;
    const Case cases[] = {
        {0x8000, 16, 0.0, true},                   // the sign alone: -0.0
        {0x7FFF, 16, step16 * 32767.0, false},     // just under 2 pi
        {0xFFFF, 16, step16 * 32767.0, true},
        {1, 16, step16, false},
        {0x800001, 24, 6.28318530718 / 8388608.0, true},
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        Put(c.code, c.n);
        Deliver();
        float back = 99.0f;
        ReadAngle(&back, c.n);
        EXPECT_NEAR(back, c.negative ? -c.want : c.want, 1e-6) << std::hex << c.code;
        EXPECT_EQ(std::signbit(back), c.negative) << std::hex << c.code;
    }
}

TEST_F(CodecReadersTest, DeltaPrefixesAtTheirExtremes)
{
    struct Case
    {
        int32_t prefixBits;   // written first, LSB first
        int prefixLength;
        int32_t payload;
        int payloadLength;
        int32_t base;
        int32_t want;
    };
    const Case cases[] = {
        {0, 1, 8, 4, 1000, 992},                 // 0: short, 8 is -8
        {0, 1, 7, 4, 1000, 1007},
        {1, 2, 256, 9, 1000, 744},               // 10: long, 256 is -256
        {1, 2, 255, 9, 1000, 1255},
        {3, 2, (1 << 27) + 5, 28, 1000, (1 << 27) + 5},   // 11: absolute, unsigned
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        Put(c.prefixBits, c.prefixLength);
        Put(c.payload, c.payloadLength);
        Deliver();
        int32_t back = -1;
        ReadDeltaUnsigned(&back, c.base, 28);
        EXPECT_EQ(back, c.want) << c.payload;
    }
}

// With the three sent components 0 the largest is rebuilt as 1: the
// quaternion is the unit along that component, a half turn about x, y or z
// for indices 0 to 2 and the identity only for w.
TEST_F(CodecReadersTest, ZeroComponentsGiveTheUnitQuaternionOfTheIndex)
{
    const float diagonals[4][3] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, 1, 1}};
    for (int index = 0; index < 4; index++) {
        const RotationRecord r{index, {0, 0, 0}};
        Mat3 m;
        UnpackRotation(&m, &r);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                EXPECT_NEAR(m.m[3 * row + col], row == col ? diagonals[index][row] : 0.0f, 1e-6f)
                    << "index " << index << " element " << row << "," << col;
    }
}

TEST_F(CodecReadersTest, CoarsestOctantNormalIsTheOctantsDiagonal)
{
    const float d = 1.0f / std::sqrt(3.0f);
    struct Case
    {
        int32_t octant;
        Vec3 want;
    };
    // Octant = (x < 0) + 2 (z < 0) + 4 (y < 0).
    const Case cases[] = {
        {0, {d, d, d}}, {1, {-d, d, d}}, {2, {d, d, -d}}, {5, {-d, -d, d}}, {7, {-d, -d, -d}},
    };
    for (const Case& c : cases) {
        BeginMessage(5);
        Put(c.octant, 3);
        Deliver();
        Vec3 n{0, 0, 0};
        ReadOctantNormal(&n, 3);
        EXPECT_NEAR(n.x, c.want.x, 1e-5f) << c.octant;
        EXPECT_NEAR(n.y, c.want.y, 1e-5f) << c.octant;
        EXPECT_NEAR(n.z, c.want.z, 1e-5f) << c.octant;
    }
}

TEST_F(CodecReadersTest, ZeroRatiosGiveTheSignedDominantAxis)
{
    struct Case
    {
        int32_t axisWord;
        Vec3 want;
    };
    const Case cases[] = {
        {0, {1, 0, 0}}, {4, {-1, 0, 0}}, {1, {0, 1, 0}}, {5, {0, -1, 0}}, {2, {0, 0, 1}}, {6, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const DirectionRecord r{c.axisWord, 0, 0};
        Vec3 v{9, 9, 9};
        UnpackDirection(&r, &v, 8);
        EXPECT_FLOAT_EQ(v.x, c.want.x) << c.axisWord;
        EXPECT_FLOAT_EQ(v.y, c.want.y) << c.axisWord;
        EXPECT_FLOAT_EQ(v.z, c.want.z) << c.axisWord;
    }
}

}  // namespace
