// The hands between the hand actions.
#include "humans/hand_actions.h"
#include "humans/hand_upkeep.h"
#include "humans_fixture.h"
#include "items/carrying.h"
#include "items/item.h"

namespace {

// Calls UpdateHumanHands once per simulated tick on a single human and checks what it lets go,
// queues, puts into a container, swaps or marks as in use. The tests write controlFlags and
// previousControlFlags themselves, since a press or a release is the difference between the two.
// No test here runs ProcessHandActions, so a request stays in the ring to be counted, and any
// other change comes from the upkeep call alone.
constexpr int BANDAGE = 14;
constexpr int DISK = 20;
constexpr int ROPE = 36;
constexpr int COMPUTER = 39;
constexpr int BOX = 16;

class HandUpkeepTest : public HumansTest
{
protected:
    // One test also calls this halfway through, after a full reset, so h, head and inView must all
    // be set afresh here.
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, -1);
        humans[h].previousControlFlags = 0;
        head = humans[h].bones[BONE_HEAD].position;
        inView = Vec3{head.x, head.y, head.z - 1.0f};
    }

    // The -1 links make the item free: no holder, no container and no body. The caller picks the
    // index, so items that live together need different ones.
    int MakeItem(int index, int type, Vec3 at)
    {
        items[index].inUse = 1;
        items[index].type = type;
        items[index].holderHuman = -1;
        items[index].parentItem = -1;
        items[index].bodyIndex = -1;
        items[index].position = at;
        return index;
    }

    // Holds an item at the hand bone of slot (0 right, 1 left).
    int HoldAtHand(int index, int type, int slot)
    {
        // Starting at the hand bone keeps the item within reach, so the next upkeep doesn't drop
        // it for distance.
        const int bone = slot == 0 ? BONE_RIGHT_HAND : BONE_LEFT_HAND;
        MakeItem(index, type, humans[h].bones[bone].position);
        EXPECT_EQ(PutItem(index, -1, h, slot), 1);
        return index;
    }

    // The mask wraps the difference round the ring of eight places: write 1 and read 7 give -6 & 7
    // = 2.
    int Queued() { return (humans[h].handActionWrite - humans[h].handActionRead) & 7; }

    int h = -1;
    Vec3 head{};
    Vec3 inView{};
};

TEST_F(HandUpkeepTest, ItemsOutOfReachOrOfAFaintingHumanAreLetGo)
{
    const int a = HoldAtHand(10, BANDAGE, 0);
    items[a].position.x += 1.7f;
    UpdateHumanHands(h);
    EXPECT_EQ(items[a].holderHuman, h) << "1.7 is still within reach";
    // Now 1.8 from where it was taken up, so the limit lies between 1.7 and 1.8.
    items[a].position.x += 0.1f;
    UpdateHumanHands(h);
    EXPECT_EQ(items[a].holderHuman, -1);

    const int b = HoldAtHand(11, BANDAGE, 1);
    // This item is still at the hand bone, so only the low blood can make him drop it.
    humans[h].blood = 49;
    UpdateHumanHands(h);
    EXPECT_EQ(items[b].holderHuman, -1);
}

TEST_F(HandUpkeepTest, ReleasingTheButtonWithAnEmptyRightHandQueuesAPickUp)
{
    MakeItem(20, BANDAGE, inView);
    humans[h].controlFlags = 0x1;
    UpdateHumanHands(h);
    EXPECT_EQ(Queued(), 0) << "pressing asks nothing";
    // Bit 0x1 set before and clear now is what counts as letting the button go.
    humans[h].previousControlFlags = 0x1;
    humans[h].controlFlags = 0;
    UpdateHumanHands(h);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(humans[h].handActions[0].kind, HAND_ACTION_PICK_UP);
    EXPECT_EQ(humans[h].handActions[0].hand, 0);

    // A computer in view asks for the computer action.
    ResetEverything();
    SetupBoneTemplates();
    SetUp();
    MakeItem(21, COMPUTER, inView);
    humans[h].previousControlFlags = 0x1;
    UpdateHumanHands(h);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(humans[h].handActions[0].kind, HAND_ACTION_TAKE_COMPUTER);
}

TEST_F(HandUpkeepTest, ItemsInsideContainersAreAskedForOnlyFromAComputer)
{
    // The disk fits both containers, so the different outcomes come from the container's type and
    // not from the fit.
    itemTypes[DISK].fitsInto[BOX] = 1;
    itemTypes[DISK].fitsInto[COMPUTER] = 1;
    const int box = MakeItem(30, BOX, Vec3{head.x, head.y, head.z - 3.0f});
    const int disk = MakeItem(31, DISK, inView);
    ASSERT_EQ(PutItem(box, disk, -1, 0), 1);
    humans[h].previousControlFlags = 0x1;
    UpdateHumanHands(h);
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(items[disk].parentItem, box);

    const int computer = MakeItem(32, COMPUTER, Vec3{head.x, head.y, head.z - 3.0f});
    TakeItemFromContainer(disk, box);
    ASSERT_EQ(PutItem(computer, disk, -1, 0), 1);
    // previousControlFlags still holds 0x1 from above, so this call sees the same release again.
    UpdateHumanHands(h);
    EXPECT_EQ(items[disk].parentItem, -1) << "taken out of the computer at once";
    EXPECT_EQ(Queued(), 1);
}

TEST_F(HandUpkeepTest, ADiskGoesIntoAnEmptyComputerInView)
{
    itemTypes[DISK].fitsInto[COMPUTER] = 1;
    const int disk = HoldAtHand(40, DISK, 0);
    const int computer = MakeItem(41, COMPUTER, inView);
    humans[h].previousControlFlags = 0x1;
    // The disk changes place within this one call, without a request going through the ring.
    UpdateHumanHands(h);
    EXPECT_EQ(items[disk].parentItem, computer);
    EXPECT_EQ(humans[h].slots[0].count, 0);
}

TEST_F(HandUpkeepTest, TheRopeNeedsTheHoldKeyAndUseBitsFollowTheControls)
{
    const int rope = HoldAtHand(50, ROPE, 1);
    humans[h].controlFlags = 0x800;
    UpdateHumanHands(h);
    EXPECT_EQ(items[rope].holderHuman, h);
    humans[h].controlFlags = 0;
    UpdateHumanHands(h);
    EXPECT_EQ(items[rope].holderHuman, -1);

    struct Case
    {
        int32_t flags;
        uint32_t want;
    };
    const Case cases[] = {
        {0x1, 1},          // right hand active and in use
        {0x1 | 0x10, 0},   // the left hand is the active one
        {0x1000, 2},       // secondary use
        {0x1 | 0x1000, 2}, // secondary wins over primary
        {0x1 | 0x20, 0},   // winding up a throw
        {0x1 | 0x80, 0},   // a slot key held
    };
    const int held = HoldAtHand(51, BANDAGE, 0);
    for (const Case& c : cases) {
        items[held].useInput = 0;
        humans[h].controlFlags = c.flags;
        // Equal flags mean no press or release. Otherwise going from a case with 0x1 to one
        // without it would read as letting the button go.
        humans[h].previousControlFlags = c.flags;
        UpdateHumanHands(h);
        EXPECT_EQ(items[held].useInput, c.want) << c.flags;
    }
}

TEST_F(HandUpkeepTest, TheSwapKeyExchangesTheHands)
{
    const int a = HoldAtHand(60, BANDAGE, 0);
    const int b = HoldAtHand(61, BANDAGE, 1);
    items[a].asleep = 1;
    humans[h].controlFlags = 0x2000;
    UpdateHumanHands(h);
    EXPECT_EQ(humans[h].slots[0].items[0], b);
    EXPECT_EQ(humans[h].slots[1].items[0], a);
    EXPECT_EQ(items[a].asleep, 0);
    // Held down: no second swap.
    humans[h].previousControlFlags = 0x2000;
    UpdateHumanHands(h);
    EXPECT_EQ(humans[h].slots[0].items[0], b);
    // One item moves to the other hand.
    RemoveItemFromPlace(b);
    // The key bit is still set in controlFlags, so clearing the previous flags makes a new press.
    // By now a is in the left hand and the right is empty.
    humans[h].previousControlFlags = 0;
    UpdateHumanHands(h);
    EXPECT_EQ(humans[h].slots[0].items[0], a);
    EXPECT_EQ(humans[h].slots[1].count, 0);
}

} // namespace
