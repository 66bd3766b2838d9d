#include <cmath>
#include <vector>

#include "audio_fixture.h"

namespace {

class MixerTest : public AudioTest {
protected:
    // A constant (DC) sound of frames samples at level in slot.
    void ConstantSound(int slot, int32_t frames, float level, float refDistance)
    {
        std::vector<int16_t> pcm((size_t)frames, (int16_t)(level * 32767));
        ZDSetSoundPcm16(slot, 2 * frames, pcm.data(), refDistance);
    }
    void Mix(int32_t frames = 1024)
    {
        out.assign(2 * (size_t)frames, 0.0f);
        ZDMixFrames(out.data(), frames);
    }
    std::vector<float> out;
};

TEST_F(MixerTest, ADistantSoundStartsWithItsDistanceDelayOfSilence)
{
    ConstantSound(1, 60000, 0.5f, 200.0f);
    masterGain = 1.0f;
    const Vec3 at{0, 0, -100};
    ASSERT_EQ(ZDPlaySound(1, &at, 1.0f, 1.0f, 0), 0);
    // (100 + 8) x 139.94169 = 15113.7: samples 0..15112 are silent.
    std::vector<float> left;
    for (int b = 0; b < 16; b++) {
        Mix();
        for (int i = 0; i < 1024; i++)
            left.push_back(out[2 * (size_t)i]);
    }
    int first = -1;
    for (size_t i = 0; i < left.size() && first < 0; i++)
        if (left[i] != 0.0f)
            first = (int)i;
    EXPECT_EQ(first, 15113);
}

TEST_F(MixerTest, TalkerVoicesLagSixteenUnitsWhateverTheirMotion)
{
    ConstantSound(TALKER_RING_FIRST_SLOT, 0x40000, 0.5f, 6.0f);
    masterGain = 1.0f;
    const Vec3 at{0, 0, -2};
    ZDStartVoiceAt(TALKER_VOICE_FIRST + 3, TALKER_RING_FIRST_SLOT, &at, 1.0f, 1.0f, 1);
    mixerVoices[TALKER_VOICE_FIRST + 3].velocity = Vec3{0, 0, 40};   // rushing at the listener
    Mix();
    Mix();
    Mix();
    // 16 x 139.94169 = 2239.07: the first 2239 samples are silent.
    int first = -1;
    for (int i = 0; i < 1024 && first < 0; i++)
        if (out[2 * (size_t)i] != 0.0f)
            first = 2048 + i;
    EXPECT_EQ(first, 2239);
    // Read at rate 1: the reader keeps exactly its lead-in behind the writer.
    const MixerVoice* v = &mixerVoices[TALKER_VOICE_FIRST + 3];
    EXPECT_FLOAT_EQ(v->readPos, 3 * 1024 - 2239);
}

TEST_F(MixerTest, DirectionPicksTheAzimuthAndElevationCells)
{
    static HrtfFile f;
    MakeShadowHrtf(&f, 9, 16);
    const std::vector<uint8_t> bytes = HrtfImage(&f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    ConstantSound(1, 40000, 0.5f, 10.0f);
    struct Case {
        Vec3 at;
        int elevation, azimuth;
    };
    const Case cases[] = {
        {{5, 0, 0}, 4, 4},      // +x: a quarter turn, level: int(9 / 2)
        {{0, 0, -5}, 4, 0},     // straight ahead
        {{-5, 0, 0}, 4, 12},    // left
        {{0, 0, 5}, 4, 8},      // behind
        {{0, 5, 0}, 8, 8},      // straight up: the top elevation; atan2(0, -0) is pi, half a turn
        {{0, -5, 0}, 0, 8},     // straight down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + 10 * c.at.y + 100 * c.at.z);
        ResetMixer();
        const int v = ZDPlaySound(1, &c.at, 1.0f, 1.0f, 0);
        ASSERT_GE(v, 0);
        Mix();
        EXPECT_EQ(mixerVoices[v].elevation, c.elevation);
        EXPECT_EQ(mixerVoices[v].azimuth, c.azimuth);
    }
}

TEST_F(MixerTest, TheFilterWeightsTheNewestInputWithTheLastTap)
{
    // One direction, two taps: 0.5 (tap 31) on the newest input, 0.25
    // (tap 30) on the one before.
    static HrtfFile f;
    f = HrtfFile{};
    f.taps = 32;
    f.elevations = 1;
    f.azimuths[0] = 1;
    f.coefficients[31] = 16384;
    f.coefficients[30] = 8192;
    const std::vector<uint8_t> bytes = HrtfImage(&f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    ConstantSound(1, 40000, 0.5f, 10.0f);
    masterGain = 1.0f;
    const Vec3 at{0, 0, 0};
    ASSERT_GE(ZDPlaySound(1, &at, 1.0f, 1.0f, 1), 0);
    Mix(2048);
    // 8 x 139.94169 = 1119.5 samples of lead-in, then the constant 0.5 x
    // 32767 / 32768: first only through tap 31, then through both taps. The
    // 16-bit upper halves truncate by a unit at most per product.
    const float level = 0.5f * 32767.0f / 32768.0f;
    EXPECT_EQ(out[2 * 1118], 0.0f);
    EXPECT_NEAR(out[2 * 1119], level * 0.5f, 0.0005f);
    EXPECT_NEAR(out[2 * 1120], level * 0.75f, 0.0005f);
    EXPECT_NEAR(out[2 * 2000], level * 0.75f, 0.0005f);
    EXPECT_EQ(out[2 * 2000], out[2 * 2000 + 1]);   // azimuth 0 mirrors onto itself
}

TEST_F(MixerTest, APositionedSoundIsLouderAndEarlierInTheNearerEar)
{
    static HrtfFile f;
    MakeShadowHrtf(&f, 9, 16);
    const std::vector<uint8_t> bytes = HrtfImage(&f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    ConstantSound(1, 40000, 0.5f, 10.0f);
    masterGain = 1.0f;
    for (float side : {1.0f, -1.0f}) {
        ResetMixer();
        masterGain = 1.0f;
        const Vec3 at{5 * side, 0, 0};
        ASSERT_GE(ZDPlaySound(1, &at, 1.0f, 1.0f, 0), 0);
        double left = 0, right = 0;
        for (int b = 0; b < 4; b++) {
            Mix();
            for (int i = 0; i < 1024; i++) {
                left += std::fabs(out[2 * (size_t)i]);
                right += std::fabs(out[2 * (size_t)i + 1]);
            }
        }
        ASSERT_GT(left + right, 0.0);
        if (side > 0)
            EXPECT_GT(right, 2.0 * left);
        else
            EXPECT_GT(left, 2.0 * right);
    }
}

TEST_F(MixerTest, VolumeAppliesTwiceAndMasterGainScalesTheBlock)
{
    ConstantSound(1, 40000, 0.5f, 10.0f);
    auto level = [&](float volume, float gain) {
        ResetMixer();
        masterGain = gain;
        const Vec3 at{0, 0, -2};
        EXPECT_GE(ZDPlaySound(1, &at, volume, 1.0f, 0), 0);
        double sum = 0;
        for (int b = 0; b < 4; b++) {
            Mix();
            for (float s : out)
                sum += std::fabs(s);
        }
        return sum;
    };
    const double full = level(1.0f, 1.0f);
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(level(0.5f, 1.0f) / full, 0.25, 0.01);
    EXPECT_NEAR(level(1.0f, 0.64f) / full, 0.64, 0.01);
    EXPECT_EQ(level(1.0f, 0.0f), 0.0);
    // Within the reference distance the gain is 1; beyond it falls as 1/d.
    ConstantSound(1, 40000, 0.5f, 1.0f);
    const double near = level(1.0f, 1.0f);
    EXPECT_NEAR(near / full, (1.0 / (2 + 0.0625)), 0.01);
}

TEST_F(MixerTest, AStopRequestFadesOverOneBlockThenFreesTheVoice)
{
    ConstantSound(1, 200000, 0.5f, 10.0f);
    masterGain = 1.0f;
    const Vec3 at{0, 0, 0};
    const int v = ZDPlaySound(1, &at, 1.0f, 1.0f, 1);
    for (int b = 0; b < 4; b++)
        Mix();
    const float before = std::fabs(out[0]);
    ASSERT_GT(before, 0.0f);
    StopVoice(v);
    Mix();
    EXPECT_EQ(mixerVoices[v].active, 0);
    // The block still plays, falling towards silence (the distance delay
    // holds the ramp back by its own length).
    Mix();
    for (float s : out)
        EXPECT_EQ(s, 0.0f);
}

TEST_F(MixerTest, ThePoolHoldsFiftySixVoicesAndNothingIsStolen)
{
    ConstantSound(1, 1000, 0.5f, 10.0f);
    const Vec3 at{0, 0, 0};
    for (int i = 0; i < POOL_VOICE_COUNT; i++)
        ASSERT_EQ(ZDPlaySound(1, &at, 1.0f, 1.0f, 0), i);
    EXPECT_EQ(ZDPlaySound(1, &at, 1.0f, 1.0f, 0), -1);
    EXPECT_EQ(ZDPlaySound(2, &at, 1.0f, 1.0f, 0), -1);   // not loaded
    // Leaving a game asks every voice to stop.
    StopAllVoices();
    for (int i = 0; i < POOL_VOICE_COUNT; i++)
        EXPECT_EQ(mixerVoices[i].stopRequest, 1) << i;
    outputDevice = 0;
    ResetMixer();
    EXPECT_EQ(ZDPlaySound(1, &at, 1.0f, 1.0f, 0), -1);   // audio off
}

TEST_F(MixerTest, OneShotVoicesEndOnceHeardEvenLongerThanTheHistory)
{
    ConstantSound(1, 3000, 0.5f, 10.0f);
    ConstantSound(2, 300000, 0.5f, 10.0f);   // longer than the 262144-sample history
    const Vec3 at{0, 0, -10};
    const int shortVoice = ZDPlaySound(1, &at, 1.0f, 1.0f, 0);
    const int longVoice = ZDPlaySound(2, &at, 1.0f, 1.0f, 0);
    int blocks = 0;
    while (mixerVoices[shortVoice].active && blocks < 100) {
        Mix();
        blocks++;
    }
    // Heard after its 2519-sample delay plus its 3000 samples.
    EXPECT_EQ(blocks, (2519 + 3000) / 1024 + 1);
    while (mixerVoices[longVoice].active && blocks < 400) {
        Mix();
        blocks++;
    }
    EXPECT_EQ(mixerVoices[longVoice].active, 0);
    EXPECT_LT(blocks, 400);
}

TEST_F(MixerTest, AnApproachingSourceIsReadFasterAndARecedingOneSlower)
{
    ConstantSound(1, 200000, 0.5f, 10.0f);
    for (float speed : {2.0f, -2.0f}) {
        ResetMixer();
        // Far enough that the lead-in ends while the source is still on its side.
        const Vec3 at{0, 0, speed > 0 ? -150.0f : -100.0f};
        const int v = ZDPlaySound(1, &at, 1.0f, 1.0f, 1);
        mixerVoices[v].velocity = Vec3{0, 0, speed};   // + towards the listener
        for (int b = 0; b < 40; b++) {
            mixerVoices[v].position.z += speed * 1024 * 0.00125f;
            Mix();
        }
        const float before = mixerVoices[v].readPos;
        mixerVoices[v].position.z += speed * 1024 * 0.00125f;
        Mix();
        const float rate = (mixerVoices[v].readPos - before) / 1024;
        // 2 units per 1/60 s is 120 units/s of 343: about 1 +- 0.35.
        if (speed > 0)
            EXPECT_NEAR(rate, 1.35, 0.05);
        else
            EXPECT_NEAR(rate, 0.65, 0.05);
    }
}

// A listener away from the origin, turned off every axis (rows (2, 2, 1) / 3,
// (-2, 1, 2) / 3, (1, -2, 2) / 3): the source's offset is read in the
// listener's rows, and distance, delay and gain are taken from the
// listener's position.
TEST_F(MixerTest, ATurnedListenerReadsTheDirectionInItsOwnAxes)
{
    static HrtfFile f;
    MakeShadowHrtf(&f, 9, 16);
    const std::vector<uint8_t> bytes = HrtfImage(&f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    ConstantSound(1, 40000, 0.5f, 10.0f);
    const Vec3 listener{3, -2, 7};
    struct Case {
        Vec3 offset;       // from the listener, in world axes
        int elevation;     // int((el + pi / 2) x 9 / pi)
        int azimuth;       // int((az + 2 pi) x 16 / (2 pi)) mod 16
        float gain;        // min(1, 10 / (distance + 0.0625))
        float delay;       // (distance + 8) x 139.94169
    };
    const Case cases[] = {
        // Local (6, 3, -9): ahead, right and up; az = atan2(6, 9), el = atan2(3, sqrt 117).
        {{-1, 11, -2}, 5, 1, 10.0f / (std::sqrt(126.0f) + 0.0625f), (std::sqrt(126.0f) + 8) * 139.94169f},
        // Local (-3, -6, 6): behind, left and down, 9 away: within the reference distance.
        {{4, -8, -1}, 2, 9, 1.0f, 17 * 139.94169f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        ResetMixer();
        listeners[activeListener].position = listener;
        listeners[activeListener].axes = Mat3{{2.0f / 3, 2.0f / 3, 1.0f / 3, -2.0f / 3, 1.0f / 3, 2.0f / 3,
                                               1.0f / 3, -2.0f / 3, 2.0f / 3}};
        const Vec3 at{listener.x + c.offset.x, listener.y + c.offset.y, listener.z + c.offset.z};
        const int v = ZDPlaySound(1, &at, 1.0f, 1.0f, 0);
        ASSERT_GE(v, 0);
        Mix();
        EXPECT_EQ(mixerVoices[v].elevation, c.elevation);
        EXPECT_EQ(mixerVoices[v].azimuth, c.azimuth);
        EXPECT_NEAR(mixerVoices[v].gain, c.gain, 1e-5f);
        EXPECT_NEAR(mixerVoices[v].delay, c.delay, 1e-2f);
    }
}

// Without a direction data set a sound is panned by level from the side it
// lies on: with x the listener-frame direction's side part, the left ear
// takes (1 - x) / 2 and the right (1 + x) / 2.
TEST_F(MixerTest, WithoutADataSetTheSoundIsPannedByItsSide)
{
    ASSERT_EQ(hrtfAvailable, 0);
    ConstantSound(1, 60000, 0.5f, 10.0f);
    struct Case {
        Vec3 at;
        double rightOverLeft;
    };
    const Case cases[] = {
        {{3, 0, -4}, 0.8 / 0.2},        // x = 0.6
        {{-2, 1, 2}, (1 - 2.0 / 3) / (1 + 2.0 / 3)},  // x = -2/3, behind and up
        {{0, 0, -5}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        ResetMixer();
        masterGain = 1.0f;
        ASSERT_GE(ZDPlaySound(1, &c.at, 1.0f, 1.0f, 0), 0);
        double left = 0, right = 0;
        for (int b = 0; b < 4; b++) {
            Mix();
            if (b < 2)
                continue;  // past the distance delay and the first block's ramp
            for (int i = 0; i < 1024; i++) {
                left += std::fabs(out[2 * (size_t)i]);
                right += std::fabs(out[2 * (size_t)i + 1]);
            }
        }
        ASSERT_GT(left, 0.0);
        EXPECT_NEAR(right / left, c.rightOverLeft, 1e-3 * c.rightOverLeft);
    }
}

}  // namespace

// The pitch shift of a moving source heard by a moving listener, neither on
// an axis: only the relative velocity along the line between them counts.
// Listener at (3, -2, 7) turned off every axis, moving (-0.4, 0.3, -0.5)
// units per 1/60 s; the source starts (-36, 12, -48) from it, moving
// (0.5, -0.2, 0.6). Both move on by their velocity x 1.28 (1024 samples of
// 1/800 s ticks) before each block. The stored slope is the change of the
// distance delay over the block, (D - (|b| + 8) spu) / n with b the offset
// one block earlier; the read rate once the lead-in has passed is the
// Doppler factor 1 + 60 v / 343, v the closing speed along the line (per
// 1/60 s), here about 1.257: both ends move toward each other.
TEST_F(MixerTest, AMovingSourceOffTheAxesShiftsByTheClosingSpeedAlongTheLine)
{
    ConstantSound(1, 200000, 0.5f, 10.0f);
    const double spu = 48000.0 / 343.0;
    const double Lv[3] = {-0.4, 0.3, -0.5};
    const double Vv[3] = {0.5, -0.2, 0.6};
    double L[3] = {3, -2, 7};
    double S[3] = {3 - 36, -2 + 12, 7 - 48};
    listeners[activeListener].axes = Mat3{{2.0f / 3, 2.0f / 3, 1.0f / 3, -2.0f / 3, 1.0f / 3, 2.0f / 3, 1.0f / 3,
                                           -2.0f / 3, 2.0f / 3}};
    listeners[activeListener].velocity = Vec3{(float)Lv[0], (float)Lv[1], (float)Lv[2]};
    const Vec3 at{(float)S[0], (float)S[1], (float)S[2]};
    const int v = ZDPlaySound(1, &at, 1.0f, 1.0f, 1);
    ASSERT_GE(v, 0);
    mixerVoices[v].velocity = Vec3{(float)Vv[0], (float)Vv[1], (float)Vv[2]};
    for (int block = 0; block < 13; block++) {
        listeners[activeListener].position = Vec3{(float)L[0], (float)L[1], (float)L[2]};
        mixerVoices[v].position = Vec3{(float)S[0], (float)S[1], (float)S[2]};
        double d[3], b[3];
        for (int k = 0; k < 3; k++) {
            d[k] = S[k] - L[k];
            b[k] = d[k] - 1024 * 0.00125 * (Vv[k] - Lv[k]);
        }
        const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double slope =
            ((dist + 8) * spu - (std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) + 8) * spu) / 1024;
        const float before = mixerVoices[v].readPos;
        Mix();
        if (block == 0)
            EXPECT_EQ(mixerVoices[v].delaySlope, 0.0f);   // a first block has no slope yet
        else
            EXPECT_NEAR(mixerVoices[v].delaySlope, slope, 2e-4) << block;
        if (block == 12) {
            ASSERT_EQ(mixerVoices[v].leadIn, 0);
            ASSERT_GT(before, 0.0f);
            double closing = 0;
            for (int k = 0; k < 3; k++)
                closing -= d[k] / dist * (Vv[k] - Lv[k]);
            EXPECT_NEAR((mixerVoices[v].readPos - before) / 1024, 1 + 60 * closing / 343, 1.5e-3);
        }
        for (int k = 0; k < 3; k++) {
            L[k] += 1.28 * Lv[k];
            S[k] += 1.28 * Vv[k];
        }
    }
}
