// Item screen slots: assignment, release, redraw rules, the full table and
// the record reused by an item of the same type between two frames.

#include <gtest/gtest.h>

#include "app/screen_slots.h"
#include "items/item.h"

namespace {

class ScreenSlotTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetScreenSlots();
        for (Item& it : items) {
            it.inUse = 0;
            it.type = 0;
            it.screenSlot = -1;
            it.screenUpToDate = 0;
        }
    }
    // What item creation does for these fields.
    static void Create(int i, int type)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].screenSlot = -1;
        items[i].screenUpToDate = 0;
    }
    static int SlotsInUse()
    {
        int n = 0;
        for (const ScreenSlot& s : screenSlots)
            n += s.inUse != 0;
        return n;
    }
};

}  // namespace

TEST_F(ScreenSlotTest, ScreenItemsTakeSlotsAndAreDrawnOnce)
{
    Create(5, ITEM_NEWSPAPER);
    Create(6, ITEM_CASH);
    Create(9, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 0);
    EXPECT_EQ(items[6].screenSlot, -1);
    EXPECT_EQ(items[9].screenSlot, 1);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(screenSlots[1].item, 9);
    EXPECT_EQ(screenSlots[1].itemType, ITEM_COMPUTER);
    EXPECT_EQ(FindFreeScreenSlot(), 2);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_MEMO), 1);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_ARCADE), 1);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_BRIEFCASE), 0);

    // Marked out of date by its own code, a newspaper is drawn again.
    items[5].screenUpToDate = 0;
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(items[5].screenSlot, 0);
}

TEST_F(ScreenSlotTest, FreedItemReleasesItsSlot)
{
    Create(5, ITEM_MEMO);
    UpdateScreenSlots();
    items[5].inUse = 0;
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, -1);
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(ScreenSlotTest, ReuseByAnotherTypeTakesAFreshSlotInTheSameFrame)
{
    Create(5, ITEM_NEWSPAPER);
    UpdateScreenSlots();
    // Freed and taken again by a computer between two frames.
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 1);  // assigned before the old one was released
    EXPECT_EQ(screenSlots[0].inUse, 0);
    EXPECT_EQ(screenSlots[1].itemType, ITEM_COMPUTER);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(SlotsInUse(), 1);
}

TEST_F(ScreenSlotTest, ReuseBySameTypeLeavesNoStaleSlot)
{
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    ASSERT_EQ(items[5].screenSlot, 0);
    // Freed and taken again by another computer between two frames: the new
    // item gets its own slot and is drawn from scratch; the old slot goes.
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 1);
    EXPECT_EQ(screenSlots[0].inUse, 0);
    EXPECT_EQ(screenSlots[1].inUse, 1);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(SlotsInUse(), 1);
    // Repeated many times, nothing leaks.
    for (int n = 0; n < 1000; n++) {
        Create(5, ITEM_COMPUTER);
        UpdateScreenSlots();
    }
    EXPECT_EQ(SlotsInUse(), 1);
}

TEST_F(ScreenSlotTest, The257thItemWaitsForAFreeSlot)
{
    for (int i = 0; i < 257; i++)
        Create(i, ITEM_NEWSPAPER);
    UpdateScreenSlots();
    EXPECT_EQ(SlotsInUse(), 256);
    EXPECT_EQ(items[255].screenSlot, 255);
    EXPECT_EQ(items[256].screenSlot, -1);
    EXPECT_EQ(FindFreeScreenSlot(), -1);
    UpdateScreenSlots();
    EXPECT_EQ(items[256].screenSlot, -1);

    items[17].inUse = 0;
    UpdateScreenSlots();  // released this frame (after the assign step)
    EXPECT_EQ(items[256].screenSlot, -1);
    UpdateScreenSlots();  // taken the next frame
    EXPECT_EQ(items[256].screenSlot, 17);
    EXPECT_EQ(items[256].screenUpToDate, 1);
}

TEST_F(ScreenSlotTest, ResetFreesEverySlot)
{
    Create(1, ITEM_MEMO);
    UpdateScreenSlots();
    ResetScreenSlots();
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(FindFreeScreenSlot(), 0);
}
