// Screen lines and item blocks as data stream records, and drive records.
#include <cstring>

#include "computer/file_system.h"
#include "sim/data_streams.h"
#include "sim/entity_delete.h"
#include "simb_fixture.h"

namespace {

class DataStreamTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        SimCoreTest::SetUp();
        isHost = 1;
        gameTick = 321;
        items[3].inUse = 1;
        items[3].type = ITEM_COMPUTER;
        items[3].holderHuman = -1;
        items[3].parentItem = -1;
        items[3].bodyIndex = -1;
    }

    static void SetRow(int item, int line, const char* text, uint8_t attribute)
    {
        std::memset(items[item].screenText[line], 0, ITEM_SCREEN_COLUMNS);
        std::memcpy(items[item].screenText[line], text, std::strlen(text));
        std::memset(items[item].screenAttributes[line], attribute, ITEM_SCREEN_COLUMNS);
    }

    static bool SlotPresent(int item, int slot)
    {
        return (items[item].streamBits[slot >> 5] >> (slot & 31)) & 1u;
    }
};

TEST_F(DataStreamTest, ScreenLineRecordHoldsTextAndAttributes)
{
    SetRow(3, 5, "C:\\>DIR", 7);
    const int d = StreamScreenLine(3, 5);
    ASSERT_EQ(d, 0);
    const DataStream& r = dataStreams[d];
    EXPECT_EQ(r.inUse, 1);
    EXPECT_EQ(r.applied, 0);
    EXPECT_EQ(r.kind, DATA_STREAM_SCREEN_LINE);
    EXPECT_EQ(r.sequence, 321);
    EXPECT_EQ(r.target, 3);
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.length, 7);
    EXPECT_EQ(std::memcmp(r.data, "C:\\>DIR", 7), 0);
    EXPECT_EQ(r.data[64], 7);
    EXPECT_EQ(r.data[70], 7);
    EXPECT_TRUE(SlotPresent(3, 5));
    EXPECT_EQ(items[3].dataStreams[5], d);
}

TEST_F(DataStreamTest, UnchangedRowKeepsItsRecordAndChangedBytesRepublish)
{
    SetRow(3, 0, "HELLO", 1);
    const int first = StreamScreenLine(3, 0);
    gameTick = 400;
    EXPECT_EQ(StreamScreenLine(3, 0), first);
    EXPECT_EQ(dataStreams[first].sequence, 321);   // not published again
    EXPECT_EQ(dataStreams[1].inUse, 0);            // nothing more claimed

    // Same text, other attributes: the old record is freed and the first
    // free record (the same one) claimed again with the new bytes.
    SetRow(3, 0, "HELLO", 2);
    EXPECT_EQ(StreamScreenLine(3, 0), first);
    EXPECT_EQ(dataStreams[first].sequence, 400);
    EXPECT_EQ(dataStreams[first].data[64], 2);

    // Same length, other bytes, while a lower record is free: the row moves.
    dataStreams[0].inUse = 0;
    dataStreams[5].inUse = 1;
    items[3].dataStreams[0] = 5;
    dataStreams[5] = dataStreams[first];
    dataStreams[5].inUse = 1;
    SetRow(3, 0, "WORLD", 2);
    EXPECT_EQ(StreamScreenLine(3, 0), 0);
    EXPECT_EQ(dataStreams[5].inUse, 0);
    EXPECT_EQ(dataStreams[0].data[0], 'W');
    EXPECT_EQ(items[3].dataStreams[0], 0);

    // Two rows of one item take two records.
    SetRow(3, 1, "X", 0);
    EXPECT_EQ(StreamScreenLine(3, 1), 1);
}

// Every claim raises the mark below which the applying walk looks for
// records in use; a claim that reuses a freed record below it leaves it.
TEST_F(DataStreamTest, ClaimsRaiseTheInUseMark)
{
    for (int r = 0; r < MAX_DATA_STREAMS; r++)
        ASSERT_EQ(dataStreams[r].inUse, 0);
    dataStreamsInUseEnd = 0;
    struct Step
    {
        int line;       // a screen row to publish, or -1 for an item block
        const char* text;
        int record;     // the record the claim takes
        int mark;       // the mark after it
    };
    const Step steps[] = {
        {4, "AB", 0, 1},
        {9, "CDE", 1, 2},
        {-1, "", 2, 3},
        {4, "AZ", 0, 3},     // row 4 changed: its record 0 freed and taken again
        {17, "FGHI", 3, 4},
        {-1, "", 4, 5},
        {9, "CDX", 1, 5},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.text);
        int record = -1;
        if (k.line >= 0) {
            SetRow(3, k.line, k.text, 6);
            record = StreamScreenLine(3, k.line);
        } else {
            record = StreamItemBlock(3, 13, 23);
        }
        EXPECT_EQ(record, k.record);
        EXPECT_EQ(dataStreams[record].inUse, 1);
        EXPECT_EQ(dataStreamsInUseEnd, k.mark);
    }
}

TEST_F(DataStreamTest, LongRowIsCutTo63Bytes)
{
    std::memset(items[3].screenText[2], 'w', ITEM_SCREEN_COLUMNS);   // no NUL at all
    const int d = StreamScreenLine(3, 2);
    ASSERT_GE(d, 0);
    EXPECT_EQ(dataStreams[d].length, 63);
    EXPECT_EQ(StreamScreenLine(3, 32), -1);
    EXPECT_EQ(StreamScreenLine(1024, 0), -1);
}

TEST_F(DataStreamTest, StaleSlotIsEmptiedAndNeverFreesAnotherItemsRecord)
{
    // Item 4 owns record 0; item 3's slot 6 still names it from an earlier
    // use, and every other record is taken.
    items[4].inUse = 1;
    SetRow(4, 0, "MINE", 0);
    ASSERT_EQ(StreamScreenLine(4, 0), 0);
    for (int d = 1; d < MAX_DATA_STREAMS; d++)
        dataStreams[d].inUse = 1;
    items[3].dataStreams[6] = 0;
    items[3].streamBits[0] |= 1u << 6;
    SetRow(3, 6, "OTHER", 0);

    EXPECT_EQ(StreamScreenLine(3, 6), -1);
    EXPECT_FALSE(SlotPresent(3, 6));
    EXPECT_EQ(dataStreams[0].inUse, 1);
    EXPECT_EQ(dataStreams[0].target, 4);

    // An index outside the table is dropped the same way.
    items[3].dataStreams[7] = 99999;
    items[3].streamBits[0] |= 1u << 7;
    EXPECT_EQ(StreamScreenLine(3, 7), -1);
    EXPECT_FALSE(SlotPresent(3, 7));

    // The item's delete frees nothing that belongs to others.
    items[3].streamBits[0] |= 1u << 6;   // even a slot left naming record 0
    DeleteItem(3);
    for (int d = 0; d < MAX_DATA_STREAMS; d++)
        ASSERT_EQ(dataStreams[d].inUse, 1) << d;
}

TEST_F(DataStreamTest, RepublishWithAFullTableReusesTheFreedRecord)
{
    SetRow(3, 2, "ABC", 0);
    const int old = StreamScreenLine(3, 2);
    for (int d = 0; d < MAX_DATA_STREAMS; d++)
        dataStreams[d].inUse = 1;
    SetRow(3, 2, "XYZ", 0);
    EXPECT_EQ(StreamScreenLine(3, 2), old);
    EXPECT_TRUE(SlotPresent(3, 2));
    EXPECT_EQ(dataStreams[old].data[0], 'X');
}

TEST_F(DataStreamTest, ItemBlocksAreCutTo64Bytes)
{
    uint8_t* area = ItemDataArea(3);
    for (int i = 0; i < ITEM_DATA_AREA_SIZE; i++)
        area[i] = (uint8_t)i;
    const int d = StreamItemBlock(3, 2, 100);
    ASSERT_EQ(d, 0);
    const DataStream& r = dataStreams[d];
    EXPECT_EQ(r.kind, DATA_STREAM_ITEM_BLOCK);
    EXPECT_EQ(r.length, 64);
    EXPECT_EQ(r.offset, 2);
    EXPECT_EQ(r.target, 3);
    EXPECT_EQ(r.sequence, 321);
    EXPECT_EQ(r.data[0], 128);
    EXPECT_EQ(r.data[63], 191);
    EXPECT_FALSE(SlotPresent(3, 0));   // blocks are not put in a slot

    // The area holds 64 blocks: the last one is 4032 .. 4095.
    EXPECT_EQ(StreamItemBlock(3, 63, 64), 1);
    EXPECT_EQ(dataStreams[1].offset, 63);
    EXPECT_EQ(dataStreams[1].length, 64);
    EXPECT_EQ(dataStreams[1].data[0], 4032 & 255);
    EXPECT_EQ(dataStreams[1].data[63], 4095 & 255);
    EXPECT_EQ(StreamItemBlock(3, 16, 9), 2);
    EXPECT_EQ(dataStreams[2].data[8], (64 * 16 + 8) & 255);
    EXPECT_EQ(StreamItemBlock(3, 64, 1), -1);   // beyond the data area
    EXPECT_EQ(StreamItemBlock(3, -1, 1), -1);

    for (int i = 0; i < MAX_DATA_STREAMS; i++)
        dataStreams[i].inUse = 1;
    EXPECT_EQ(StreamItemBlock(3, 0, 10), -1);
    SetRow(3, 9, "FULL", 0);
    EXPECT_EQ(StreamScreenLine(3, 9), -1);
}

TEST_F(DataStreamTest, FileSystemClaimClearsTheRecord)
{
    fileSystems[0].inUse = 1;
    fileSystems[1].fileCount = 12;
    fileSystems[1].files[3].contentId = 9;
    EXPECT_EQ(CreateFileSystem(FILE_SYSTEM_CAPACITY_DISK), 1);
    EXPECT_EQ(fileSystems[1].inUse, 1);
    EXPECT_EQ(fileSystems[1].capacity, 360);
    EXPECT_EQ(fileSystems[1].fileCount, 0);
    EXPECT_EQ(fileSystems[1].files[3].contentId, 0);
    for (int f = 0; f < MAX_FILE_SYSTEMS; f++)
        fileSystems[f].inUse = 1;
    EXPECT_EQ(CreateFileSystem(FILE_SYSTEM_CAPACITY_OFFICE), -1);
}

} // namespace
