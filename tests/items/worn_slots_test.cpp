// Items leaving a human's slots: from every worn slot (the gun slot and the
// pockets) an item falls beside the chest, along the chest's own second
// axis; from a hand it stays where it is. An item handed from a pocket into
// a container leaves that pocket's list.
#include <string>

#include "humans/human.h"
#include "items/carrying.h"
#include "items_fixture.h"
#include "sim/rigid_body.h"

namespace {

class WornSlotsTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        Human* h = &humans[HUMAN];
        h->inUse = 1;
        h->bones[BONE_CHEST].position = {-14.5f, 3.25f, 71.0f};
        // A chest turned and leaning: rows x, y, z of a general rotation.
        h->bones[BONE_CHEST].rotation = Mat3{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0.0f, 0.48f, 0.64f, 0.6f}};
    }

    static constexpr int HUMAN = 5;
};

TEST_F(WornSlotsTest, AnItemTakenOutOfAnyWornSlotFallsBesideTheChest)
{
    struct Case
    {
        int type;
        int slot;
        bool worn;
    };
    const Case cases[] = {
        {ITEM_KEY, 0, false}, {ITEM_MEMO, 1, false}, {ITEM_UZI, 2, true},  {ITEM_KEY, 3, true},
        {ITEM_MEMO, 4, true}, {ITEM_KEY, 5, true},   {ITEM_MEMO, 6, true}, {ITEM_KEY, 7, true},
    };
    // 0.25 against the chest's second row (-0.8, 0.6, 0).
    const Vec3 beside{-14.5f + 0.2f, 3.25f - 0.15f, 71.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        const Vec3 start{2.5f, -1.0f, 9.0f};
        const int item = MakeItem(c.type, start);
        ASSERT_EQ(PutItem(item, -1, HUMAN, c.slot), 1);
        ASSERT_EQ(PutItem(item, -1, -1, 0), 1);
        EXPECT_EQ(items[item].holderHuman, -1);
        EXPECT_EQ(humans[HUMAN].slots[c.slot].count, 0);
        const Vec3 want = c.worn ? beside : start;
        ExpectNear(items[item].position, want, 1e-5f);
        ExpectNear(rigidBodies[items[item].bodyIndex].position, want, 1e-5f);
    }
}

TEST_F(WornSlotsTest, CashHandedFromAPocketIntoACaseLeavesThatPocket)
{
    const int caseA = MakeItem(ITEM_OPEN_BRIEFCASE);
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(PutItem(caseA, MakeItem(ITEM_CASH), -1, -1), 1);
    const Vec3 start{6, 6, 6};
    const int cash = MakeItem(ITEM_CASH, start);
    const int other = MakeItem(ITEM_KEY);
    ASSERT_EQ(PutItem(cash, -1, HUMAN, 6), 1);
    ASSERT_EQ(PutItem(other, -1, HUMAN, 3), 1);
    ASSERT_EQ(PutItem(caseA, cash, -1, -1), 1);
    EXPECT_EQ(items[cash].parentItem, caseA);
    EXPECT_EQ(items[cash].holderHuman, -1);
    EXPECT_EQ(items[cash].slot, 3);  // its place in the case
    EXPECT_EQ(humans[HUMAN].slots[6].count, 0);
    EXPECT_EQ(humans[HUMAN].slots[3].count, 1);
    EXPECT_EQ(humans[HUMAN].slots[3].items[0], other);
    // Its place in the case (3) is past the hands: dropped beside the chest.
    ExpectNear(items[cash].position, {-14.5f + 0.2f, 3.25f - 0.15f, 71.0f}, 1e-5f);
}

} // namespace
