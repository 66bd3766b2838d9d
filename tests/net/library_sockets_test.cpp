// The library's datagram layer: direction-flag fields with bit-exact end
// checks, per-socket magic, and 1400-byte fragments over loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "draw/batch.h"
#include "net/library_sockets.h"
#include "net/net_reset.h"
#include "net_test_support.h"

namespace {

// Two library sockets exchange datagrams over loopback: Build fills stream 0, socket 0 sends it,
// and ReceiveWaiting takes it from socket 1 into stream 2, where Matches checks it. Streams and
// sockets are global, so the fixture resets them around every test. Other tests work on the
// streams alone, or send handmade datagrams from raw sockets to control the header bytes.
const uint8_t MAGIC[3] = {'Z', 'D', 'X'};

class LibrarySocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        ASSERT_EQ(ZDOpenSocket(0, 0, 1, MAGIC), 0);
        ASSERT_EQ(ZDOpenSocket(1, 0, 1, MAGIC), 0);
        // The port is read back from the open socket, so this has to follow the second
        // ZDOpenSocket.
        receiverPort = zdSockets[1].localPort;
    }
    void TearDown() override { ResetNetState(); }

    // A message of size bytes in stream 0 behind the magic and 'P'.
    static void Build(int size, int seed)
    {
        ZDBitStream& t = zdBitStreams[0];
        std::memcpy(t.data, MAGIC, 3);
        t.data[3] = 'P';
        for (int i = 4; i < size; i++)
            t.data[i] = (uint8_t)(i * 13 + seed);
        // The write position marks the message's length for the send. size must be at least 4, as
        // the header is written regardless.
        t.position = size;
        t.bitPosition = 0;
    }
    // A result of zero or less is not yet a failure, since a datagram may be foreign or only part
    // of a message. Up to four more calls follow, each only once the socket is readable, and the
    // last result is returned.
    int ReceiveWaiting()
    {
        int got = ZDReceiveDatagram(1, 2);
        for (int tries = 0; got <= 0 && tries < 4 && WaitReadable(zdSockets[1].fd); tries++)
            got = ZDReceiveDatagram(1, 2);
        return got;
    }
    static bool Matches(int size, int seed)
    {
        const ZDBitStream& t = zdBitStreams[2];
        // A received message must leave the read position at 4, just past the magic and the 'P'.
        if (t.size != size || std::memcmp(t.data, MAGIC, 3) != 0 || t.data[3] != 'P' || t.position != 4)
            return false;
        for (int i = 4; i < size; i++)
            if (t.data[i] != (uint8_t)(i * 13 + seed))
                return false;
        return true;
    }

    uint16_t receiverPort = 0;
};

TEST_F(LibrarySocketTest, FieldsRoundTripAndStopAtTheEnd)
{
    int32_t a = 3, b = 31, c = 0xABC, big = 0x12345678;
    ZDStreamBits(0, &a, 2, 1);
    ZDStreamBits(0, &b, 5, 1);
    ZDStreamBits(0, &c, 12, 1);
    ZDStreamBytes(0, &big, 4, 1, 1);
    // Fields fill each byte from its low bit: 3 + (31 << 2) = 0x7F, and the lowest bit of 0xABC, a
    // 0, takes bit 7. The next eight bits, (0xABC >> 1) & 0xFF, give 0x5E. The bit fields end
    // after 19 bits, so the four whole bytes start at byte 3 and the stream is 7 bytes long.
    EXPECT_EQ(zdBitStreams[0].data[0], 0x7F);
    EXPECT_EQ(zdBitStreams[0].data[1], 0x5E);
    std::memcpy(zdBitStreams[1].data, zdBitStreams[0].data, 7);
    zdBitStreams[1].size = 7;
    int32_t x = 0, y = 0, z = 0, w = 0;
    ZDStreamBits(1, &x, 2, 0);
    // The five bits of 31 are all ones, which read back as -1 when taken as signed.
    ZDStreamSigned(1, &y, 5, 0);
    ZDStreamIndex(1, &z, 12, 0);
    EXPECT_EQ(ZDStreamBytes(1, &w, 4, 1, 0), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(z, 0xABC);
    EXPECT_EQ(w, big);
    int32_t more = 55;
    EXPECT_EQ(ZDStreamBits(1, &more, 1, 0), 0);   // the stream's size is reached
    EXPECT_EQ(more, 55);
    EXPECT_EQ(ZDStreamBytes(1, &w, -1, 4, 0), 0);

    zdSerialStreams[0].reading = 0;
    EXPECT_EQ(ZDSerializeBits(0, &c, 12), 1);
    EXPECT_EQ(ZDSerializeBytes(0, &big, 4, 1), 1);
    // The size must be taken from the write position before that is rewound to 0. These calls have
    // no direction argument; the stream's reading field decides.
    zdSerialStreams[0].size = zdSerialStreams[0].position;
    zdSerialStreams[0].position = 0;
    zdSerialStreams[0].reading = 1;
    ZDSerializeBits(0, &x, 12);
    ZDSerializeBytes(0, &w, 4, 1);
    EXPECT_EQ(x, 0xABC);
    EXPECT_EQ(w, big);
}

// A byte copy may end at byte 65,535 at the latest, in either direction and
// on both kinds of stream; one byte more is refused and moves nothing.
TEST_F(LibrarySocketTest, ByteCopiesEndBeforeTheLastByte)
{
    static uint8_t block[ZD_STREAM_BYTES];
    std::memset(block, 0x5A, sizeof block);
    struct Case {
        int start;
        int bytes;
        int reading;
        int want;
    };
    const Case cases[] = {
        {8, 65527, 0, 1},
        {8, 65528, 0, 0},
        {65000, 535, 1, 1},
        {65000, 536, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.bytes << (c.reading ? " read" : " written"));
        ZDSerialStream& serial = zdSerialStreams[ZD_FRAGMENT_STREAM];
        serial.position = c.start;
        serial.bitPosition = 0;
        serial.reading = c.reading;
        serial.size = ZD_STREAM_BYTES;
        EXPECT_EQ(ZDSerializeBytes(ZD_FRAGMENT_STREAM, block, 1, c.bytes), c.want);
        EXPECT_EQ(serial.position, c.want ? c.start + c.bytes : c.start);

        ZDBitStream& bits = zdBitStreams[3];
        bits.position = c.start;
        bits.bitPosition = 0;
        bits.size = ZD_STREAM_BYTES;
        // The last argument is 1 for writing, the opposite sense of the serial stream's reading
        // field, hence the negation.
        EXPECT_EQ(ZDStreamBytes(3, block, 1, c.bytes, !c.reading), c.want);
        EXPECT_EQ(bits.position, c.want ? c.start + c.bytes : c.start);
    }
}

// The network stop clears the record that the library's start made, and a
// second stop finds nothing to do.
TEST_F(LibrarySocketTest, ShutdownClearsTheStartedFlag)
{
    zdNetworkStarted = 1;
    ZDShutdownNetwork();
    EXPECT_EQ(zdNetworkStarted, 0);
    ZDShutdownNetwork();
    EXPECT_EQ(zdNetworkStarted, 0);
}

TEST_F(LibrarySocketTest, WholeAndFragmentedMessages)
{
    for (int size : {1400, 1401, 5000, ZD_REASSEMBLED_SIZE - 1}) {
        // The seed differs between neighbouring sizes (1400 gives 120, 1401 gives 121), so bytes
        // left over from the message before would not match.
        Build(size, size & 0x7F);
        ZDSendDatagram(0, 0, LOOPBACK, receiverPort);
        EXPECT_EQ(ReceiveWaiting(), size);
        EXPECT_TRUE(Matches(size, size & 0x7F)) << size;
        EXPECT_EQ(zdSockets[1].senderPort, zdSockets[0].localPort);
    }
}

// Fragment ids are matched as 16-bit values, and another magic is dropped.
TEST_F(LibrarySocketTest, HighIdsAndForeignMagic)
{
    uint16_t rawPort;
    const int raw = OpenRawSocket(&rawPort);
    // After the magic and 'f' come the id, low byte first (0x9C40), the fragment's index and the
    // fragment count. As a signed 16-bit value this id would be -25,536.
    std::vector<uint8_t> first = {'Z', 'D', 'X', 'f', 0x40, 0x9C, 0, 2};   // id 40,000
    first.resize(8 + ZD_FRAGMENT_PAYLOAD, 1);
    // The first fragment's payload starts after the 8 header bytes and carries the message's own
    // magic and 'P'.
    first[8] = 'Z';
    first[9] = 'D';
    first[10] = 'X';
    first[11] = 'P';
    std::vector<uint8_t> second = {'Z', 'D', 'X', 'f', 0x40, 0x9C, 1, 2, 7, 7};
    const uint8_t foreign[] = {'Q', 'Q', 'Q', 'P', 1, 2, 3};
    SendRaw(raw, receiverPort, foreign, sizeof foreign);
    SendRaw(raw, receiverPort, first.data(), (int)first.size());
    SendRaw(raw, receiverPort, second.data(), (int)second.size());
    EXPECT_EQ(ReceiveWaiting(), ZD_FRAGMENT_PAYLOAD + 2);
    // The first byte of the second fragment must land directly behind the full payload of the
    // first.
    EXPECT_EQ(zdBitStreams[2].data[ZD_FRAGMENT_PAYLOAD], 7);
    close(raw);

    ZDCloseSocket(1);
    ASSERT_EQ(ZDOpenSocket(1, 0, 1, nullptr), 0);   // no magic: only zeros pass
    const uint8_t zeros[] = {0, 0, 0, 'P', 9};
    const int other = OpenRawSocket(&rawPort);
    // The reopened socket may have another port, so receiverPort is no longer used. The two
    // datagrams differ in length, so a result of 5 shows that the one with zeros was delivered and
    // not the 7-byte foreign one.
    SendRaw(other, zdSockets[1].localPort, foreign, sizeof foreign);
    SendRaw(other, zdSockets[1].localPort, zeros, sizeof zeros);
    EXPECT_EQ(ReceiveWaiting(), 5);
    close(other);
}

}  // namespace
