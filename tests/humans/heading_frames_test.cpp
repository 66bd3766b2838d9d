// The heading frames kept for reuse give back exactly the frame the turn of
// their own yaw makes, whatever the order and number of headings asked for.
#include <cstring>

#include "humans/body_frames.h"
#include "humans_fixture.h"

namespace {

using HeadingFramesTest = HumansTest;

Mat3 TurnedIdentity(float yaw)
{
    Mat3 m = IdentityMat3();
    const Vec3 up{0, 1, 0};
    ZDRotateAndNormalizeMat3(&m, &up, yaw);
    return m;
}

void ExpectSameBits(const Mat3& got, const Mat3& wanted, float yaw, int call)
{
    EXPECT_EQ(std::memcmp(&got, &wanted, sizeof got), 0) << "yaw " << yaw << ", call " << call;
}

TEST_F(HeadingFramesTest, EveryFrameIsItsOwnYawsTurnAcrossRepeatsAndReplacements)
{
    // Eleven headings, more than are kept, asked for with repeats in the
    // order a human's step asks (his yaw again and again between others),
    // so that every record is replaced and asked for again afterwards.
    const float yaws[] = {0.3f,  -1.7f, 0.3f,  2.9f,   0.0f,  -0.0f, 0.3f,   1.1f,  -2.25f, 0.61f, 3.0f,
                          -0.4f, 0.3f,  -1.7f, 2.9f,   1e-7f, 0.3f,  -3.1f,  0.61f, 0.0f,   -1.7f, 0.3f};
    int call = 0;
    for (int round = 0; round < 2; round++)
        for (const float yaw : yaws)
            ExpectSameBits(HeadingFrame(yaw), TurnedIdentity(yaw), yaw, call++);
}

TEST_F(HeadingFramesTest, AFrameOfGeneralYawHasItsRows)
{
    // The heading of 0.7: x row (cos, 0, sin), z row (-sin, 0, cos).
    const Mat3 m = HeadingFrame(0.7f);
    EXPECT_NEAR(m.m[0], std::cos(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[2], std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[6], -std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[8], std::cos(0.7f), 1e-6f);
    EXPECT_EQ(m.m[4], 1.0f);
}

TEST_F(HeadingFramesTest, TheResetForgetsTheKeptFrames)
{
    HeadingFrame(1.25f);
    ResetHeadingFrames();
    ExpectSameBits(HeadingFrame(-0.5f), TurnedIdentity(-0.5f), -0.5f, 0);
    ExpectSameBits(HeadingFrame(1.25f), TurnedIdentity(1.25f), 1.25f, 1);
}

}  // namespace
