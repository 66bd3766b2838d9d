// Voice chat across the wire, on loopback: a client's microphone packets go
// out in its input message, the host takes them into the speaker's voice
// record, routes them and writes them into the listener's state message,
// and the listener's talker ring decodes to the signal that was spoken.
// Host and both clients share one process, so each client's own voice
// record is kept aside and swapped in only while that client builds its
// input message: the host's copy is filled from the wire alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/voice.h"
#include "codec_test_support.h"
#include "foundation/settings_values.h"
#include "net/client_input_wire.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/server_browser.h"
#include "net/state_messages.h"
#include "net_test_support.h"
#include "rules/rules_reset.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/join_request.h"
#include "support/voice_signal.h"

namespace {

constexpr int TONE_FRAMES = 24;
// The codec needs a few frames to settle; the comparison starts after them.

// One joined client: its socket, its player on the host, and the voice
// record its own program keeps.
struct Side
{
    int fd = -1;
    uint16_t port = 0;
    int player = -1;
    int record = -1;
    int32_t accountId = 0;
    PlayerVoice* voice = nullptr;
};

class VoiceRelayTest : public ::testing::Test
{
protected:
    Side a, b;
    int master = -1;
    uint16_t masterPortRaw = 0;
    int sink = -1;   // where the clients' SendClientInput goes, to be forwarded
    uint16_t sinkPort = 0;
    uint16_t hostPort = 0;

    void SetUp() override
    {
        ResetCodecTables();
        ResetRulesState();
        ClearSettingsValues();
        ResetVoiceState();
        CreateVoiceCodec();
        voiceChat = 1;
        hostPort = StartTestHost();
        ASSERT_FALSE(HasFailure());
        master = OpenTestMaster(&masterPortRaw);
        sink = OpenRawSocket(&sinkPort);
        serverAddress = LOOPBACK;
        serverPort = sinkPort;
        serverPeer = 0;
        static PlayerVoice voiceA, voiceB;
        a.voice = &voiceA;
        b.voice = &voiceB;
        a.fd = OpenRawSocket(&a.port);
        b.fd = OpenRawSocket(&b.port);
        a.accountId = 11;
        b.accountId = 12;
        // Each client's program starts silent with an empty ring.
        for (Side* s : {&a, &b}) {
            std::memset(s->voice, 0, sizeof *s->voice);
            s->voice->silent = 1;
        }
        Join(&a, "Alice");
        Join(&b, "Bruno");
        ASSERT_EQ(clientCount, 2);
        roundState = ROUND_STATE_WAITING;
    }

    void TearDown() override
    {
        localPlayer = -1;
        CloseClientSocket(HOST_SLOT);
        for (int fd : {a.fd, b.fd, master, sink})
            close(fd);
        ResetVoiceState();
        ResetCodecTables();
    }

    void Pump()
    {
        WaitReadable(clientSockets[HOST_SLOT], 500);
        ReceiveClientMessages();
    }

    void SendTicket(const Side* s, const char* name)
    {
        BeginMessage(MSG_MASTER_JOIN_TICKET);
        const int32_t phone = 5550000 + s->accountId, token = 99;
        const uint64_t platform = 1000 + (uint64_t)s->accountId;
        WriteBytes(&s->accountId, 4, 1);
        WriteBytes(&phone, 4, 1);
        WriteBytes(&platform, 8, 1);
        WriteBytes(&token, 4, 1);
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", name);
        WriteBytes(text, 1, 32);
        SendRaw(master, hostPort, sendStream.data, SentMessageSize());
    }

    void SendJoin(const Side* s, const char* name)
    {
        WriteJoinRequest(s->accountId, 99, name, 5550000 + s->accountId);
        SendRaw(s->fd, hostPort, sendStream.data, SentMessageSize());
    }

    // Joins, then confirms the game so that state messages follow.
    void Join(Side* s, const char* name)
    {
        SendTicket(s, name);
        Pump();
        SendJoin(s, name);
        Pump();
        s->record = FindClientRecord(LOOPBACK, s->port, 0);
        ASSERT_GE(s->record, 0);
        s->player = clientStates[s->record].playerIndex;
        ASSERT_GE(s->player, 0);
        SendInputFrom(s);
        Pump();
        ASSERT_EQ(clientStates[s->record].ackedGameSerial, gameSerial);
    }

    // The client's program builds its input message with its own voice
    // record; the datagram is forwarded from the client's socket (the host
    // knows the client by it), or lost when deliver is false. The host's
    // copy of the record is untouched.
    void SendInputFrom(Side* s, bool deliver = true)
    {
        static PlayerVoice hostCopy;
        hostCopy = playerVoices[s->player];
        playerVoices[s->player] = *s->voice;
        localPlayer = s->player;
        SendClientInput();
        localPlayer = -1;
        *s->voice = playerVoices[s->player];
        playerVoices[s->player] = hostCopy;
        static uint8_t buffer[MESSAGE_BUFFER_SIZE];
        const int n = ReceiveRaw(sink, buffer, sizeof buffer);
        ASSERT_GT(n, 9);
        if (deliver)
            SendRaw(s->fd, hostPort, buffer, n);
    }

    // The client encodes one microphone frame into its ring.
    static void Speak(Side* s, const int16_t* frame, int32_t range)
    {
        PlayerVoice* v = s->voice;
        const int w = v->packetWriteIndex & (VOICE_PACKETS - 1);
        ASSERT_GT(EncodeVoiceFrame(frame, v, w), 0);
        v->packetRanges[w] = range;
        v->rangeMode = range;
        v->silent = 0;
        v->packetWriteIndex = (w + 1) & (VOICE_PACKETS - 1);
    }

    // One host step's sending; the listener's state message is read into the
    // talker streams (the other client's message is only drained). False
    // when no state message came.
    bool HostSendsTo(const Side* listener)
    {
        for (int k = 0; k < clientCount; k++)
            clientStates[k].sendCredit = 0;
        SendSnapshots();
        static uint8_t buffer[MESSAGE_BUFFER_SIZE];
        const Side* other = listener == &a ? &b : &a;
        ReceiveRaw(other->fd, buffer, sizeof buffer);
        const int n = ReceiveRaw(listener->fd, buffer, sizeof buffer);
        if (n < 5 || buffer[4] != MSG_TICK_STATE)
            return false;
        std::memcpy(receiveStream.data, buffer, (size_t)n);
        BeginReading(n);
        int32_t type = 0;
        ReadBits(&type, 8);
        ApplyStateMessage();
        localPlayer = -1;
        return true;
    }

    // The talker carrying speaker's voice directly, or -1.
    static int TalkerOf(const Side* speaker)
    {
        for (int t = 0; t < TALKER_STREAMS; t++)
            if (talkerStreams[t].active && talkerStreams[t].speakerPlayer == speaker->player)
                return t;
        return -1;
    }

    // Speaks the tone frame by frame from speaker to listener; every step
    // runs the whole path. dropInput and dropState lose datagrams on the way
    // (by frame number); what arrives is decoded in ring order.
    std::vector<int16_t> Relay(Side* speaker, const Side* listener, const std::vector<int16_t>& tone, int decoder,
                               bool (*dropInput)(int), bool (*dropState)(int))
    {
        std::vector<int16_t> decoded;
        int32_t read = speaker->voice->packetWriteIndex & (VOICE_PACKETS - 1);
        ResetVoiceDecoder(decoder);
        int16_t frame[VOICE_FRAME_SAMPLES];
        const int frames = (int)(tone.size() / VOICE_FRAME_SAMPLES);
        // Two quiet steps at the end let the last packets through after a loss.
        for (int f = 0; f < frames + 2; f++) {
            if (f < frames)
                Speak(speaker, &tone[(size_t)f * VOICE_FRAME_SAMPLES], 1);
            const bool deliver = !dropInput(f);
            SendInputFrom(speaker, deliver);
            if (deliver)
                Pump();
            if (dropState(f)) {
                for (int k = 0; k < clientCount; k++)
                    clientStates[k].sendCredit = 0;
                SendSnapshots();
                static uint8_t lost[MESSAGE_BUFFER_SIZE];
                ReceiveRaw(a.fd, lost, sizeof lost);
                ReceiveRaw(b.fd, lost, sizeof lost);
                continue;
            }
            if (!HostSendsTo(listener)) {
                ADD_FAILURE() << "no state message at frame " << f;
                return decoded;
            }
            const int t = TalkerOf(speaker);
            if (t < 0)
                continue;
            const TalkerStream* ts = &talkerStreams[t];
            EXPECT_EQ(ts->speakerHuman, -1);
            EXPECT_EQ(ts->relayItem, -1);
            while (read != ts->packetWriteIndex) {
                // Each packet comes with the range it was spoken at.
                EXPECT_EQ(ts->packetRanges[read], 1) << "packet " << read;
                DecodeVoiceFrame(decoder, frame, t, read);
                decoded.insert(decoded.end(), frame, frame + VOICE_FRAME_SAMPLES);
                read = (read + 1) & (VOICE_PACKETS - 1);
            }
        }
        return decoded;
    }
};

bool Never(int) { return false; }

TEST_F(VoiceRelayTest, EachClientHearsTheOthersToneThroughTheHost)
{
    const std::vector<int16_t> low = VoiceTone(440, TONE_FRAMES), high = VoiceTone(1130, TONE_FRAMES);

    const std::vector<int16_t> heardByB = Relay(&a, &b, low, 0, Never, Never);
    ASSERT_EQ(heardByB.size(), low.size());
    EXPECT_GT(VoiceCorrelation(low, heardByB), 0.8);
    EXPECT_LT(VoiceCorrelation(high, heardByB), 0.3);
    // The host's record was filled from the wire and carries the newest range.
    EXPECT_EQ(playerVoices[a.player].silent, 0);
    EXPECT_EQ(playerVoices[a.player].packetWriteIndex, TONE_FRAMES);
    EXPECT_EQ(playerVoices[a.player].rangeMode, 1);

    // A falls silent; B answers on a fresh stream.
    a.voice->silent = 1;
    SendInputFrom(&a);
    Pump();
    std::memset(talkerStreams, 0, sizeof talkerStreams);
    const std::vector<int16_t> heardByA = Relay(&b, &a, high, 1, Never, Never);
    ASSERT_EQ(heardByA.size(), high.size());
    EXPECT_GT(VoiceCorrelation(high, heardByA), 0.8);
    EXPECT_LT(VoiceCorrelation(low, heardByA), 0.3);
    // A silent speaker is carried to no one.
    EXPECT_EQ(TalkerOf(&a), -1);
}

// An input message repeats the last six packets and a state message the
// last four, so losing some of either loses no voice.
TEST_F(VoiceRelayTest, LostInputAndStateMessagesLoseNoPackets)
{
    const std::vector<int16_t> tone = VoiceTone(520, TONE_FRAMES);
    const std::vector<int16_t> heard =
        Relay(&a, &b, tone, 2, [](int f) { return f % 4 == 1 || f % 4 == 2; }, [](int f) { return f % 5 == 3; });
    ASSERT_EQ(heard.size(), tone.size());
    EXPECT_GT(VoiceCorrelation(tone, heard), 0.8);
}

// The host routes by the range of the speaker's newest packet as the client
// sent it: 50 units apart, a whisper does not reach the listener, a yell does.
TEST_F(VoiceRelayTest, TheRangeSentDecidesWhoHears)
{
    players[a.player].humanIndex = 3;
    players[b.player].humanIndex = 4;
    for (int h : {3, 4}) {
        humans[h].inUse = 1;
        humans[h].health = 100;
    }
    humans[3].bones[BONE_HEAD].position = Vec3{0, 10, 0};
    humans[4].bones[BONE_HEAD].position = Vec3{50, 10, 0};
    const std::vector<int16_t> tone = VoiceTone(440, 1);
    struct Case
    {
        int32_t range;
        bool heard;
    } cases[] = {{0, false}, {2, true}, {0, false}};
    for (const Case& c : cases) {
        Speak(&a, tone.data(), c.range);
        SendInputFrom(&a);
        Pump();
        EXPECT_EQ(playerVoices[a.player].rangeMode, c.range);
        UpdateProximityVoice(b.record, b.player);
        bool heard = false;
        for (const VoiceSlot& s : clientStates[b.record].voiceSlots)
            heard = heard || (s.active && s.speakerPlayer == a.player);
        EXPECT_EQ(heard, c.heard) << "range " << c.range;
    }
}

}  // namespace
