// Data streams: the wire form, the receiver's sequence rule, checks of
// received records, and what applying them writes into items.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_test_support.h"
#include "net/data_stream.h"
#include "net/wire_coder.h"
#include "sim/data_streams.h"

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
    items[2].dataArea[1023] = 'z';
    items[2].dataArea[ITEM_DATA_AREA_BYTES - 1] = 'y';
    Make(4, DATA_STREAM_ITEM_BLOCK, 50, 2, 3, 64);
    ASSERT_EQ(RoundTrip(4), 1);
    ApplyDataStreams();
    EXPECT_EQ(items[2].dataArea[64 * 3], 'a');
    EXPECT_EQ(items[2].dataArea[1023], 0);
    // The blocks past the document keep their bytes.
    EXPECT_EQ(items[2].dataArea[ITEM_DATA_AREA_BYTES - 1], 'y');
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
        {"line length 65", DATA_STREAM_SCREEN_LINE, 3, 0, 65, 0},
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

// Writes one record field by field as it travels (kind 0 or 1) and reads it
// back into record r: the result of the read.
int ReceiveRecord(int r, int32_t kind, int32_t sequence, int32_t target, int32_t offset, int32_t length)
{
    BeginMessage(5);
    int32_t fields[][2] = {{kind, 6}, {sequence, 28}, {target, 12}, {offset, kind == 0 ? 6 : 5}, {length, 7}};
    for (auto& f : fields)
        WriteBits(&f[0], f[1]);
    uint8_t bytes[2 * 127];
    for (int k = 0; k < (int)sizeof bytes; k++)
        bytes[k] = (uint8_t)(0x30 + k % 71);
    WriteBytes(bytes, 1, kind == 1 ? 2 * length : length);
    Deliver();
    WireCoder c = WireReader();
    return ReadDataStream(&c, r);
}

// The longest content a record holds is 64 bytes: a block of 64, a line of
// 64 (applied as 63); one more refuses the message. Every block number the
// wire can carry, 0 to 63, names a block of the item's data area.
TEST_F(DataStreamTest, LengthsAndBlocksUpToTheirLimitsAreKeptAndApplied)
{
    struct Case
    {
        const char* name;
        int32_t kind, offset, length;
        int kept;
    } const cases[] = {
        {"block 63, 64 bytes", DATA_STREAM_ITEM_BLOCK, 63, 64, 1},
        {"block 16, 64 bytes", DATA_STREAM_ITEM_BLOCK, 16, 64, 1},
        {"block 41, 23 bytes", DATA_STREAM_ITEM_BLOCK, 41, 23, 1},
        {"block 63, 65 bytes", DATA_STREAM_ITEM_BLOCK, 63, 65, 0},
        {"line 29, 64 characters", DATA_STREAM_SCREEN_LINE, 29, 64, 1},
        {"line 29, 63 characters", DATA_STREAM_SCREEN_LINE, 29, 63, 1},
        {"line 29, 65 characters", DATA_STREAM_SCREEN_LINE, 29, 65, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResetCodecTables();
        constexpr int ITEM = 917;
        constexpr int RECORD = 12345;
        EXPECT_EQ(ReceiveRecord(RECORD, k.kind, 4321, ITEM, k.offset, k.length), k.kept);
        const DataStream& d = dataStreams[RECORD];
        EXPECT_EQ(d.inUse, k.kept);
        if (!k.kept)
            continue;
        EXPECT_EQ(d.length, k.length);
        EXPECT_EQ(d.offset, k.offset);
        EXPECT_EQ(d.target, ITEM);
        EXPECT_EQ(d.data[k.length - 1], (uint8_t)(0x30 + (k.length - 1) % 71));
        items[ITEM].dataArea[ITEM_DOCUMENT_BYTES - 1] = 'z';
        items[ITEM].screenUpToDate = 1;
        ApplyDataStreams();
        EXPECT_EQ(items[ITEM].screenUpToDate, 0);
        if (k.kind == DATA_STREAM_ITEM_BLOCK) {
            const uint8_t* block = items[ITEM].dataArea + 64 * k.offset;
            EXPECT_EQ(block[0], 0x30);
            EXPECT_EQ(block[k.length - 1], (uint8_t)(0x30 + (k.length - 1) % 71));
            if (64 * k.offset + k.length < ITEM_DATA_AREA_BYTES) {
                EXPECT_EQ(block[k.length], 0);
            }
            EXPECT_EQ(items[ITEM].dataArea[ITEM_DOCUMENT_BYTES - 1], 0);
        } else {
            const int shown = k.length < 64 ? k.length : 63;
            EXPECT_EQ(d.length, shown);
            EXPECT_EQ(std::strlen(items[ITEM].screenText[k.offset]), (size_t)shown);
            EXPECT_EQ(items[ITEM].screenText[k.offset][shown - 1], (char)(0x30 + (shown - 1) % 71));
            EXPECT_EQ(items[ITEM].screenAttributes[k.offset][shown - 1], (uint8_t)(0x30 + (k.length + shown - 1) % 71));
            EXPECT_EQ(items[ITEM].dataArea[ITEM_DOCUMENT_BYTES - 1], 'z');
        }
    }
    // The data area holds the 64 blocks the block number can name.
    EXPECT_EQ(ITEM_DATA_AREA_BYTES, 64 * 64);
    EXPECT_EQ(sizeof(Item::dataArea), (size_t)(64 * 64));
}

// The walk as it was before it stopped at the in-use mark: every record of
// the table in index order. The walk below the mark must do exactly this.
void ApplyEveryRecord()
{
    for (int r = 0; r < MAX_DATA_STREAMS; r++) {
        DataStream* d = &dataStreams[r];
        if (!d->inUse || d->applied)
            continue;
        d->applied = 1;
        if (d->kind != DATA_STREAM_ITEM_BLOCK && d->kind != DATA_STREAM_SCREEN_LINE)
            continue;
        if (d->target < 0 || d->target >= MAX_ITEMS || d->length < 0)
            continue;
        Item* it = &items[d->target];
        if (d->kind == DATA_STREAM_ITEM_BLOCK) {
            if (d->offset < 0 || d->offset >= ITEM_DATA_BLOCKS || d->length > 64)
                continue;
            std::memcpy(it->dataArea + ITEM_DATA_BLOCK_BYTES * d->offset, d->data, (size_t)d->length);
            it->dataArea[ITEM_DOCUMENT_BYTES - 1] = 0;
        } else {
            if (d->offset < 0 || d->offset >= ITEM_SCREEN_LINES)
                continue;
            if (d->length > 63)
                d->length = 63;
            std::memcpy(it->screenText[d->offset], d->data, (size_t)d->length);
            it->screenText[d->offset][d->length] = 0;
            std::memcpy(it->screenAttributes[d->offset], d->data + DATA_STREAM_ATTRIBUTE_OFFSET, (size_t)d->length);
        }
        it->screenUpToDate = 0;
    }
}

int HighestRecordInUse()
{
    for (int r = MAX_DATA_STREAMS - 1; r >= 0; r--) {
        if (dataStreams[r].inUse)
            return r;
    }
    return -1;
}

// Claims (which take the lowest free record), records kept from the wire at
// any index, releases and walks, in mixed orders: after every walk the items
// and records equal what the whole-table walk makes of the same state, and
// the mark is one past the highest record in use.
TEST_F(DataStreamTest, WalkBelowTheInUseMarkEqualsTheWholeTableWalk)
{
    enum Op { CLAIM_BLOCK, RECEIVE, RELEASE, WALK, SCRIBBLE };
    struct Step
    {
        Op op;
        int record;     // RECEIVE, RELEASE
        int32_t kind;   // RECEIVE
        int32_t sequence;
        int item;       // CLAIM_BLOCK, RECEIVE, SCRIBBLE
        int offset;     // block or line
        int length;
        int expectRecord;   // CLAIM_BLOCK: the record it must take
    };
    const Step steps[] = {
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        {SCRIBBLE, 0, 0, 0, 7, 3, 0, 0},
        {CLAIM_BLOCK, 0, 0, 0, 7, 3, 41, 0},
        {CLAIM_BLOCK, 0, 0, 0, 530, 11, 64, 1},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        {RECEIVE, 9000, DATA_STREAM_SCREEN_LINE, 77, 301, 5, 29, 0},
        {RECEIVE, 4711, DATA_STREAM_ITEM_BLOCK, 78, 88, 62, 17, 0},
        {RECEIVE, 16383, DATA_STREAM_SCREEN_LINE, 79, 1001, 30, 63, 0},
        {CLAIM_BLOCK, 0, 0, 0, 12, 40, 9, 2},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        // Applied records are not written again: the scribbled bytes stay.
        {SCRIBBLE, 0, 0, 0, 301, 5, 0, 0},
        {SCRIBBLE, 0, 0, 0, 7, 3, 0, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        // The top record goes; a newer sequence reuses a middle one.
        {RELEASE, 16383, 0, 0, 0, 0, 0, 0},
        {RECEIVE, 9000, DATA_STREAM_SCREEN_LINE, 90, 301, 6, 44, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        {SCRIBBLE, 0, 0, 0, 301, 6, 0, 0},
        {RELEASE, 9000, 0, 0, 0, 0, 0, 0},
        {RELEASE, 1, 0, 0, 0, 0, 0, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        // A released record is claimed again and applied once, with its
        // new content.
        {CLAIM_BLOCK, 0, 0, 0, 640, 19, 33, 1},
        {RECEIVE, 13, DATA_STREAM_ITEM_BLOCK, 91, 640, 20, 64, 0},
        {RELEASE, 4711, 0, 0, 0, 0, 0, 0},
        {RECEIVE, 12000, DATA_STREAM_ITEM_BLOCK, 92, 99, 1, 5, 0},
        {RELEASE, 12000, 0, 0, 0, 0, 0, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        {SCRIBBLE, 0, 0, 0, 640, 19, 0, 0},
        {RELEASE, 13, 0, 0, 0, 0, 0, 0},
        {RELEASE, 2, 0, 0, 0, 0, 0, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
        {RELEASE, 0, 0, 0, 0, 0, 0, 0},
        {RELEASE, 1, 0, 0, 0, 0, 0, 0},
        {WALK, 0, 0, 0, 0, 0, 0, 0},
    };
    const int expectedMarks[] = {0, 2, 16384, 16384, 9001, 4712, 14, 2, 0};
    static DataStream savedRecords[MAX_DATA_STREAMS], wholeRecords[MAX_DATA_STREAMS];
    static Item savedItems[MAX_ITEMS], wholeItems[MAX_ITEMS];
    ResetDataStreams();
    for (int i = 0; i < MAX_ITEMS; i++) {
        for (int k = 0; k < ITEM_DATA_AREA_BYTES; k++)
            items[i].dataArea[k] = (uint8_t)(i * 7 + k * 13 + 1);
    }
    int walks = 0;
    for (size_t s = 0; s < sizeof steps / sizeof steps[0]; s++) {
        const Step& k = steps[s];
        SCOPED_TRACE(testing::Message() << "step " << s);
        switch (k.op) {
        case CLAIM_BLOCK:
            EXPECT_EQ(StreamItemBlock(k.item, k.offset, k.length), k.expectRecord);
            break;
        case RECEIVE:
            EXPECT_EQ(ReceiveRecord(k.record, k.kind, k.sequence, k.item, k.offset, k.length), 1);
            EXPECT_EQ(dataStreams[k.record].inUse, 1);
            break;
        case RELEASE:
            dataStreams[k.record].inUse = 0;
            break;
        case SCRIBBLE:
            std::memset(items[k.item].dataArea + 64 * k.offset, 0xA5, 64);
            std::memset(items[k.item].screenText[k.offset], 'Q', 8);
            break;
        case WALK:
            std::memcpy(savedRecords, dataStreams, sizeof dataStreams);
            std::memcpy(savedItems, items, sizeof items);
            ApplyEveryRecord();
            std::memcpy(wholeRecords, dataStreams, sizeof dataStreams);
            std::memcpy(wholeItems, items, sizeof items);
            std::memcpy(dataStreams, savedRecords, sizeof dataStreams);
            std::memcpy(items, savedItems, sizeof items);
            ApplyDataStreams();
            EXPECT_EQ(std::memcmp(dataStreams, wholeRecords, sizeof dataStreams), 0);
            EXPECT_EQ(std::memcmp(items, wholeItems, sizeof items), 0);
            EXPECT_EQ(dataStreamsInUseEnd, HighestRecordInUse() + 1);
            ASSERT_LT(walks, (int)(sizeof expectedMarks / sizeof expectedMarks[0]));
            EXPECT_EQ(dataStreamsInUseEnd, expectedMarks[walks]);
            walks++;
            break;
        }
    }
    EXPECT_EQ(walks, (int)(sizeof expectedMarks / sizeof expectedMarks[0]));
    // The scribbled block of a record applied before stays as scribbled.
    EXPECT_EQ(items[7].dataArea[64 * 3 + 5], 0xA5);
    // The reused record 1 wrote its new block once; the scribble after it
    // stays.
    EXPECT_EQ(items[640].dataArea[64 * 19], 0xA5);
    // Record 13's block arrived and was applied.
    EXPECT_EQ(items[640].dataArea[64 * 20 + 63], (uint8_t)(0x30 + 63 % 71));
}

// A reset frees every record and drops the mark to the bottom.
TEST_F(DataStreamTest, ResetLowersTheInUseMark)
{
    EXPECT_EQ(ReceiveRecord(10999, DATA_STREAM_ITEM_BLOCK, 5, 3, 4, 12), 1);
    EXPECT_EQ(dataStreamsInUseEnd, 11000);
    ResetDataStreams();
    EXPECT_EQ(dataStreamsInUseEnd, 0);
    EXPECT_EQ(StreamItemBlock(3, 2, 30), 0);
    EXPECT_EQ(dataStreamsInUseEnd, 1);
}

} // namespace
