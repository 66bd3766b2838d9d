// The voice section of the state message: written inside a send step's
// voice pass, where a speaker's later packets are copied from the first
// listener's message into the others', it is the same, bit for bit, as
// written alone, wherever in its byte the section starts and whatever the
// speakers said since the last pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/state_messages.h"
#include "records/voice.h"
#include "sim/sim_calls.h"

namespace {

constexpr int LISTENERS = 6;
constexpr int SPEAKER_A = 3;
constexpr int SPEAKER_B = 7;

// The slots are set by the test, not by the routing.
void RouteNothing(int, int) {}

class VoiceSectionTest : public ::testing::Test
{
protected:
    SimCalls saved{};

    void SetUp() override
    {
        ResetCodecTables();
        saved = simCalls;
        simCalls.updateProximityVoice = RouteNothing;
    }
    void TearDown() override
    {
        simCalls = saved;
        ResetCodecTables();
    }
};

// `count` new packets of the speaker: lengths from none to a few hundred
// bytes, every range, bytes of their own.
void Speak(int speaker, int count, int seed)
{
    PlayerVoice* v = &playerVoices[speaker];
    for (int n = 0; n < count; n++) {
        const int w = v->packetWriteIndex & (VOICE_PACKETS - 1);
        const int length = (seed * 37 + n * 53) % 300;
        v->packetLengths[w] = length;
        v->packetRanges[w] = (seed + n) % 3;
        for (int b = 0; b < length; b++)
            v->packets[w][b] = (uint8_t)(seed * 13 + n * 7 + b);
        v->packetWriteIndex = (w + 1) & (VOICE_PACKETS - 1);
    }
}

// Listener k hears speaker A directly, speaker B through a relay (every
// other listener), and a speaker outside the table; one slot is idle.
void Hear(int k)
{
    ClientState* cs = &clientStates[k];
    for (VoiceSlot& s : cs->voiceSlots)
        s = VoiceSlot{};
    cs->voiceSlots[0] = VoiceSlot{1, SPEAKER_A, 10 + k, -1, 1.0f, 1.0f, -1, {}};
    if (k % 2 == 0)
        cs->voiceSlots[2] = VoiceSlot{1, SPEAKER_B, -1, 20 + k, 1.0f, 1.0f, 30, {}};
    cs->voiceSlots[3] = VoiceSlot{1, -1, -1, -1, 1.0f, 1.0f, -1, {}};
}

// Listener k's section after k % 8 + 1 bits, in a buffer full of ones.
std::vector<uint8_t> Section(int k)
{
    std::memset(sendStream.data, 0xFF, sizeof sendStream.data);
    BeginMessage(MSG_TICK_STATE);
    const int32_t ones = -1;
    WriteBits(&ones, k % 8 + 1);
    WriteVoiceSection(k, k);
    EXPECT_EQ(MessageWriteFailed(), 0);
    return std::vector<uint8_t>(sendStream.data, sendStream.data + SentMessageSize());
}

TEST_F(VoiceSectionTest, ASectionWrittenInAVoicePassEqualsOneWrittenAlone)
{
    for (int k = 0; k < LISTENERS; k++)
        Hear(k);
    for (int pass = 0; pass < 3; pass++) {
        SCOPED_TRACE(pass);
        Speak(SPEAKER_A, 1 + pass, pass);
        Speak(SPEAKER_B, 2, pass + 5);
        std::vector<std::vector<uint8_t>> alone;
        for (int k = 0; k < LISTENERS; k++)
            alone.push_back(Section(k));
        BeginVoiceSections();
        for (int k = 0; k < LISTENERS; k++)
            EXPECT_EQ(Section(k), alone[(size_t)k]) << "listener " << k;
        EndVoiceSections();
    }
}

}  // namespace
