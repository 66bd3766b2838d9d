/*
 * Checks two packed stores kept in an item: the bills of a cash item and the data streams attached
 * to any item. Bills are 3-bit codes in one word, front bill lowest, with a top index beside them,
 * so inserting and removing shift codes and move that index together. Streams sit in 64 numbered
 * slots, with one bit per slot marking it used.
 */
#include <cstring>
#include <vector>

#include "items/item_data_streams.h"
#include "items_fixture.h"

class CashTest : public ItemsTest
{
protected:
    int cash = -1;
    void SetUp() override
    {
        ItemsTest::SetUp();
        cash = MakeItem(ITEM_CASH);
        // The top is the index of the last bill, not a count, so -1 is an empty pile.
        items[cash].cashTop = -1;
    }
    std::vector<int> Bills() const
    {
        std::vector<int> out;
        // Bill k occupies bits 3k to 3k + 2; bits above the top bill may be stale and are not
        // read.
        for (int k = 0; k <= items[cash].cashTop; k++)
            out.push_back((int)((items[cash].cashBills >> (3 * k)) & 7));
        return out;
    }
    void Fill(std::vector<int> codes)
    {
        // Place 99 is beyond any top, so each code is appended and the list reads front to back.
        for (int code : codes)
            ASSERT_EQ(InsertCashBill(cash, 99, code), 1);
    }
};

TEST_F(CashTest, InsertAtTheFrontShiftsTheOthersUp)
{
    Fill({2, 4});
    EXPECT_EQ(InsertCashBill(cash, 0, 5), 1);
    EXPECT_EQ(Bills(), (std::vector<int>{5, 2, 4}));
    EXPECT_EQ(items[cash].cashTop, 2);
    // Codes 5, 2 and 4 are worth 100 + 10 + 50.
    EXPECT_EQ(GetCashValue(cash), 160);
    // Beyond the top: at the end.
    EXPECT_EQ(InsertCashBill(cash, 7, 6), 1);
    EXPECT_EQ(Bills(), (std::vector<int>{5, 2, 4, 6}));
    EXPECT_EQ(InsertCashBill(cash, 2, 1), 1);
    EXPECT_EQ(Bills(), (std::vector<int>{5, 2, 1, 4, 6}));
    EXPECT_EQ(items[cash].cashInserts, 5);
}

TEST_F(CashTest, TheEleventhBillIsRefused)
{
    // Ten bills use 30 bits and put the top at 9; an eleventh would not fit in the 32-bit word.
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 0, 1});
    const uint32_t bits = items[cash].cashBills;
    EXPECT_EQ(InsertCashBill(cash, 0, 6), 0);
    EXPECT_EQ(items[cash].cashBills, bits);
    EXPECT_EQ(items[cash].cashTop, 9);
    EXPECT_EQ(items[cash].cashInserts, 10);
    // Code 7 is worth nothing.
    EXPECT_EQ(GetCashValue(cash), 1 + 5 + 10 + 20 + 50 + 100 + 1000 + 0 + 1 + 5);
    // Bits 30 and 31 carry no bill.
    EXPECT_EQ(bits >> 30, 0u);
}

TEST_F(CashTest, RemovingShiftsDownAndTheLastBillExpiresTheItem)
{
    Fill({5, 2, 4});
    RemoveCashBill(cash, 1);
    EXPECT_EQ(Bills(), (std::vector<int>{5, 4}));
    RemoveCashBill(cash, 1);  // the top bill: only the count falls
    EXPECT_EQ(Bills(), (std::vector<int>{5}));
    EXPECT_EQ(items[cash].lifetime, ITEM_LIFETIME_PERMANENT);
    const uint32_t bits = items[cash].cashBills;
    // Removing the only bill sets the lifetime to 0 but leaves the top and the bits as they were.
    RemoveCashBill(cash, 0);
    EXPECT_EQ(items[cash].lifetime, 0);
    EXPECT_EQ(items[cash].cashTop, 0);
    EXPECT_EQ(items[cash].cashBills, bits);
    EXPECT_EQ(items[cash].cashInserts, 3);

    // On an empty pile a removal must not touch the lifetime.
    items[cash].cashTop = -1;
    items[cash].lifetime = 5;
    RemoveCashBill(cash, 0);
    EXPECT_EQ(items[cash].lifetime, 5);
    EXPECT_EQ(GetCashValue(cash), 0);
}

using DataStreamSlotTest = ItemsTest;

TEST_F(DataStreamSlotTest, FirstFreeSlotExplicitSlotsAndAFullItem)
{
    const int it = MakeItem(ITEM_MEMO);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(SetItemDataStream(it, 100 + k, -1), k);
    EXPECT_EQ(SetItemDataStream(it, 7, -1), 3);
    EXPECT_EQ(items[it].dataStreams[3], 7);
    EXPECT_EQ(items[it].streamBits[0], 0xFu);

    EXPECT_EQ(SetItemDataStream(it, 8, 40), 40);
    EXPECT_EQ(items[it].dataStreams[40], 8);
    // Slot 40 is bit 40 - 32 = 8 of the second word.
    EXPECT_EQ(items[it].streamBits[1], 1u << 8);
    EXPECT_EQ(SetItemDataStream(it, 9, 40), 40);  // overwritten whether in use or not
    EXPECT_EQ(items[it].dataStreams[40], 9);

    // Slots outside 0..63 are refused.
    const Item before = items[it];
    for (int slot : {64, 65, -2, 1 << 20})
        EXPECT_EQ(SetItemDataStream(it, 55, slot), -1) << slot;
    EXPECT_EQ(std::memcmp(&before, &items[it], sizeof before), 0);
    EXPECT_EQ(SetItemDataStream(-1, 55, 0), -1);
    EXPECT_EQ(SetItemDataStream(MAX_ITEMS, 55, 0), -1);

    for (int k = 0; k < ITEM_STREAM_SLOTS; k++)
        SetItemDataStream(it, 200 + k, k);
    // With all 64 slots used, a search for a free one must fail and leave the whole record
    // unchanged.
    const Item full = items[it];
    EXPECT_EQ(SetItemDataStream(it, 999, -1), -1);
    EXPECT_EQ(std::memcmp(&full, &items[it], sizeof full), 0);
}
