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
        std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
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
    EXPECT_EQ(sendStream.data[5], 0x7F);
    EXPECT_EQ(sendStream.data[6], 0x5E);
    EXPECT_EQ(sendStream.data[7] & 0x07, 0x05);
    EXPECT_EQ(sendStream.size, 7);
    EXPECT_EQ(sendStream.writeBit, 3);
    EXPECT_EQ(std::memcmp(sendStream.data, "7DFP\x05", 5), 0);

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
    std::memset(sendStream.data, 0xFF, 64);
    BeginMessage(1);
    const int32_t zero = 0;
    WriteBits(&zero, 3);
    WriteBits(&zero, 13);
    EXPECT_EQ(sendStream.data[5], 0);
    EXPECT_EQ(sendStream.data[6], 0);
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
            const int32_t endLength = sendStream.size, endBit = sendStream.writeBit;
            Deliver();
            int32_t v;
            ReadBits(&v, 8);
            ReadBits(&v, offset);
            for (int i = 0; i < 64; i++) {
                ASSERT_EQ(ReadBits(&v, widths[i]), 1);
                ASSERT_EQ(v, values[i]) << "offset " << offset << " field " << i << " width " << widths[i];
            }
            EXPECT_EQ(receiveStream.readPos, endLength);
            EXPECT_EQ(receiveStream.readBit, endBit);
        }
    }
}

TEST_F(BitStreamTest, ThirtyOneBitFieldAtBitSevenSpansFiveBytes)
{
    BeginMessage(1);
    const int32_t seven = 0x7F, big = 0x5A5A5A5A & 0x7FFFFFFF;
    WriteBits(&seven, 7);
    WriteBits(&big, 31);
    EXPECT_EQ(sendStream.size, 5 + 4);
    EXPECT_EQ(sendStream.writeBit, 6);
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
    EXPECT_EQ(sendStream.size, 10);
    EXPECT_EQ(sendStream.writeBit, 0);
    int32_t stored;
    std::memcpy(&stored, sendStream.data + 6, 4);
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
    std::memset(receiveStream.data, 0xEE, 32);
    std::memcpy(receiveStream.data, "7DFP\x01\xAA\xBB\xCC", 8);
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
        const int32_t pos = receiveStream.readPos, bit = receiveStream.readBit;
        int32_t dest = 0x1234;
        uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        const int got = c.width > 0 ? ReadBits(&dest, c.width) : ReadBytes(bytes, 1, c.bytes);
        EXPECT_EQ(got, c.accepted) << c.skipBits << "/" << c.width << "/" << c.bytes;
        EXPECT_EQ(MessageReadFailed(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(dest, 0x1234);
            EXPECT_EQ(bytes[0], 9);
            EXPECT_EQ(receiveStream.readPos, pos);
            EXPECT_EQ(receiveStream.readBit, bit);
        }
    }
}

TEST_F(BitStreamTest, WritesAreRefusedWhenTheFieldDoesNotFit)
{
    const int32_t ones = -1;
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 1);
    sendStream.writeBit = 1;
    EXPECT_EQ(WriteBits(&ones, 7), 1);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE);
    EXPECT_EQ(WriteBits(&ones, 1), 0);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE);

    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(WriteBits(&ones, 17), 0);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE - 2);
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(WriteBytes(&ones, 4, 1), 0);
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(WriteBytes(&ones, 2, 1), 1);
    EXPECT_EQ(sendStream.data[MESSAGE_BUFFER_SIZE], 0);   // slack untouched

    BeginMessage(1);
    EXPECT_EQ(WriteBytes(&ones, -4, 1), 0);
    BeginMessage(1);
    EXPECT_EQ(WriteBytes(&ones, 1 << 20, 1 << 12), 0);
    EXPECT_EQ(sendStream.size, 5);
    BeginReading(9);
    int32_t dest = 0;
    EXPECT_EQ(ReadBytes(&dest, -1, 4), 0);
    BeginReading(9);
    EXPECT_EQ(ReadBytes(&dest, 1 << 16, 1 << 16), 0);
}

// A run of bits copied from another buffer comes out as the same bits
// written field by field: source and cursor at uneven bit offsets, runs
// shorter than a field, across one and several words, and the bits after
// the run cleared as a field's are.
TEST_F(BitStreamTest, ACopiedRunOfBitsEqualsTheSameBitsWrittenAsFields)
{
    uint8_t source[64 + 8];
    for (size_t i = 0; i < sizeof source; i++)
        source[i] = (uint8_t)(i * 157 + 91);
    struct Case
    {
        uint32_t sourceBit;
        uint32_t count;
        int lead;   // bits written before the run
    };
    const Case cases[] = {{0, 1, 0}, {3, 5, 13}, {11, 57, 7}, {5, 63, 61}, {13, 130, 29}, {1, 377, 3}, {7, 500, 64}};
    for (const Case& c : cases) {
        uint8_t expected[256];
        const int32_t lead = 0x5A3C96E1 & ((1 << (c.lead % 31)) - 1);
        BeginMessage(9);
        std::memset(sendStream.data + 5, 0xC3, sizeof expected);
        WriteBits(&lead, c.lead % 31);
        for (int k = c.lead % 31; k < c.lead; k++) {
            const int32_t one = k & 1;
            WriteBits(&one, 1);
        }
        for (uint32_t k = 0; k < c.count; k++) {
            const uint32_t at = c.sourceBit + k;
            const int32_t bit = (source[at >> 3] >> (at & 7)) & 1;
            WriteBits(&bit, 1);
        }
        const int32_t size = SentMessageSize();
        const int32_t writeBit = sendStream.writeBit;
        std::memcpy(expected, sendStream.data, sizeof expected);

        BeginMessage(9);
        std::memset(sendStream.data + 5, 0x3C, sizeof expected);
        WriteBits(&lead, c.lead % 31);
        for (int k = c.lead % 31; k < c.lead; k++) {
            const int32_t one = k & 1;
            WriteBits(&one, 1);
        }
        EXPECT_EQ(WriteBitsFrom(source, c.sourceBit, c.count), 1) << c.count;
        EXPECT_EQ(SentMessageSize(), size) << c.count;
        EXPECT_EQ(sendStream.writeBit, writeBit) << c.count;
        EXPECT_EQ(std::memcmp(sendStream.data, expected, (size_t)size), 0) << c.count;
    }
}

// A run copied from the start of whole words comes out as the same bits
// written field by field, the bits of its last word past the run left out
// and those after it in the message cleared: the cursor at every offset of
// a word, runs of one bit, a word exactly, past a word and several words.
TEST_F(BitStreamTest, ACopiedRunOfWholeWordsEqualsTheSameBitsWrittenAsFields)
{
    uint64_t words[4];
    for (int i = 0; i < 4; i++)
        words[i] = 0x9E3779B97F4A7C15ull * (uint64_t)(2 * i + 3) ^ 0xC2B2AE3D27D4EB4Full;
    const uint32_t counts[] = {1, 13, 63, 64, 65, 127, 128, 200};
    for (const uint32_t count : counts)
        for (int lead = 0; lead < 64; lead++) {
            uint8_t expected[64];
            const int32_t first = 0x2D1B5A97 & ((1 << (lead % 31)) - 1);
            BeginMessage(9);
            std::memset(sendStream.data + 5, 0xA5, sizeof expected);
            WriteBits(&first, lead % 31);
            for (int k = lead % 31; k < lead; k++) {
                const int32_t one = (k * 5 + 1) & 1;
                WriteBits(&one, 1);
            }
            for (uint32_t k = 0; k < count; k++) {
                const int32_t bit = (int32_t)((words[k >> 6] >> (k & 63)) & 1);
                WriteBits(&bit, 1);
            }
            const int32_t size = SentMessageSize();
            const int32_t writeBit = sendStream.writeBit;
            std::memcpy(expected, sendStream.data, sizeof expected);

            BeginMessage(9);
            std::memset(sendStream.data + 5, 0x5A, sizeof expected);
            WriteBits(&first, lead % 31);
            for (int k = lead % 31; k < lead; k++) {
                const int32_t one = (k * 5 + 1) & 1;
                WriteBits(&one, 1);
            }
            EXPECT_EQ(WriteWordBitsFrom(words, count), 1) << count << " after " << lead;
            EXPECT_EQ(SentMessageSize(), size) << count << " after " << lead;
            EXPECT_EQ(sendStream.writeBit, writeBit) << count << " after " << lead;
            EXPECT_EQ(std::memcmp(sendStream.data, expected, (size_t)size), 0) << count << " after " << lead;
        }
}

TEST_F(BitStreamTest, ACopiedRunOfWholeWordsThatDoesNotFitIsRefused)
{
    const uint64_t words[2] = {~0ull, ~0ull};
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    sendStream.writeBit = 3;
    EXPECT_EQ(WriteWordBitsFrom(words, 14), 0);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(sendStream.writeBit, 3);
    EXPECT_EQ(MessageWriteFailed(), 1);
    EXPECT_EQ(WriteWordBitsFrom(words, 1), 0);   // overflow is sticky
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    sendStream.writeBit = 3;
    EXPECT_EQ(WriteWordBitsFrom(words, 13), 1);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE);
    EXPECT_EQ(sendStream.writeBit, 0);
    EXPECT_EQ(sendStream.data[MESSAGE_BUFFER_SIZE], 0);   // slack untouched
}

TEST_F(BitStreamTest, ACopiedRunThatDoesNotFitWholeIsRefused)
{
    const uint8_t source[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    sendStream.writeBit = 3;
    EXPECT_EQ(WriteBitsFrom(source, 2, 14), 0);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE - 2);
    EXPECT_EQ(sendStream.writeBit, 3);
    EXPECT_EQ(MessageWriteFailed(), 1);
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    sendStream.writeBit = 3;
    EXPECT_EQ(WriteBitsFrom(source, 2, 13), 1);
    EXPECT_EQ(sendStream.size, MESSAGE_BUFFER_SIZE);
    EXPECT_EQ(sendStream.data[MESSAGE_BUFFER_SIZE], 0);   // slack untouched
}

// Every start position near the end of the buffer, every width: a field is
// written exactly when all its bits fit, and the bytes after the buffer stay
// as they were (the word-wide path stores back what it loaded).
TEST_F(BitStreamTest, FieldsNearTheBufferEndFitBitExactly)
{
    const int32_t ones = -1;
    for (int bytesLeft = 8; bytesLeft >= 1; bytesLeft--) {
        for (int bit = 0; bit < 8; bit++) {
            for (int n = 1; n <= MAX_FIELD_BITS; n++) {
                BeginMessageAt(MESSAGE_BUFFER_SIZE - bytesLeft);
                sendStream.writeBit = bit;
                std::memset(sendStream.data + MESSAGE_BUFFER_SIZE - 8, 0, 8);
                const bool fits = bit + n <= bytesLeft * 8;
                ASSERT_EQ(WriteBits(&ones, n), fits ? 1 : 0) << bytesLeft << "/" << bit << "/" << n;
                for (int k = 0; k < MESSAGE_BUFFER_SLACK; k++)
                    ASSERT_EQ(sendStream.data[MESSAGE_BUFFER_SIZE + k], 0);
                if (!fits)
                    continue;
                // The field's bits are set, the ones around it are not.
                int64_t set = 0;
                for (int k = MESSAGE_BUFFER_SIZE - 8; k < MESSAGE_BUFFER_SIZE; k++)
                    set += __builtin_popcount(sendStream.data[k]);
                ASSERT_EQ(set, n);
                const int first = (8 - bytesLeft) * 8 + bit;
                ASSERT_TRUE(sendStream.data[MESSAGE_BUFFER_SIZE - 8 + first / 8] & (1 << (first % 8)));
            }
        }
    }
}

// The first write that does not fit spoils the message: every later write
// is refused and leaves buffer and cursor alone, even one that would fit,
// until the next message begins.
TEST_F(BitStreamTest, AWriteOverflowIsStickyUntilTheNextMessage)
{
    const int32_t value = 0x2A;
    BeginMessageAt(MESSAGE_BUFFER_SIZE - 2);
    ASSERT_EQ(WriteBits(&value, 8), 1);
    EXPECT_FALSE(MessageWriteFailed());
    EXPECT_EQ(WriteBits(&value, 9), 0);   // one bit too many
    EXPECT_TRUE(MessageWriteFailed());
    const int32_t size = sendStream.size, bit = sendStream.writeBit;
    const uint8_t last = sendStream.data[MESSAGE_BUFFER_SIZE - 1];
    EXPECT_EQ(WriteBits(&value, 3), 0);
    EXPECT_EQ(WriteBits(&value, 0), 0);
    EXPECT_EQ(WriteIndexBits(&value, 2), 0);
    const uint8_t byte = 7;
    EXPECT_EQ(WriteBytes(&byte, 1, 1), 0);
    EXPECT_EQ(WriteBytes(&byte, 0, 0), 0);
    EXPECT_EQ(sendStream.size, size);
    EXPECT_EQ(sendStream.writeBit, bit);
    EXPECT_EQ(sendStream.data[MESSAGE_BUFFER_SIZE - 1], last);
    EXPECT_TRUE(MessageWriteFailed());

    BeginMessage(3);
    EXPECT_FALSE(MessageWriteFailed());
    EXPECT_EQ(WriteBits(&value, 3), 1);
    BeginMessage(3);
    EXPECT_EQ(WriteBits(&value, MAX_FIELD_BITS + 1), 0);   // too wide for a bit field
    EXPECT_EQ(WriteBits(&value, 3), 0);
    BeginMessageAt(1);
    EXPECT_FALSE(MessageWriteFailed());
}

// A read past the end of the message likewise refuses every later read of
// that message, also one that would still find its bits, so a decoder never
// takes the bytes after a missing field for the fields that follow it.
TEST_F(BitStreamTest, AReadOverflowIsStickyUntilTheNextMessage)
{
    std::memcpy(receiveStream.data, "7DFP\x01\xAA\xBB", 7);
    BeginReading(7);
    int32_t v = 0;
    ASSERT_EQ(ReadBits(&v, 8), 1);
    int32_t raw = 0x1234;
    EXPECT_EQ(ReadBytes(&raw, 4, 1), 0);   // two bytes left
    EXPECT_TRUE(MessageReadFailed());
    EXPECT_EQ(RawBytesLeft(), 0);
    int32_t small = 99;
    EXPECT_EQ(ReadBits(&small, 8), 0);
    EXPECT_EQ(ReadBits(&small, 0), 0);
    EXPECT_EQ(ReadSignedBits(&small, 4), 0);
    uint8_t byte = 5;
    EXPECT_EQ(ReadBytes(&byte, 1, 1), 0);
    EXPECT_EQ(small, 99);
    EXPECT_EQ(byte, 5);
    EXPECT_EQ(raw, 0x1234);
    EXPECT_EQ(receiveStream.readPos, 5);
    EXPECT_EQ(receiveStream.readBit, 0);

    BeginReading(7);
    EXPECT_FALSE(MessageReadFailed());
    ASSERT_EQ(ReadBits(&v, 8), 1);
    EXPECT_EQ(RawBytesLeft(), 2);
    ASSERT_EQ(ReadBits(&v, 1), 1);
    EXPECT_EQ(RawBytesLeft(), 1);   // the raw field starts at the next whole byte
    ASSERT_EQ(ReadBits(&small, 15), 1);
    EXPECT_EQ(small, 0xBBAA >> 1);
    EXPECT_EQ(RawBytesLeft(), 0);
}

// The return rule of the header, for every stream operation: 1 when the
// field was written or read, 0 when it was refused, and a refused read
// leaves its destination as it was.
TEST_F(BitStreamTest, EveryOperationReturnsZeroWhenItRefuses)
{
    struct Case
    {
        const char* name;
        int (*operation)(int32_t* slot);
        bool writes;
        int32_t read;   // what a read finds in 0xFF bytes (ReadBytes: over 0x5A5A)
    };
    const Case cases[] = {
        {"WriteBits", [](int32_t* v) { return WriteBits(v, 9); }, true, 0},
        {"WriteSignedBits", [](int32_t* v) { return WriteSignedBits(v, 9); }, true, 0},
        {"WriteIndexBits", [](int32_t* v) { return WriteIndexBits(v, 9); }, true, 0},
        {"WriteScaledBits", [](int32_t* v) { return WriteScaledBits((const uint32_t*)v, 9, 4); }, true, 0},
        {"WriteBytes", [](int32_t* v) { return WriteBytes(v, 2, 1); }, true, 0},
        {"ReadBits", [](int32_t* v) { return ReadBits(v, 9); }, false, 511},
        {"ReadSignedBits", [](int32_t* v) { return ReadSignedBits(v, 9); }, false, -1},
        {"ReadIndexBits", [](int32_t* v) { return ReadIndexBits(v, 9); }, false, -1},
        {"ReadScaledBits", [](int32_t* v) { return ReadScaledBits(v, 9, 3); }, false, 1533},
        {"ReadBytes", [](int32_t* v) { return ReadBytes(v, 2, 1); }, false, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for the field: accepted.
        BeginMessage(1);
        std::memset(receiveStream.data, 0xFF, 16);
        BeginReading(16);
        int32_t slot = c.writes ? 0x1FF : 0x5A5A;
        EXPECT_EQ(c.operation(&slot), 1);
        if (!c.writes) {
            EXPECT_EQ(slot, c.read);
        }
        // One byte of room: refused, and a read's destination kept.
        BeginMessageAt(MESSAGE_BUFFER_SIZE - 1);
        BeginReading(MESSAGE_TYPE_OFFSET + 1);
        receiveStream.readPos = MESSAGE_TYPE_OFFSET;
        slot = 0x5A5A;
        EXPECT_EQ(c.operation(&slot), 0);
        EXPECT_EQ(slot, 0x5A5A);
        EXPECT_EQ(c.writes ? MessageWriteFailed() : MessageReadFailed(), 1);
        EXPECT_EQ(c.writes ? MessageReadFailed() : MessageWriteFailed(), 0);
    }
    // A divisor of 0 is refused too.
    BeginMessage(1);
    const uint32_t v = 10;
    EXPECT_EQ(WriteScaledBits(&v, 4, 0), 0);
    EXPECT_TRUE(MessageWriteFailed());
}

}  // namespace
