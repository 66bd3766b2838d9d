#include "humans/human.h"
#include "items/carrying.h"
#include "items_fixture.h"
#include "sim/rigid_body.h"

class CarryingTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        Human* h = &humans[HUMAN];
        h->inUse = 1;
        h->bones[BONE_CHEST].position = {10, 20, 30};
        // Rows: x, then the second axis along +z, the third along -y.
        h->bones[BONE_CHEST].rotation = Mat3{{1, 0, 0, 0, 0, 1, 0, -1, 0}};
    }

    static constexpr int HUMAN = 3;
};

// Slots 0 and 1 are the hands; every slot from 2 on is worn on the body.
TEST(WornSlotTest, OnlySlotsFromTwoOnAreWorn)
{
    struct Case {
        int slot;
        bool worn;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {7, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsWornSlot(c.slot), c.worn) << c.slot;
}

TEST_F(CarryingTest, SlotRules)
{
    const int gun = MakeItem(ITEM_MP5), gun2 = MakeItem(ITEM_UZI), gun3 = MakeItem(ITEM_AK47);
    const int mag = MakeItem(ITEM_MP5_MAGAZINE), key = MakeItem(ITEM_KEY), memo = MakeItem(ITEM_MEMO);
    struct Case
    {
        int item;
        int slot;
        int result;
    };
    const Case cases[] = {
        {gun, 0, 1},   {key, 0, 0},  // a full hand takes nothing more
        {mag, 2, 0},   {gun2, 3, 0}, // magazines never in the gun slot, guns never worn
        {gun2, 2, 1},  {gun3, 2, 1}, {gun3, 2, 0}, // the gun slot takes two
        {mag, 4, 1},   {key, 4, 1},  {memo, 4, 0}, // slots 3..7 take two
        {memo, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PutItem(c.item, -1, HUMAN, c.slot), c.result) << c.item << " into " << c.slot;
    EXPECT_EQ(humans[HUMAN].slots[2].count, 2);
    EXPECT_EQ(items[gun3].holderHuman, HUMAN);
    EXPECT_EQ(items[gun3].slot, 2);
    // Re-putting into the hand that already holds it is refused.
    EXPECT_EQ(PutItem(gun, -1, HUMAN, 0), 0);
    EXPECT_EQ(PutItem(MAX_ITEMS, -1, HUMAN, 1), 0);
    EXPECT_EQ(PutItem(-1, -1, HUMAN, 1), 0);
    // Chat commands pass numbers typed by players: a human out of range or
    // not in use, or a slot past the eight, takes nothing and moves nothing.
    const int loose = MakeItem(ITEM_MEMO);
    const struct
    {
        int human;
        int slot;
    } refused[] = {{MAX_HUMANS, 3}, {-2, 3}, {HUMAN + 1, 3}, {HUMAN, HUMAN_SLOT_COUNT}, {HUMAN, -3}};
    for (const auto& r : refused) {
        EXPECT_EQ(PutItem(loose, -1, r.human, r.slot), 0) << r.human << " slot " << r.slot;
        EXPECT_EQ(items[loose].holderHuman, -1);
    }
}

TEST_F(CarryingTest, MovingFromHandToWornSlotCountsTwiceAndDropsNothing)
{
    const int key = MakeItem(ITEM_KEY, {1, 1, 1});
    ASSERT_EQ(PutItem(key, -1, HUMAN, 0), 1);
    const int before = itemChangeCounter[key];
    ASSERT_EQ(PutItem(key, -1, HUMAN, 3), 1);
    EXPECT_EQ(itemChangeCounter[key], before + 2);
    EXPECT_EQ(humans[HUMAN].slots[0].count, 0);
    EXPECT_EQ(humans[HUMAN].slots[3].count, 1);
    // Leaving a hand keeps the position.
    EXPECT_EQ(items[key].position.x, 1.0f);
}

TEST_F(CarryingTest, TakingOutAWornItemPutsItAndItsBodyBesideTheChest)
{
    const int key = MakeItem(ITEM_KEY, {1, 1, 1});
    ASSERT_EQ(PutItem(key, -1, HUMAN, 4), 1);
    EXPECT_EQ(PutItem(key, -1, -1, 0), 1);
    EXPECT_EQ(items[key].holderHuman, -1);
    EXPECT_EQ(items[key].slot, 4);
    EXPECT_EQ(humans[HUMAN].slots[4].count, 0);
    ExpectNear(items[key].position, {10, 20, 29.75f});
    ExpectNear(rigidBodies[items[key].bodyIndex].position, {10, 20, 29.75f});
    // A free item cannot be taken out.
    EXPECT_EQ(PutItem(key, -1, -1, 0), 0);

    const int held = MakeItem(ITEM_KEY, {5, 5, 5});
    ASSERT_EQ(PutItem(held, -1, HUMAN, 1), 1);
    EXPECT_EQ(PutItem(held, -1, -1, 0), 1);
    EXPECT_EQ(items[held].position.x, 5.0f);
}

TEST_F(CarryingTest, OpenBriefcaseTakesFiveCashOrOneDiskWithFourCash)
{
    const int caseA = MakeItem(ITEM_OPEN_BRIEFCASE);
    int cash[6];
    for (int& c : cash)
        c = MakeItem(ITEM_CASH);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(PutItem(caseA, cash[k], -1, -1), 1) << k;
    EXPECT_EQ(PutItem(caseA, cash[5], -1, -1), 0);
    EXPECT_EQ(items[caseA].childCount, 5);
    EXPECT_EQ(items[cash[4]].slot, 4);

    const int caseB = MakeItem(ITEM_OPEN_BRIEFCASE);
    const int disk = MakeItem(ITEM_BLUE_DISK), disk2 = MakeItem(ITEM_RED_DISK);
    EXPECT_EQ(PutItem(caseB, disk, -1, -1), 1);
    EXPECT_EQ(PutItem(caseB, disk2, -1, -1), 0);
    // Moving cash from the full case into the other one.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(PutItem(caseB, cash[k], -1, -1), 1) << k;
    EXPECT_EQ(items[caseB].childCount, 5);
    EXPECT_EQ(items[caseA].childCount, 1);
    EXPECT_EQ(items[caseA].children[0], cash[4]);
    // The child moved into a freed place keeps its old place number.
    EXPECT_EQ(items[cash[4]].slot, 4);

    // Types that do not fit are refused whatever the count.
    const int closed = MakeItem(ITEM_BRIEFCASE);
    EXPECT_EQ(PutItem(closed, cash[5], -1, -1), 0);
    EXPECT_EQ(PutItem(MakeItem(ITEM_COMPUTER), cash[5], -1, -1), 0);
    const int gun = MakeItem(ITEM_AK47);
    EXPECT_EQ(PutItem(gun, MakeItem(ITEM_M16_MAGAZINE), -1, -1), 0);
    EXPECT_EQ(PutItem(gun, MakeItem(ITEM_AK47_MAGAZINE), -1, -1), 1);
}

TEST_F(CarryingTest, ContainerFormRefusesBadItems)
{
    const int caseA = MakeItem(ITEM_OPEN_BRIEFCASE);
    const int cash = MakeItem(ITEM_CASH);
    const int unused = 900;
    for (int b : {MAX_ITEMS, 5000, -7, caseA, unused})
        EXPECT_EQ(PutItem(caseA, b, -1, -1), 0) << b;
    EXPECT_EQ(items[caseA].childCount, 0);
    EXPECT_EQ(PutItem(caseA, cash, -1, -1), 1);
    EXPECT_EQ(items[cash].parentItem, caseA);
}

TEST_F(CarryingTest, PuttingAHeldItemIntoAContainerHandsItOver)
{
    const int caseA = MakeItem(ITEM_OPEN_BRIEFCASE);
    const int first = MakeItem(ITEM_CASH, {7, 7, 7}), second = MakeItem(ITEM_CASH, {7, 7, 7});
    const int third = MakeItem(ITEM_CASH, {7, 7, 7});
    ASSERT_EQ(PutItem(first, -1, HUMAN, 0), 1);
    ASSERT_EQ(PutItem(caseA, first, -1, -1), 1);
    // Its new place (0) reads as a hand place: it stays where it was.
    ExpectNear(items[first].position, {7, 7, 7});
    ASSERT_EQ(PutItem(caseA, second, -1, -1), 1);
    ASSERT_EQ(PutItem(third, -1, HUMAN, 1), 1);
    ASSERT_EQ(PutItem(caseA, third, -1, -1), 1);
    EXPECT_EQ(items[third].holderHuman, -1);
    EXPECT_EQ(items[third].parentItem, caseA);
    EXPECT_EQ(items[third].slot, 2);
    EXPECT_EQ(humans[HUMAN].slots[1].count, 0);
    // Its new place (2) is past the hands, so it was dropped at the chest.
    ExpectNear(items[third].position, {10, 20, 29.75f});
}

TEST_F(CarryingTest, TakeOutRemovesEveryEqualEntry)
{
    const int key = MakeItem(ITEM_KEY);
    HumanSlot* s = &humans[HUMAN].slots[5];
    s->count = 3;
    s->items[0] = key;
    s->items[1] = 77;
    s->items[2] = key;
    items[key].holderHuman = HUMAN;
    items[key].slot = 5;
    const int before = itemChangeCounter[key];
    TakeItemFromHuman(key, HUMAN, 5);
    EXPECT_EQ(s->count, 1);
    EXPECT_EQ(s->items[0], 77);
    EXPECT_EQ(itemChangeCounter[key], before + 2);
    TakeItemFromHuman(-1, HUMAN, 5);
    TakeItemFromHuman(key, -1, 5);
    EXPECT_EQ(s->count, 1);
}
