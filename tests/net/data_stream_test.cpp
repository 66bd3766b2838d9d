// Data streams: the wire form, the receiver's sequence rule, checks of
// received records, and what applying them writes into items.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_test_support.h"
#include "net/data_stream.h"
#include "net/wire_coder.h"

namespace {

class DataStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        BeginMessage(5);
    }
    static DataStream* Make(int r, int kind, int sequence, int target, int offset, int length)
    {
        DataStream* d = &dataStreams[r];
        d->inUse = 1;
        d->kind = kind;
        d->sequence = sequence;
        d->target = target;
        d->offset = offset;
        d->length = length;
        for (int k = 0; k < DATA_STREAM_BYTES; k++)
            d->data[k] = (uint8_t)('a' + k % 26);
        return d;
    }
    // Sends record r, frees it on this side and reads it back into record r.
    static int RoundTrip(int r)
    {
        WriteDataStream(r);
        Deliver();
        std::memset(&dataStreams[r], 0, sizeof dataStreams[r]);
        WireCoder c = WireReader();
        return ReadDataStream(&c, r);
    }
};

TEST_F(DataStreamTest, WireCostsByKind)
{
    struct Case
    {
        int kind, length, bits;
    } cases[] = {
        {DATA_STREAM_ITEM_BLOCK, 64, 6 + 28 + 12 + 6 + 7 + 5 + 64 * 8},   // 5 bits to the byte boundary
        {DATA_STREAM_SCREEN_LINE, 10, 6 + 28 + 12 + 5 + 7 + 6 + 20 * 8},
        {5, 30, 6 + 28},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        BeginMessage(5);
        Make(1, k.kind, 100, 3, 2, k.length);
        WriteDataStream(1);
        EXPECT_EQ(BitsWritten(), k.bits);
    }
}

TEST_F(DataStreamTest, SeventyCharacterLineArrivesAsSixtyThree)
{
    Make(9, DATA_STREAM_SCREEN_LINE, 50, 12, 4, 70);
    ASSERT_EQ(RoundTrip(9), 1);
    EXPECT_EQ(dataStreams[9].length, 63);
    EXPECT_EQ(dataStreams[9].applied, 0);
    items[12].screenUpToDate = 1;
    ApplyDataStreams();
    EXPECT_EQ(std::strlen(items[12].screenText[4]), 63u);
    EXPECT_EQ(items[12].screenText[4][0], 'a');
    EXPECT_EQ(items[12].screenAttributes[4][0], (uint8_t)('a' + 64 % 26));
    EXPECT_EQ(items[12].screenUpToDate, 0);
    EXPECT_EQ(dataStreams[9].applied, 1);
}

TEST_F(DataStreamTest, AnyBlockEndsTheDocumentAtByte1023)
{
    items[2].dataArea[ITEM_DATA_AREA_BYTES - 1] = 'z';
    Make(4, DATA_STREAM_ITEM_BLOCK, 50, 2, 3, 64);
    ASSERT_EQ(RoundTrip(4), 1);
    ApplyDataStreams();
    EXPECT_EQ(items[2].dataArea[64 * 3], 'a');
    EXPECT_EQ(items[2].dataArea[ITEM_DATA_AREA_BYTES - 1], 0);
    // Applied records are skipped until a newer one replaces them.
    items[2].dataArea[64 * 3] = 'Q';
    ApplyDataStreams();
    EXPECT_EQ(items[2].dataArea[64 * 3], 'Q');
}

TEST_F(DataStreamTest, UnknownKindIsCarriedAndChangesNothing)
{
    Make(6, 5, 80, 2, 3, 20);
    ASSERT_EQ(RoundTrip(6), 1);
    EXPECT_EQ(dataStreams[6].kind, 5);
    EXPECT_EQ(dataStreams[6].inUse, 1);
    ApplyDataStreams();
    EXPECT_EQ(dataStreams[6].applied, 1);
    EXPECT_EQ(items[2].dataArea[64 * 3], 0);
}

TEST_F(DataStreamTest, ReceiverKeepsTheHigherSequence)
{
    struct Case
    {
        int held, arriving, kept;
    } cases[] = {{10, 11, 11}, {10, 10, 10}, {10, 9, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arriving);
        ResetCodecTables();
        BeginMessage(5);
        Make(1, DATA_STREAM_ITEM_BLOCK, k.arriving, 2, 0, 8);
        WriteDataStream(1);
        Deliver();
        Make(1, DATA_STREAM_ITEM_BLOCK, k.held, 2, 0, 8)->applied = 1;
        WireCoder c = WireReader();
        ASSERT_EQ(ReadDataStream(&c, 1), 1);
        EXPECT_EQ(dataStreams[1].sequence, k.kept);
        EXPECT_EQ(dataStreams[1].applied, k.kept == k.held ? 1 : 0);
    }
}

TEST_F(DataStreamTest, RecordsOutsideTheItemTablesAreNeverKept)
{
    // kind, sequence, target, offset, length, then the bytes.
    struct Case
    {
        const char* name;
        int32_t kind, target, offset, length;
        int accepted;   // the message stays readable
    } cases[] = {
        {"target 4000", DATA_STREAM_ITEM_BLOCK, 4000, 0, 8, 1},
        {"block length 100", DATA_STREAM_ITEM_BLOCK, 3, 0, 100, 0},
        {"line length 64", DATA_STREAM_SCREEN_LINE, 3, 0, 64, 0},
        {"line length 127", DATA_STREAM_SCREEN_LINE, 3, 31, 127, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResetCodecTables();
        BeginMessage(5);
        int32_t fields[][2] = {{k.kind, 6}, {7, 28}, {k.target, 12}, {k.offset, k.kind == 0 ? 6 : 5}, {k.length, 7}};
        for (auto& f : fields)
            WriteBits(&f[0], f[1]);
        static const uint8_t bytes[256] = {1};
        WriteBytes(bytes, 1, k.kind == 1 ? 2 * k.length : k.length);
        Deliver();
        WireCoder c = WireReader();
        EXPECT_EQ(ReadDataStream(&c, 5), k.accepted);
        EXPECT_EQ(dataStreams[5].inUse, 0);
    }
}

} // namespace
