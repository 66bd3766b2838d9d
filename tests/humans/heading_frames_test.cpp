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

// The foot frame as the turns make it: the heading, then -pitch about the
// turned x row.
void TurnedFootFrame(float heading, float pitch, Mat3* frame, Quat* quat)
{
    *frame = TurnedIdentity(heading);
    const Vec3 side{frame->m[0], frame->m[1], frame->m[2]};
    ZDRotateAndNormalizeMat3(frame, &side, -pitch);
    ZDMakeQuatFromMat3(quat, frame);
}

void ExpectSameFootFrame(float heading, float pitch, int call)
{
    Mat3 frame;
    Quat quat;
    FootFrame(heading, pitch, &frame, &quat);
    Mat3 wantedFrame;
    Quat wantedQuat;
    TurnedFootFrame(heading, pitch, &wantedFrame, &wantedQuat);
    EXPECT_EQ(std::memcmp(&frame, &wantedFrame, sizeof frame), 0)
        << "heading " << heading << ", pitch " << pitch << ", call " << call;
    EXPECT_EQ(std::memcmp(&quat, &wantedQuat, sizeof quat), 0)
        << "heading " << heading << ", pitch " << pitch << ", call " << call;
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

TEST_F(HeadingFramesTest, EveryFootFrameIsItsOwnHeadingAndPitchsTurnAcrossRepeatsAndReplacements)
{
    // Headings and pitches asked for in pairs, more pairs than are kept,
    // with the same heading under other pitches and the same pitch under
    // other headings (and -0 apart from 0), so that a record matched by
    // one value alone would give the wrong frame.
    const float pairs[][2] = {{0.3f, 0.2f},    {0.3f, -0.2f},  {-1.7f, 0.2f},  {0.3f, 0.2f},   {2.9f, 0.0f},
                              {2.9f, -0.0f},   {0.0f, 0.45f},  {-0.0f, 0.45f}, {1.1f, -0.33f}, {-2.25f, 0.1f},
                              {0.61f, 0.61f},  {3.0f, -0.05f}, {0.3f, -0.2f},  {-1.7f, 0.2f},  {0.2f, 0.3f},
                              {-3.1f, 0.25f},  {0.3f, 0.2f},   {1.1f, -0.33f}, {2.9f, 0.0f},   {0.61f, 0.61f}};
    int call = 0;
    for (int round = 0; round < 2; round++)
        for (const auto& pair : pairs)
            ExpectSameFootFrame(pair[0], pair[1], call++);
}

TEST_F(HeadingFramesTest, AFootFrameOfGeneralHeadingAndPitchHasItsRows)
{
    // Heading 0.7, pitch 0.4: the x row is the heading's; the y row tips
    // away from the heading's z row (-sin 0.7, 0, cos 0.7) by the pitch.
    Mat3 m;
    Quat q;
    FootFrame(0.7f, 0.4f, &m, &q);
    EXPECT_NEAR(m.m[0], std::cos(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2], std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[4], std::cos(0.4f), 1e-6f);
    EXPECT_NEAR(m.m[3], -std::sin(0.4f) * std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(m.m[5], std::sin(0.4f) * std::cos(0.7f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt((1.0f + m.m[0] + m.m[4] + m.m[8]) / 4.0f), 1e-6f);
}

TEST_F(HeadingFramesTest, TheResetForgetsTheKeptFrames)
{
    HeadingFrame(1.25f);
    ResetHeadingFrames();
    ExpectSameBits(HeadingFrame(-0.5f), TurnedIdentity(-0.5f), -0.5f, 0);
    ExpectSameBits(HeadingFrame(1.25f), TurnedIdentity(1.25f), 1.25f, 1);
    Mat3 m;
    Quat q;
    FootFrame(1.25f, 0.3f, &m, &q);
    ResetHeadingFrames();
    ExpectSameFootFrame(-0.5f, 0.15f, 0);
    ExpectSameFootFrame(1.25f, 0.3f, 1);
}

}  // namespace
