// Bit fields and raw fields of the message buffers, and their end checks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "net/bit_stream.h"
#include "net/net_reset.h"

namespace {

class BitStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetNetState(); }

    // Hands the message in the send buffer to the reader, as the transport would.
    static void Deliver()
    {
        const int32_t size = SentMessageSize();
        std::memcpy(receiveBuffer, sendBuffer, (size_t)size);
        BeginReading(size);
    }
};

TEST_F(BitStreamTest, ExampleFieldsPackLeastSignificantBitFirst)
{
    BeginMessage(5);
    const int32_t a = 3, b = 31, c = 0xABC;
    EXPECT_EQ(WriteBits(&a, 2), 1);
    EXPECT_EQ(WriteBits(&b, 5), 1);
    EXPECT_EQ(WriteBits(&c, 12), 1);
    EXPECT_EQ(sendBuffer[5], 0x7F);
    EXPECT_EQ(sendBuffer[6], 0x5E);
    EXPECT_EQ(sendBuffer[7] & 0x07, 0x05);
    EXPECT_EQ(sendLength, 7);
    EXPECT_EQ(sendBitPos, 3);
    EXPECT_EQ(std::memcmp(sendBuffer, "7DFP\x05", 5), 0);

    Deliver();
    int32_t type = -1, x = 0, y = 0, z = 0;
    ASSERT_EQ(ReadBits(&type, 8), 1);
    EXPECT_EQ(type, 5);
    ASSERT_EQ(ReadBits(&x, 2), 1);
    ASSERT_EQ(ReadBits(&y, 5), 1);
    ASSERT_EQ(ReadBits(&z, 12), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 31);
    EXPECT_EQ(z, 0xABC);
    EXPECT_FALSE(MessageReadFailed());
}

TEST_F(BitStreamTest, StaleBufferBitsNeverLeakIntoAField)
{
    std::memset(sendBuffer, 0xFF, 64);
    BeginMessage(1);
    const int32_t zero = 0;
    WriteBits(&zero, 3);
    WriteBits(&zero, 13);
    EXPECT_EQ(sendBuffer[5], 0);
    EXPECT_EQ(sendBuffer[6], 0);
}

// Random field sequences written after every possible starting offset read
// back exactly, with the cursors of writer and reader agreeing at the end.
TEST_F(BitStreamTest, RandomFieldsRoundTripAtEveryBitOffset)
{
    std::mt19937 random(1234);
    for (int offset = 0; offset < 8; offset++) {
        for (int trial = 0; trial < 20; trial++) {
            int32_t widths[64], values[64];
            BeginMessage(9);
            const int32_t pad = 0x55;
            WriteBits(&pad, offset);
            for (int i = 0; i < 64; i++) {
                widths[i] = 1 + (int32_t)(random() % 31);
                values[i] = (int32_t)(random() & ((1u << widths[i]) - 1));
                ASSERT_EQ(WriteBits(&values[i], widths[i]), 1);
            }
            const int32_t endLength = sendLength, endBit = sendBitPos;
            Deliver();
            int32_t v;
            ReadBits(&v, 8);
            ReadBits(&v, offset);
            for (int i = 0; i < 64; i++) {
                ASSERT_EQ(ReadBits(&v, widths[i]), 1);
                ASSERT_EQ(v, values[i]) << "offset " << offset << " field " << i << " width " << widths[i];
            }
            EXPECT_EQ(readPos, endLength);
            EXPECT_EQ(readBitPos, endBit);
        }
    }
}

TEST_F(BitStreamTest, ThirtyOneBitFieldAtBitSevenSpansFiveBytes)
{
    BeginMessage(1);
    const int32_t seven = 0x7F, big = 0x5A5A5A5A & 0x7FFFFFFF;
    WriteBits(&seven, 7);
    WriteBits(&big, 31);
    EXPECT_EQ(sendLength, 5 + 4);
    EXPECT_EQ(sendBitPos, 6);
    Deliver();
    int32_t v;
    ReadBits(&v, 8);
    ReadBits(&v, 7);
    ASSERT_EQ(ReadBits(&v, 31), 1);
    EXPECT_EQ(v, big);
}

TEST_F(BitStreamTest, SignedIndexAndZeroWidthReads)
{
    struct Case { int32_t pattern; int width; int32_t asSigned; int32_t asIndex; };
    const Case cases[] = {
        {0x8, 4, -8, 8},
        {0x7, 4, 7, 7},
        {0x3F, 6, -1, -1},
        {0x0, 6, 0, 0},
        {0x7FFFFFFF, 31, -1, -1},
    };
    for (const Case& c : cases) {
        BeginMessage(1);
        WriteBits(&c.pattern, c.width);
        WriteBits(&c.pattern, c.width);
        Deliver();
        int32_t v, s = 99, x = 99;
        ReadBits(&v, 8);
        ReadSignedBits(&s, c.width);
        ReadIndexBits(&x, c.width);
        EXPECT_EQ(s, c.asSigned) << c.pattern;
        EXPECT_EQ(x, c.asIndex) << c.pattern;
    }
    BeginMessage(1);
    Deliver();
    int32_t v = 77;
    EXPECT_EQ(ReadBits(&v, 8), 1);
    EXPECT_EQ(ReadBits(&v, 0), 1);
    EXPECT_EQ(v, 0);
}

TEST_F(BitStreamTest, RawFieldStartsAtNextWholeByte)
{
    BeginMessage(2);
    const int32_t three = 5, raw = -123456;
    WriteBits(&three, 3);
    WriteBytes(&raw, 4, 1);
    EXPECT_EQ(sendLength, 10);
    EXPECT_EQ(sendBitPos, 0);
    int32_t stored;
    std::memcpy(&stored, sendBuffer + 6, 4);
    EXPECT_EQ(stored, raw);
    Deliver();
    int32_t v, back = 0;
    ReadBits(&v, 8);
    ReadBits(&v, 3);
    ASSERT_EQ(ReadBytes(&back, 4, 1), 1);
    EXPECT_EQ(back, raw);
}

// A read is refused unless the whole field lies inside the message; the
// destination and both cursors are left as they were.
TEST_F(BitStreamTest, ReadsAreRefusedBitExactlyAtTheMessageEnd)
{
    std::memset(receiveBuffer, 0xEE, 32);
    std::memcpy(receiveBuffer, "7DFP\x01\xAA\xBB\xCC", 8);
    struct Case { int skipBits; int width; int bytes; int accepted; };
    const Case cases[] = {
        {0, 24, 0, 1},    // exactly the three body bytes
        {0, 25, 0, 0},    // one bit past the end
        {3, 21, 0, 1},
        {3, 22, 0, 0},
        {24, 1, 0, 0},    // cursor at the end: even one bit is refused
        {0, 0, 3, 1},     // raw run of the three body bytes
        {0, 0, 4, 0},     // raw int32 with three bytes left
        {1, 0, 3, 0},     // the raw run is rounded up first, then it no longer fits
        {1, 0, 2, 1},
    };
    for (const Case& c : cases) {
        BeginReading(8);
        int32_t v;
        ReadBits(&v, 8);
        int skip = c.skipBits;
        while (skip > 0) {
            const int n = skip > 16 ? 16 : skip;
            ASSERT_EQ(ReadBits(&v, n), 1);
            skip -= n;
        }
        const int32_t pos = readPos, bit = readBitPos;
        int32_t dest = 0x1234;
        uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        const int got = c.width > 0 ? ReadBits(&dest, c.width) : ReadBytes(bytes, 1, c.bytes);
        EXPECT_EQ(got, c.accepted) << c.skipBits << "/" << c.width << "/" << c.bytes;
        EXPECT_EQ(MessageReadFailed(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(dest, 0x1234);
            EXPECT_EQ(bytes[0], 9);
            EXPECT_EQ(readPos, pos);
            EXPECT_EQ(readBitPos, bit);
        }
    }
}

TEST_F(BitStreamTest, WritesAreRefusedWhenTheFieldDoesNotFit)
{
    const int32_t ones = -1;
    sendLength = MESSAGE_BUFFER_SIZE - 1;
    sendBitPos = 1;
    EXPECT_EQ(WriteBits(&ones, 7), 1);
    EXPECT_EQ(sendLength, MESSAGE_BUFFER_SIZE);
    EXPECT_EQ(WriteBits(&ones, 1), 0);
    EXPECT_EQ(sendLength, MESSAGE_BUFFER_SIZE);

    sendLength = MESSAGE_BUFFER_SIZE - 2;
    sendBitPos = 0;
    EXPECT_EQ(WriteBits(&ones, 17), 0);
    EXPECT_EQ(sendLength, MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(WriteBytes(&ones, 4, 1), 0);
    EXPECT_EQ(WriteBytes(&ones, 2, 1), 1);
    EXPECT_EQ(sendBuffer[MESSAGE_BUFFER_SIZE], 0);   // slack untouched

    BeginMessage(1);
    EXPECT_EQ(WriteBytes(&ones, -4, 1), 0);
    EXPECT_EQ(WriteBytes(&ones, 1 << 20, 1 << 12), 0);
    EXPECT_EQ(sendLength, 5);
    BeginReading(9);
    int32_t dest = 0;
    EXPECT_EQ(ReadBytes(&dest, -1, 4), 0);
    EXPECT_EQ(ReadBytes(&dest, 1 << 16, 1 << 16), 0);
}

}  // namespace
