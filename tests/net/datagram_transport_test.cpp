// Whole messages and fragments over loopback UDP: sizes at the fragment
// limits, reordering, duplicates, two senders and damaged fragment headers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"
#include "net/receive_buffer.h"
#include "net_test_support.h"
#include "support/temp_dir.h"

namespace {

// Whether this process holds the right to administer the network (the
// effective capability set's bit 12), read from its status file.
bool MayAdministerNetwork()
{
    constexpr unsigned long long NET_ADMIN_BIT = 1ull << 12;
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char line[256];
    unsigned long long effective = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "CapEff: %llx", &effective) == 1)
            break;
    std::fclose(f);
    return (effective & NET_ADMIN_BIT) != 0;
}

constexpr int SENDER_SLOT = 1;
constexpr int RECEIVER_SLOT = 2;

class TransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        gamePort = 0;
        ASSERT_EQ(OpenServerSocket(RECEIVER_SLOT), 0);
        receiverPort = socketPort;
        ASSERT_NE(receiverPort, 0);
        ASSERT_EQ(OpenClientSocket(SENDER_SLOT), 0);
        rawSocket = OpenRawSocket(&rawPort);
    }
    void TearDown() override
    {
        close(rawSocket);
        ResetNetState();
    }

    // A message of exactly size bytes whose body counts up from the seed.
    static void BuildMessage(int size, int seed)
    {
        BeginMessage(MSG_TICK_STATE);
        for (int i = MESSAGE_HEADER_SIZE; i < size; i++) {
            const uint8_t b = (uint8_t)(i * 7 + seed);
            WriteBytes(&b, 1, 1);
        }
    }
    static bool ReceivedMatches(int size, int seed)
    {
        if (receiveStream.size != size || std::memcmp(receiveStream.data, "7DFP", 4) != 0)
            return false;
        for (int i = MESSAGE_HEADER_SIZE; i < size; i++)
            if (receiveStream.data[i] != (uint8_t)(i * 7 + seed))
                return false;
        return true;
    }
    // The datagrams SendPacket makes for the message, caught on the raw socket.
    std::vector<std::vector<uint8_t>> CaptureDatagrams(int size, int seed)
    {
        BuildMessage(size, seed);
        currentConnection = SENDER_SLOT;
        SendPacket(LOOPBACK, rawPort, 0);
        std::vector<std::vector<uint8_t>> out;
        uint8_t buffer[2048];
        int got;
        while ((got = (int)recv(rawSocket, buffer, sizeof buffer, 0)) > 0 || WaitReadable(rawSocket)) {
            if (got > 0)
                out.emplace_back(buffer, buffer + got);
            if (!out.empty() && (out[0][3] == 'P' || (int)out.size() == out[0][7]))
                break;
        }
        return out;
    }
    void SendFromRaw(const std::vector<uint8_t>& d) { SendRaw(rawSocket, receiverPort, d.data(), (int)d.size()); }
    // Drains the receiver; the size of the last message, 0 when none came
    // (lastMatched: that message had the body of seed).
    int32_t DrainReceiver(int seed = 0)
    {
        currentConnection = RECEIVER_SLOT;
        int32_t last = 0, size;
        while ((size = ReceivePacket()) > 0) {
            last = size;
            lastMatched = ReceivedMatches(size, seed);
        }
        return last;
    }
    bool lastMatched = false;

    uint16_t receiverPort = 0;
    uint16_t rawPort = 0;
    int rawSocket = -1;
};

TEST_F(TransportTest, MessageSizesAtTheFragmentLimits)
{
    struct Case { int size; int datagrams; int lastDatagram; bool delivered; };
    const Case cases[] = {
        {1200, 1, 1200, true},
        {1201, 2, 8 + 177, true},
        {2048, 3, 8, true},
        {16383, 16, 8 + 1023, true},
        {16384, 17, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto datagrams = CaptureDatagrams(c.size, c.size & 0xFF);
        ASSERT_EQ((int)datagrams.size(), c.datagrams);
        EXPECT_EQ((int)datagrams.back().size(), c.lastDatagram);
        if (c.datagrams > 1)
            for (int i = 0; i < c.datagrams; i++) {
                EXPECT_EQ(datagrams[i][3], 'F');
                EXPECT_EQ(datagrams[i][6], i);
                EXPECT_EQ(datagrams[i][7], c.datagrams);
            }

        // The real path: sender slot to receiver slot.
        BuildMessage(c.size, c.size & 0xFF);
        currentConnection = SENDER_SLOT;
        SendPacket(LOOPBACK, receiverPort, 0);
        currentConnection = RECEIVER_SLOT;
        if (c.delivered) {
            EXPECT_EQ(ReceivePacketWaiting(), c.size);
            EXPECT_TRUE(ReceivedMatches(c.size, c.size & 0xFF));
            EXPECT_EQ(senderAddress, LOOPBACK);
            EXPECT_EQ(receiveStream.readPos, 4);
        } else {
            WaitReadable(clientSockets[RECEIVER_SLOT]);
            EXPECT_LE(DrainReceiver(), 0);
        }
    }
}

TEST_F(TransportTest, SplitMessagesCarryConsecutiveIds)
{
    const auto first = CaptureDatagrams(3000, 1);
    const auto second = CaptureDatagrams(3000, 2);
    const int a = first[0][4] | (first[0][5] << 8);
    const int b = second[0][4] | (second[0][5] << 8);
    EXPECT_EQ(b, (a + 1) & 0xFFFF);
}

// Pieces in any order complete the message exactly when the last missing one
// arrives; a duplicate piece changes nothing and a repeat after completion
// never hands the message over a second time.
TEST_F(TransportTest, ReorderedAndDuplicatedPiecesCompleteOnce)
{
    auto pieces = CaptureDatagrams(5000, 9);
    ASSERT_EQ(pieces.size(), 5u);
    std::mt19937 random(7);
    for (int round = 0; round < 4; round++) {
        std::shuffle(pieces.begin(), pieces.end(), random);
        for (size_t i = 0; i < pieces.size(); i++) {
            SendFromRaw(pieces[i]);
            if (i == 1)
                SendFromRaw(pieces[0]);   // duplicate before completion
            currentConnection = RECEIVER_SLOT;
            WaitReadable(clientSockets[RECEIVER_SLOT]);
            const int32_t got = DrainReceiver(9);
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(got, 0) << "round " << round << " piece " << i;
            } else {
                EXPECT_EQ(got, 5000);
                EXPECT_TRUE(lastMatched);
            }
        }
        SendFromRaw(pieces[0]);
        WaitReadable(clientSockets[RECEIVER_SLOT], 100);
        EXPECT_EQ(DrainReceiver(), 0);
    }
}

// Two senders that both number their split messages from the same id have
// their pieces filed apart, even when the pieces interleave.
TEST_F(TransportTest, TwoSendersWithTheSameIdStayApart)
{
    const auto a = CaptureDatagrams(2500, 3);
    fragmentId = 0;
    const auto b = CaptureDatagrams(2500, 200);
    fragmentId = 0;
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a[0][4], b[0][4]);
    uint16_t otherPort;
    const int other = OpenRawSocket(&otherPort);
    std::vector<int32_t> sizes;
    std::vector<bool> matched;
    for (size_t i = 0; i < a.size(); i++) {
        SendFromRaw(a[i]);
        SendRaw(other, receiverPort, b[i].data(), (int)b[i].size());
        currentConnection = RECEIVER_SLOT;
        for (int k = 0; k < 2; k++) {
            WaitReadable(clientSockets[RECEIVER_SLOT], k == 0 ? 2000 : 100);
            int32_t got;
            while ((got = ReceivePacket()) > 0) {
                sizes.push_back(got);
                matched.push_back(ReceivedMatches(2500, senderPort == rawPort ? 3 : 200));
            }
        }
    }
    close(other);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_TRUE(matched[0]);
    EXPECT_TRUE(matched[1]);
}

// Damaged fragment headers are dropped before anything is copied, and the
// datagram after them is still read in the same call.
TEST_F(TransportTest, DamagedDatagramsAreDropped)
{
    auto header = [](int id, int piece, int count, int payload) {
        std::vector<uint8_t> d = {'7', 'D', 'F', 'F', (uint8_t)id, (uint8_t)(id >> 8), (uint8_t)piece, (uint8_t)count};
        d.resize(8 + payload, 0xAB);
        return d;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        {'7', 'D', 'F', 'X', 1, 2, 3},
        {'7', 'D', 'F', 'F', 1},                  // shorter than a fragment header
        header(1, 0, 0, 10),                      // no pieces: would complete at once
        header(2, 3, 2, 10),                      // piece past the count
        header(3, 16, 17, 10),
        header(4, 0, 1, 1400),                    // payload over a piece
        header(5, 0, 2, 500),                     // short piece that is not the last
        header(6, 0, 1, 3),                       // completes, but is no message
        {'7', 'D', 'F', 'P'},                     // no type byte
    };
    for (const auto& d : bad)
        SendFromRaw(d);
    BeginMessage(MSG_SERVER_TEXT);
    const int32_t marker = 0x2A;
    WriteBits(&marker, 8);
    std::vector<uint8_t> good(sendStream.data, sendStream.data + SentMessageSize());
    SendFromRaw(good);
    currentConnection = RECEIVER_SLOT;
    const int32_t got = ReceivePacketWaiting();
    EXPECT_EQ(got, 6);
    EXPECT_EQ(receiveStream.data[4], MSG_SERVER_TEXT);
    EXPECT_EQ(receiveStream.data[5], 0x2A);
    EXPECT_EQ(DrainReceiver(), 0);
}

// The socket is read once per step: what a full server's clients send in two
// steps must wait in the kernel until then. The system's default buffer
// (about 200 KB) holds fewer than a hundred full datagrams.
TEST_F(TransportTest, TheReceiveBufferHoldsTwoStepsOfAFullServer)
{
    // Two steps of 256 clients of 1,200 bytes: 614,400 bytes asked for.
    constexpr int TWO_FULL_STEPS = 2 * 256 * 1200;
    int size = 0;
    socklen_t length = sizeof size;
    ASSERT_EQ(getsockopt(clientSockets[RECEIVER_SLOT], SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
    // The system caps an ordinary request at net.core.rmem_max; only the
    // process that may administer the network goes past it (root in a
    // container often may not).
    long cap = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(f, "%ld", &cap) != 1)
            cap = 0;
        std::fclose(f);
    }
    const bool mayForce = MayAdministerNetwork();
    if (mayForce || cap >= TWO_FULL_STEPS) {
        EXPECT_GE(size, 2 * TWO_FULL_STEPS);
    } else {
        EXPECT_GE(size, 2 * cap);
        return;   // the burst below needs the whole buffer
    }

    // Two steps of 256 clients, one full datagram each, sent before the
    // receiver reads anything: every one of them is there afterwards.
    const int count = RECEIVE_STEPS_HELD * RECEIVE_CLIENTS;
    std::vector<uint8_t> datagram(RECEIVE_DATAGRAM_BYTES, 0x55);
    datagram[0] = '7';
    datagram[1] = 'D';
    datagram[2] = 'F';
    datagram[3] = 'P';
    datagram[4] = MSG_SERVER_TEXT;
    for (int i = 0; i < count; i++)
        SendFromRaw(datagram);
    int arrived = 0;
    uint8_t buffer[2048];
    while (recv(clientSockets[RECEIVER_SLOT], buffer, sizeof buffer, MSG_DONTWAIT) > 0)
        arrived++;
    EXPECT_EQ(arrived, count);
}

// One sender's flood of bad fragments writes a line a second, not a line a
// fragment: the log is no disk-filler for whoever can send to the port.
TEST_F(TransportTest, AFloodOfBadFragmentsIsLoggedOnceASecond)
{
    TempDir logDir;
    const std::string logPath = logDir.file("flood.log");
    vl_debug_reset();
    vl_debug_log_name = logPath.c_str();
    vl_debug_to_stderr = 0;
    vl_UseScriptedClock(10000);
    vl_debug_console_start();
    std::vector<uint8_t> bad = {'7', 'D', 'F', 'F', 9, 0, 3, 2};   // piece 3 of 2
    bad.resize(8 + 100, 0xAB);
    currentConnection = RECEIVER_SLOT;
    for (int second = 0; second < 3; second++) {
        for (int i = 0; i < 100; i++)
            SendFromRaw(bad);
        // Loopback delivers at once; one receive call reads past every
        // dropped datagram.
        while (ReceivePacket() > 0) {
        }
        vl_AdvanceScriptedClock(DEBUG_LIMITED_PERIOD_MS);
    }
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_ResetClock();
    const std::string log = ReadWholeFile(logPath);
    int lines = 0;
    for (size_t at = log.find("net: fragment 3 of 2"); at != std::string::npos;
         at = log.find("net: fragment 3 of 2", at + 1))
        lines++;
    EXPECT_EQ(lines, 3) << log;
    EXPECT_NE(log.find("] net: fragment 3 of 2 (100 bytes) dropped (99 more like it since the last such line)\r\n"),
              std::string::npos)
        << log;
}

// A message that lost a field to the end of the send buffer does not
// leave at all (one log line says so); the next whole message does.
TEST_F(TransportTest, AnOverflowedMessageIsNotSent)
{
    TempDir logDir;
    const std::string logPath = logDir.file("overflow.log");
    vl_debug_reset();
    vl_debug_log_name = logPath.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    BuildMessage(600, 3);
    const int32_t wide = 1;
    for (int i = 0; i < MESSAGE_BUFFER_SIZE / 3; i++)
        WriteBits(&wide, 31);
    ASSERT_TRUE(MessageWriteFailed());
    currentConnection = SENDER_SLOT;
    SendPacket(LOOPBACK, rawPort, 0);
    EXPECT_FALSE(WaitReadable(rawSocket, 200));

    BuildMessage(600, 4);
    SendPacket(LOOPBACK, rawPort, 0);
    uint8_t got[2048];
    EXPECT_EQ(ReceiveRaw(rawSocket, got, sizeof got), 600);
    vl_debug_console_stop(0);
    vl_debug_reset();
    const std::string log = ReadWholeFile(logPath);
    const std::string line = "net: a message of type 5 did not fit the send buffer and was not sent";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

TEST_F(TransportTest, NothingWaitingAndClosedSlots)
{
    currentConnection = RECEIVER_SLOT;
    EXPECT_EQ(ReceivePacket(), 0);
    currentConnection = 5;   // never opened
    EXPECT_EQ(ReceivePacket(), 0);
    BeginMessage(MSG_CLIENT_LEAVES);
    SendPacket(LOOPBACK, receiverPort, 0);   // dropped: the slot is closed
    currentConnection = RECEIVER_SLOT;
    EXPECT_FALSE(WaitReadable(clientSockets[RECEIVER_SLOT], 100) && ReceivePacket() > 0);
}

// Platform packets come through the installed reader with the peer as sender.
uint64_t fakePeer;
int fakePacketsLeft;
int FakePeerRead(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity)
{
    if (fakePacketsLeft == 0 || capacity < 6)
        return 0;
    fakePacketsLeft--;
    std::memcpy(buffer, "7DFP\x03\x11", 6);
    *sender = fakePeer;
    *size = 6;
    return 1;
}

TEST_F(TransportTest, PeerPacketWhenUdpHasNothing)
{
    fakePeer = 0x1100001234ull;
    fakePacketsLeft = 1;
    peerPacketRead = FakePeerRead;
    currentConnection = RECEIVER_SLOT;
    EXPECT_EQ(ReceivePacket(), 6);
    EXPECT_EQ(senderAddress, 0u);
    EXPECT_EQ(senderPort, 0);
    EXPECT_EQ(senderPeer, fakePeer);
    EXPECT_EQ(ReceivePacket(), 0);
}


// Batched sending: the datagrams leave in the order sent with their bytes
// unchanged, a datagram the system refuses (port 0) is lost alone, and the
// queued ones leave before a platform packet, a close or the batch's end.
struct BatchedMessage
{
    int size;
    int seed;
    int target;   // 0 the raw socket, 1 a second raw socket, 2 port 0 (refused)
};

using Datagrams = std::vector<std::vector<uint8_t>>;

Datagrams ReceiveDatagrams(int fd)
{
    Datagrams out;
    uint8_t buffer[2048];
    int got;
    while ((got = (int)recv(fd, buffer, sizeof buffer, 0)) > 0 || WaitReadable(fd, 200))
        if (got > 0)
            out.emplace_back(buffer, buffer + got);
    return out;
}

class BatchTest : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        rawB = OpenRawSocket(&portB);
    }
    void TearDown() override
    {
        close(rawB);
        TransportTest::TearDown();
    }
    uint16_t PortOf(int target) const { return target == 0 ? rawPort : target == 1 ? portB : 0; }
    // Each message sent alone, caught per target: the bytes a batch must match.
    void ExpectedDatagrams(const std::vector<BatchedMessage>& messages, Datagrams* a, Datagrams* b)
    {
        fragmentId = 0;
        for (const BatchedMessage& m : messages) {
            BuildMessage(m.size, m.seed);
            currentConnection = SENDER_SLOT;
            SendPacket(LOOPBACK, PortOf(m.target), 0);
        }
        *a = ReceiveDatagrams(rawSocket);
        *b = ReceiveDatagrams(rawB);
        fragmentId = 0;
    }
    int rawB = -1;
    uint16_t portB = 0;
};

TEST_F(BatchTest, EveryDatagramLeavesInOrderAndARefusedOneIsLostAlone)
{
    // Refused messages stay whole (under 1200 bytes), so both runs number
    // their split messages alike.
    const std::vector<BatchedMessage> messages = {
        {37, 11, 0}, {1200, 3, 1}, {3001, 7, 0}, {19, 5, 2}, {513, 29, 1}, {911, 2, 0}, {6, 0, 2}, {1201, 13, 1},
    };
    Datagrams expectedA, expectedB;
    ExpectedDatagrams(messages, &expectedA, &expectedB);
    ASSERT_EQ(expectedA.size(), 1u + 3u + 1u);
    ASSERT_EQ(expectedB.size(), 1u + 1u + 2u);

    currentConnection = SENDER_SLOT;
    BeginDatagramBatch();
    for (const BatchedMessage& m : messages) {
        BuildMessage(m.size, m.seed);
        SendPacket(LOOPBACK, PortOf(m.target), 0);
    }
    EXPECT_EQ(datagramBatchCount, 1 + 1 + 3 + 1 + 1 + 1 + 1 + 2);
    EXPECT_FALSE(WaitReadable(rawSocket, 0));
    EXPECT_FALSE(WaitReadable(rawB, 0));
    EndDatagramBatch();
    EXPECT_EQ(datagramBatchCount, 0);
    EXPECT_EQ(ReceiveDatagrams(rawSocket), expectedA);
    EXPECT_EQ(ReceiveDatagrams(rawB), expectedB);

    // After the batch, a send leaves at once again.
    BuildMessage(44, 8);
    SendPacket(LOOPBACK, rawPort, 0);
    EXPECT_EQ(datagramBatchCount, 0);
    EXPECT_EQ(ReceiveDatagrams(rawSocket).size(), 1u);
}

// More datagrams than the queue holds, refused ones at both ends of a
// system call's share and inside it.
TEST_F(BatchTest, AFullQueueLeavesAndTheRestFollowInOrder)
{
    std::vector<BatchedMessage> messages;
    for (int i = 0; i < DATAGRAM_BATCH_CAPACITY * 2 + 9; i++) {
        const bool refused = i == 0 || i == 17 || i == 18 || i == DATAGRAM_BATCH_CAPACITY - 1 ||
                             i == DATAGRAM_BATCH_CAPACITY || i % 23 == 5;
        messages.push_back({MESSAGE_HEADER_SIZE + (i * 37) % 151, i, refused ? 2 : (i * 5) % 3 == 1 ? 1 : 0});
    }
    Datagrams expectedA, expectedB;
    ExpectedDatagrams(messages, &expectedA, &expectedB);
    int refusedCount = 0;
    for (const BatchedMessage& m : messages)
        refusedCount += m.target == 2;
    ASSERT_EQ(expectedA.size() + expectedB.size(), messages.size() - (size_t)refusedCount);

    currentConnection = SENDER_SLOT;
    BeginDatagramBatch();
    for (const BatchedMessage& m : messages) {
        BuildMessage(m.size, m.seed);
        SendPacket(LOOPBACK, PortOf(m.target), 0);
    }
    EXPECT_EQ(datagramBatchCount, 9);
    EndDatagramBatch();
    EXPECT_EQ(ReceiveDatagrams(rawSocket), expectedA);
    EXPECT_EQ(ReceiveDatagrams(rawB), expectedB);
}

// The datagrams the raw socket held when each platform packet went out.
std::vector<int> heldAtPeerSend;
int peerRawSocket = -1;
void CountHeldDatagrams(uint64_t, const void*, uint32_t)
{
    heldAtPeerSend.push_back((int)ReceiveDatagrams(peerRawSocket).size());
}

TEST_F(BatchTest, QueuedDatagramsLeaveBeforeAPlatformPacketAndAClose)
{
    heldAtPeerSend.clear();
    peerRawSocket = rawSocket;
    peerPacketSend = CountHeldDatagrams;
    currentConnection = SENDER_SLOT;
    BeginDatagramBatch();
    const int sizes[] = {21, 2500, 300};   // one, three, one datagrams
    for (int size : sizes) {
        BuildMessage(size, size & 0xFF);
        SendPacket(LOOPBACK, rawPort, 0);
        BuildMessage(9, 1);
        SendPacket(0, 0, 77);
    }
    EXPECT_EQ(heldAtPeerSend, (std::vector<int>{1, 3, 1}));

    BuildMessage(64, 4);
    SendPacket(LOOPBACK, rawPort, 0);
    BuildMessage(65, 5);
    SendPacket(LOOPBACK, rawPort, 0);
    EXPECT_EQ(datagramBatchCount, 2);
    CloseClientSocket(SENDER_SLOT);
    EXPECT_EQ(datagramBatchCount, 0);
    const Datagrams got = ReceiveDatagrams(rawSocket);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 64u);
    EXPECT_EQ(got[1].size(), 65u);
    EndDatagramBatch();
    peerPacketSend = nullptr;
}

// Batched receiving: the datagrams waiting on the socket are taken many to a
// system call and handed out one by one, whole, with their senders and in
// the order they arrived, whatever lies between them.
struct WaitingDatagram
{
    int size;     // bytes of the datagram
    int seed;     // its body, as BuildMessage makes it
    int sender;   // 0 the raw socket, 1 a second raw socket
    int kind;     // 0 a message, 1 not one (refused), 2 empty
};

// A second sender (rawB) as the batch tests have it.
class ReceiveBatchTest : public BatchTest
{
protected:
    // Sends every datagram of the table to the receiver, in order.
    void SendAll(const std::vector<WaitingDatagram>& table)
    {
        for (const WaitingDatagram& w : table) {
            const int fd = w.sender == 0 ? rawSocket : rawB;
            std::vector<uint8_t> d;
            if (w.kind == 0) {
                BuildMessage(w.size, w.seed);
                ASSERT_EQ(SentMessageSize(), w.size);
                d.assign(sendStream.data, sendStream.data + w.size);
            } else if (w.kind == 1) {
                // No message magic, or too short to hold the type byte.
                d.assign((size_t)w.size, (uint8_t)w.seed);
                if (w.size >= 4)
                    std::memcpy(d.data(), w.seed % 2 ? "7DFQ" : "8DFP", 4);
                else if (w.size > 0)
                    std::memcpy(d.data(), "7DF", (size_t)w.size);
            }
            SendRaw(fd, receiverPort, d.data(), (int)d.size());
        }
    }
    // Receives until nothing waits; every message must match the next
    // message of the table, its bytes and its sender.
    void ExpectMessagesInOrder(const std::vector<WaitingDatagram>& table, int firstHeld)
    {
        currentConnection = RECEIVER_SLOT;
        size_t next = 0;
        int received = 0;
        for (;;) {
            while (next < table.size() && table[next].kind != 0)
                next++;
            const int32_t size = received == 0 ? ReceivePacketWaiting() : ReceivePacket();
            if (size <= 0)
                break;
            if (received == 0) {
                EXPECT_EQ(HeldDatagramCount(), firstHeld);
            }
            ASSERT_LT(next, table.size()) << "a message beyond the table, of " << size << " bytes";
            const WaitingDatagram& w = table[next];
            EXPECT_EQ(size, w.size) << "message " << next;
            EXPECT_TRUE(ReceivedMatches(w.size, w.seed)) << "message " << next;
            EXPECT_EQ(senderAddress, LOOPBACK);
            EXPECT_EQ(senderPort, w.sender == 0 ? rawPort : portB) << "message " << next;
            EXPECT_EQ(receiveStream.readPos, MESSAGE_TYPE_OFFSET);
            next++;
            received++;
        }
        while (next < table.size() && table[next].kind != 0)
            next++;
        EXPECT_EQ(next, table.size()) << "messages missing after " << received;
        EXPECT_EQ(HeldDatagramCount(), 0);
    }
};

TEST_F(ReceiveBatchTest, ABacklogLongerThanOneCallArrivesWholeAndInOrder)
{
    std::vector<WaitingDatagram> table;
    for (int i = 0; i < 2 * RECEIVE_BATCH_CAPACITY + 7; i++)
        table.push_back({MESSAGE_HEADER_SIZE + (i * 53) % 211, i * 3 + 1, (i * 7) % 3 == 2 ? 1 : 0, 0});
    SendAll(table);
    // The first call takes a whole call's share; one of it is handed out.
    ExpectMessagesInOrder(table, RECEIVE_BATCH_CAPACITY - 1);
}

TEST_F(ReceiveBatchTest, RefusedAndEmptyDatagramsAmongTheBatchAreSkippedAlone)
{
    std::vector<WaitingDatagram> table;
    for (int i = 0; i < RECEIVE_BATCH_CAPACITY + 20; i++) {
        const int kind = i == 0 || i == 9 || i == RECEIVE_BATCH_CAPACITY - 1 ? 2
                         : i == 1 || i == 10 || i == RECEIVE_BATCH_CAPACITY || i % 11 == 4 ? 1
                                                                                        : 0;
        const int size = kind == 0 ? MESSAGE_HEADER_SIZE + (i * 29) % 97 : kind == 1 ? i % 7 : 0;
        table.push_back({size, i + 40, i % 4 == 3 ? 1 : 0, kind});
    }
    table.push_back({0, 0, 0, 2});   // the last one empty too
    SendAll(table);
    // Both the refused datagrams before the first message were taken with
    // it: all but those three are still held.
    ExpectMessagesInOrder(table, RECEIVE_BATCH_CAPACITY - 3);
}

// A datagram longer than a held head arrives whole, up to the largest.
TEST_F(ReceiveBatchTest, LongDatagramsArriveWhole)
{
    const std::vector<WaitingDatagram> table = {
        {RECEIVE_HEAD_BYTES - 1, 3, 0, 0}, {RECEIVE_HEAD_BYTES, 5, 1, 0},  {RECEIVE_HEAD_BYTES + 1, 7, 0, 0},
        {40, 9, 0, 0},                     {9001, 11, 1, 0},               {65507, 13, 0, 0},
        {RECEIVE_HEAD_BYTES + 3, 17, 1, 1}, {MESSAGE_HEADER_SIZE, 19, 0, 0},
    };
    SendAll(table);
    ExpectMessagesInOrder(table, 7);
}

// Held datagrams wait for their own slot while another slot is read, and
// leave with their socket when it closes.
TEST_F(ReceiveBatchTest, HeldDatagramsWaitForTheirSlotAndCloseWithIt)
{
    constexpr int OTHER_SLOT = 3;
    ASSERT_EQ(OpenServerSocket(OTHER_SLOT), 0);
    const uint16_t otherPort = socketPort;
    const std::vector<WaitingDatagram> table = {
        {23, 1, 0, 0}, {31, 2, 1, 0}, {3, 3, 0, 1}, {47, 4, 0, 0}, {55, 5, 1, 0},
    };
    SendAll(table);
    currentConnection = RECEIVER_SLOT;
    ASSERT_EQ(ReceivePacketWaiting(), 23);
    EXPECT_TRUE(ReceivedMatches(23, 1));
    EXPECT_EQ(HeldDatagramCount(), 4);

    for (int k = 0; k < 3; k++) {
        BuildMessage(60 + k, 70 + k);
        SendRaw(rawB, otherPort, sendStream.data, SentMessageSize());
    }
    currentConnection = OTHER_SLOT;
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(ReceivePacketWaiting(), 60 + k);
        EXPECT_TRUE(ReceivedMatches(60 + k, 70 + k));
        EXPECT_EQ(senderPort, portB);
        EXPECT_EQ(HeldDatagramCount(), 4);
    }
    EXPECT_EQ(ReceivePacket(), 0);

    currentConnection = RECEIVER_SLOT;
    ASSERT_EQ(ReceivePacket(), 31);
    EXPECT_TRUE(ReceivedMatches(31, 2));
    EXPECT_EQ(senderPort, portB);
    ASSERT_EQ(ReceivePacket(), 47);
    EXPECT_TRUE(ReceivedMatches(47, 4));
    EXPECT_EQ(HeldDatagramCount(), 1);

    // Closing the other slot keeps them; closing their own drops them.
    CloseClientSocket(OTHER_SLOT);
    EXPECT_EQ(HeldDatagramCount(), 1);
    CloseClientSocket(RECEIVER_SLOT);
    EXPECT_EQ(HeldDatagramCount(), 0);
    EXPECT_EQ(ReceivePacket(), 0);
    ASSERT_EQ(OpenServerSocket(RECEIVER_SLOT), 0);
    EXPECT_EQ(ReceivePacket(), 0);
}

// A socket the system refuses to read (here a descriptor that is no socket)
// gives nothing, and the platform's packets still come through.
TEST_F(ReceiveBatchTest, ASocketErrorGivesNothingAndPlatformPacketsStillCome)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    constexpr int PIPE_SLOT = 4;
    clientSockets[PIPE_SLOT] = pipeFds[0];
    clientSocketOpen[PIPE_SLOT] = 1;
    ASSERT_EQ(write(pipeFds[1], "7DFP\x03xyz", 8), 8);
    fakePeer = 0x2200004321ull;
    fakePacketsLeft = 2;
    peerPacketRead = FakePeerRead;
    currentConnection = PIPE_SLOT;
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(ReceivePacket(), 6);
        EXPECT_EQ(senderPeer, fakePeer);
        EXPECT_EQ(senderAddress, 0u);
        EXPECT_EQ(HeldDatagramCount(), 0);
    }
    EXPECT_EQ(ReceivePacket(), 0);
    CloseClientSocket(PIPE_SLOT);
    close(pipeFds[1]);
}

}  // namespace
