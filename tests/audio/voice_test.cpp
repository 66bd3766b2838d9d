#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opus.h>

#include "audio/sound_scene.h"
#include "audio_fixture.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "net/client_state.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

class VoiceTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        inputDevice = 1;   // a microphone "open": the ring is fed by hand
        voiceMin = 1024;
        voiceHoldToTalk = 0;
        CreateVoiceCodec();
    }
    void TearDown() override
    {
        inputDevice = 0;
        AudioTest::TearDown();
    }
    // Feeds frames of 960 samples, each with one sample of the given peak.
    void Feed(const std::vector<int>& peaks)
    {
        for (int peak : peaks) {
            int16_t frame[VOICE_FRAME_SAMPLES] = {};
            frame[100] = (int16_t)peak;
            ZDWriteCapture(nullptr, (uint8_t*)frame, sizeof frame);
        }
    }
    // A speech-like signal: two tones with a slow envelope.
    static std::vector<int16_t> Speech(int frames)
    {
        std::vector<int16_t> s((size_t)frames * VOICE_FRAME_SAMPLES);
        for (size_t i = 0; i < s.size(); i++) {
            const double t = (double)i / 48000;
            s[i] = (int16_t)(8000 * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) *
                             (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 660 * t)));
        }
        return s;
    }
};

TEST_F(VoiceTest, VoiceActivationSendsUntilTheSixteenthQuietFrame)
{
    // 1024 is quiet, 1025 and -1025 loud.
    Feed({1024});
    CaptureVoice(3);
    EXPECT_EQ(playerVoices[3].silent, 1);
    EXPECT_EQ(playerVoices[3].packetLengths[0], 0);
    Feed({1025});
    CaptureVoice(3);
    EXPECT_EQ(playerVoices[3].silent, 0);
    EXPECT_GT(playerVoices[3].packetLengths[1], 0);
    Feed({-1025});
    CaptureVoice(3);
    EXPECT_EQ(playerVoices[3].quietFrames, 0);
    // Fifteen quiet frames still carry sound; the sixteenth does not.
    for (int k = 1; k <= 17; k++) {
        Feed({0});
        CaptureVoice(3);
        const int slot = (2 + k) & 63;
        EXPECT_EQ(playerVoices[3].silent, k <= 15 ? 0 : 1) << k;
        EXPECT_EQ(playerVoices[3].packetLengths[slot] > 0, k <= 15) << k;
    }
    EXPECT_EQ(playerVoices[3].packetWriteIndex, 20);
}

TEST_F(VoiceTest, PushToTalkSendsTwentyThreeFramesAfterTheRelease)
{
    voiceHoldToTalk = 1;
    voiceKey = 25;
    voiceMouseButton = 0;
    keyDown[25] = 1;
    Feed({0});
    CaptureVoice(0);
    EXPECT_EQ(playerVoices[0].silent, 0);
    keyDown[25] = 0;
    for (int k = 1; k <= 24; k++) {
        Feed({30000});   // loud, but the key decides
        CaptureVoice(0);
        EXPECT_EQ(playerVoices[0].silent, k <= 23 ? 0 : 1) << k;
    }
    // A mouse button of the mask counts as the key.
    voiceMouseButton = 8;
    mouseState.buttons = 8;
    Feed({0});
    CaptureVoice(0);
    EXPECT_EQ(playerVoices[0].silent, 0);
    EXPECT_EQ(playerVoices[0].quietFrames, 0);
}

TEST_F(VoiceTest, ABurstIsEncodedSixteenFramesPerCallAndStampedWithTheRange)
{
    std::vector<int> peaks(40, 5000);
    Feed(peaks);
    speechRange = 2;
    const int expected[3] = {16, 32, 40};
    for (int call = 0; call < 3; call++) {
        CaptureVoice(9);
        EXPECT_EQ(playerVoices[9].packetWriteIndex, expected[call]);
    }
    EXPECT_EQ(ZDMicRingFill(), 0);
    EXPECT_EQ(playerVoices[9].rangeMode, 2);
    EXPECT_EQ(playerVoices[9].packetRanges[39], 2);
    // The last two frames stay for the microphone trace.
    EXPECT_EQ(voiceCaptureHistory[100], 5000);
    EXPECT_EQ(voiceCaptureHistory[VOICE_FRAME_SAMPLES + 100], 5000);
    EXPECT_EQ(voiceCaptureCounter, 40 * 960 % 61440);
    // Without a capture device nothing is waiting.
    Feed({5000});
    inputDevice = 0;
    EXPECT_EQ(ZDMicRingFill(), 0);
}

// The encoder runs at the voice bit rate, 16000 bits a second: 40 bytes a
// 20 ms frame on average (the codec's own choice would be several times
// that for this signal).
TEST_F(VoiceTest, SpeechIsEncodedAtTheVoiceBitRate)
{
    const std::vector<int16_t> speech = Speech(16);
    ZDWriteCapture(nullptr, (uint8_t*)speech.data(), (int)(speech.size() * 2));
    CaptureVoice(9);
    ASSERT_EQ(playerVoices[9].packetWriteIndex, 16);
    int bytes = 0;
    for (int k = 0; k < 16; k++)
        bytes += playerVoices[9].packetLengths[k];
    EXPECT_GT(bytes, 16 * 10);
    EXPECT_LE(bytes, 16 * 50);
}

TEST_F(VoiceTest, WithoutALocalPlayerTheMicrophoneNeverWritesPlayerZerosVoice)
{
    playerVoices[0].packetWriteIndex = 5;
    playerVoices[0].packetLengths[5] = 77;
    playerVoices[0].silent = 0;
    Feed({5000, 5000});
    CaptureVoice(-1);
    EXPECT_EQ(playerVoices[0].packetWriteIndex, 5);
    EXPECT_EQ(playerVoices[0].packetLengths[5], 77);
    EXPECT_EQ(playerVoices[0].silent, 0);
    // The trace still shows the microphone, and its colour the scratch
    // record's state.
    EXPECT_EQ(voiceCaptureHistory[VOICE_FRAME_SAMPLES + 100], 5000);
    EXPECT_EQ(CapturedVoice(-1)->silent, 0);
    EXPECT_EQ(CapturedVoice(256), CapturedVoice(-1));
    EXPECT_EQ(CapturedVoice(9), &playerVoices[9]);
}

TEST_F(VoiceTest, AnOverrunRingRestartsFourFramesBehindTheWriter)
{
    // 0x30000 samples waiting: more than half the ring is stale.
    std::vector<int16_t> lots(0x30000, 0);
    ZDWriteCapture(nullptr, (uint8_t*)lots.data(), (int)(lots.size() * 2));
    CaptureVoice(1);
    EXPECT_EQ(playerVoices[1].packetWriteIndex, 4);
    EXPECT_EQ(ZDMicRingFill(), 0);
}

// One callback whose samples run over the ring's end: the first part fills
// the ring's tail, the rest its head, in order.
TEST_F(VoiceTest, ACaptureAcrossTheRingsEndWrapsToItsStart)
{
    constexpr int32_t TAIL = 333;
    std::vector<int16_t> before((size_t)(MIC_RING_SAMPLES - TAIL), 0);
    ZDWriteCapture(nullptr, (uint8_t*)before.data(), (int)(before.size() * 2));
    std::vector<int16_t> across(1000);
    for (size_t i = 0; i < across.size(); i++)
        across[i] = (int16_t)(i + 1);
    ZDWriteCapture(nullptr, (uint8_t*)across.data(), (int)(across.size() * 2));
    for (int32_t i = 0; i < TAIL; i++)
        ASSERT_EQ(micRing[MIC_RING_SAMPLES - TAIL + i], i + 1) << i;
    for (int32_t i = TAIL; i < 1000; i++)
        ASSERT_EQ(micRing[i - TAIL], i + 1) << i;
    EXPECT_EQ(micRing[1000 - TAIL], 0);
    EXPECT_EQ(ZDMicRingFill(), 1000 - TAIL);
}

TEST_F(VoiceTest, ALongPacketOrALostOneDecodesIntoOneFrameOnly)
{
    // A 40 ms packet (1920 samples) in the last slot of talker 7.
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    ASSERT_EQ(error, OPUS_OK);
    std::vector<int16_t> speech = Speech(2);
    TalkerStream* t = &talkerStreams[7];
    const int length = opus_encode(encoder, speech.data(), 1920, t->packets[63], VOICE_PACKET_BYTES);
    opus_encoder_destroy(encoder);
    ASSERT_GT(length, 0);
    t->packetLengths[63] = length;
    t->packetWriteIndex = 11;
    t->readIndex = 63;
    int16_t guard[2 * VOICE_FRAME_SAMPLES];
    std::memset(guard, 0x55, sizeof guard);
    DecodeVoiceFrame(7, guard, 7, 63);
    // Only the first 960 samples are written; the words after the frame too.
    EXPECT_EQ(guard[VOICE_FRAME_SAMPLES], 0x5555);
    EXPECT_EQ(guard[2 * VOICE_FRAME_SAMPLES - 1], 0x5555);
    EXPECT_EQ(t->packetWriteIndex, 11);
    EXPECT_EQ(t->readIndex, 63);
    // A lost packet plays as silence.
    t->packetLengths[62] = 0;
    DecodeVoiceFrame(7, guard, 7, 62);
    for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
        ASSERT_EQ(guard[i], 0);
    // A length beyond the slot is held to the slot.
    t->packetLengths[61] = 100000;
    DecodeVoiceFrame(7, guard, 7, 61);
}

// Speech captured on one player, routed on the host to a listener near it,
// copied into a talker stream and decoded: the decoded voice follows the
// input (after the codec's delay).
TEST_F(VoiceTest, EncodedSpeechRoutedOnTheHostDecodesToTheSameSignal)
{
    std::vector<int16_t> speech = Speech(30);
    ZDWriteCapture(nullptr, (uint8_t*)speech.data(), (int)(speech.size() * 2));
    CaptureVoice(4);
    CaptureVoice(4);
    ASSERT_EQ(playerVoices[4].packetWriteIndex, 30);

    // Speaker 4 and listener 5 are both spectators without humans: heard at 4 units.
    voiceChat = 1;
    players[4].inUse = 1;
    players[4].humanIndex = -1;
    players[5].inUse = 1;
    players[5].humanIndex = -1;
    roundState = ROUND_STATE_WAITING;
    UpdateProximityVoice(5, 5);
    const VoiceSlot* slot = &clientStates[5].voiceSlots[0];
    ASSERT_EQ(slot->active, 1);
    ASSERT_EQ(slot->speakerPlayer, 4);
    EXPECT_FLOAT_EQ(slot->distance, 4.0f);

    // The listener's talker 0 gets the speaker's ring and decodes it in order.
    TalkerStream* t = &talkerStreams[0];
    for (int j = 0; j < VOICE_PACKETS; j++) {
        t->packetLengths[j] = playerVoices[4].packetLengths[j];
        std::memcpy(t->packets[j], playerVoices[4].packets[j], (size_t)t->packetLengths[j]);
    }
    std::vector<int16_t> decoded;
    int16_t frame[VOICE_FRAME_SAMPLES];
    ResetVoiceDecoder(0);
    for (int j = 0; j < 30; j++) {
        DecodeVoiceFrame(0, frame, 0, j);
        decoded.insert(decoded.end(), frame, frame + VOICE_FRAME_SAMPLES);
    }
    // Best normalised correlation over the codec's look-ahead (a few ms).
    double best = 0;
    for (int lag = 0; lag < 960; lag++) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 4800; i + lag < decoded.size(); i++) {
            const double x = speech[i], y = decoded[i + lag];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        if (xx > 0 && yy > 0)
            best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.8);
}

TEST_F(VoiceTest, ATalkerStartsEightPacketsBehindAndCapsItsQueue)
{
    ResetTalkerRings();
    inGame = 1;
    TalkerStream* t = &talkerStreams[2];
    t->active = 1;
    t->speakerPlayer = 6;
    t->speakerHuman = -1;
    t->relayItem = -1;
    t->packetWriteIndex = 10;
    const Vec3 still{0, 0, 0};
    UpdateTalkerStreams(&still);
    // Restarted at slot 2; the ring wanted 5760 - 0 samples: 6 frames decoded.
    EXPECT_EQ(t->readIndex, 8);
    EXPECT_EQ(soundSlots[TALKER_RING_FIRST_SLOT + 2].writePos, 6 * 960);
    EXPECT_EQ(mixerVoices[TALKER_VOICE_FIRST + 2].active, 1);
    EXPECT_EQ(players[6].talking, 1);

    // Twenty queued at the end of the step: the next decode starts 8 behind.
    soundSlots[TALKER_RING_FIRST_SLOT + 2].playPos = soundSlots[TALKER_RING_FIRST_SLOT + 2].writePos;
    t->readIndex = 8;
    t->packetWriteIndex = 36;
    UpdateTalkerStreams(&still);
    EXPECT_EQ(t->readIndex, 28);

    // Reference distance by range and relay.
    t->rangeMode = 0;
    UpdateTalkerStreams(&still);
    EXPECT_FLOAT_EQ(mixerVoices[TALKER_VOICE_FIRST + 2].refDistance, 2.0f);
    t->relayItem = 3;
    UpdateTalkerStreams(&still);
    EXPECT_FLOAT_EQ(mixerVoices[TALKER_VOICE_FIRST + 2].refDistance, 1.0f);

    // Muting the speaker stops his talker at once.
    playerMuted[6] = 1;
    UpdateTalkerStreams(&still);
    EXPECT_EQ(t->active, 0);
    EXPECT_EQ(players[6].talking, 0);
    EXPECT_EQ(mixerVoices[TALKER_VOICE_FIRST + 2].stopRequest, 1);
}

TEST_F(VoiceTest, TheIconFollowsTheLoudnessOfTheFrameDecodedLast)
{
    int16_t frame[VOICE_FRAME_SAMPLES] = {};
    EXPECT_FLOAT_EQ(VoiceIndicatorAlpha(frame), 0.1875f);
    for (int16_t& s : frame)
        s = 1024;
    EXPECT_FLOAT_EQ(VoiceIndicatorAlpha(frame), 0.75f);
    for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
        frame[i] = (int16_t)(i % 2 ? 1366 : -1366);
    EXPECT_GE(VoiceIndicatorAlpha(frame), 1.0f);
}

}  // namespace
