#include <cmath>

#include "humans/human.h"
#include "items/bullets.h"
#include "items/carrying.h"
#include "items/item_sets.h"
#include "items_fixture.h"
#include "models/item_sets.h"
#include "world/block_map.h"
#include "world/building_placement.h"

class ItemSetSpawnTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin = {0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        itemSetCount = 2;
        ItemSet* set = &itemSets[1];
        set->entryCount = 2;
        set->entries[0].typeIndex = ITEM_BOX;
        set->entries[0].position = {1, 0.5f, 0};
        // An orientation turned about x, so that its turn about y shows.
        set->entries[0].orientation = Mat3{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
        set->entries[1].typeIndex = ITEM_COMPUTER;
        set->entries[1].position = {0, 0, 0};
        set->entries[1].orientation = Identity();
        SetItemSetCell(0, X, Y, Z, 1);
    }

    static constexpr int X = 5, Y = 2, Z = 7;
};

TEST_F(ItemSetSpawnTest, SpawnPointWithNoAndOneQuarterTurn)
{
    const int a = SpawnItemSetItem(1, 0, 0, X, Y, Z);
    ASSERT_GE(a, 0);
    ExpectNear(items[a].position, {5.5f * 4 + 1, 2 * 4 + 0.5f, 7.5f * 4});
    EXPECT_EQ(items[a].rotation.m[5], -1.0f);
    EXPECT_EQ(items[a].fromItemSet, 1);
    EXPECT_EQ(items[a].setValue, 1);
    EXPECT_EQ(items[a].setEntry, 0);
    EXPECT_EQ(items[a].setCell[2], Z);
    EXPECT_EQ(GetItemSetSpawnMask(0, X, Y, Z), 1);
    // Offered again: the bit is set, nothing is made.
    EXPECT_EQ(SpawnItemSetItem(1, 0, 0, X, Y, Z), -1);

    // One quarter turn about y (the rotation helpers turn x towards +z): the
    // offset (1, 0.5, 0) becomes (0, 0.5, 1) and every orientation row turns
    // the same way.
    const int value = 1 | (1 << ITEM_SET_VALUE_TURN_SHIFT);
    const int b = SpawnItemSetItem(value, 0, 0, X + 1, Y, Z);
    ASSERT_GE(b, 0);
    ExpectNear(items[b].position, {6.5f * 4, 8.5f, 7.5f * 4 + 1}, 1e-5f);
    ExpectNear({items[b].rotation.m[0], items[b].rotation.m[1], items[b].rotation.m[2]}, {0, 0, 1}, 1e-6f);
    ExpectNear({items[b].rotation.m[3], items[b].rotation.m[4], items[b].rotation.m[5]}, {1, 0, 0}, 1e-6f);
    EXPECT_EQ(items[b].setValue, value);
}

TEST_F(ItemSetSpawnTest, BadValuesEntriesAndMapsSpawnNothing)
{
    EXPECT_EQ(SpawnItemSetItem(1, 2, 0, X, Y, Z), -1);
    EXPECT_EQ(SpawnItemSetItem(1, -1, 0, X, Y, Z), -1);
    EXPECT_EQ(SpawnItemSetItem(5, 0, 0, X, Y, Z), -1);
    EXPECT_EQ(SpawnItemSetItem(1, 0, 3, X, Y, Z), -1);
    EXPECT_EQ(SpawnItemSetItem(1, 0, 9, X, Y, Z), -1);
    itemSets[1].entries[0].typeIndex = -1;  // a name that matched no type
    EXPECT_EQ(SpawnItemSetItem(1, 0, 0, X, Y, Z), -1);
    EXPECT_EQ(GetItemSetSpawnMask(0, X, Y, Z), 0);
}

TEST_F(ItemSetSpawnTest, ReleaseOnlyNearTheSpawnPoint)
{
    struct Case
    {
        float moved;
        int32_t maskAfter;
    } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.2f, 1}};
    for (const Case& c : cases) {
        SetItemSetSpawnMask(0, X, Y, Z, 0);
        const int a = SpawnItemSetItem(1, 0, 0, X, Y, Z);
        ASSERT_GE(a, 0);
        items[a].position.x += c.moved;
        ReleaseItemSetItem(a);
        EXPECT_EQ(GetItemSetSpawnMask(0, X, Y, Z), c.maskAfter) << c.moved;
    }
}

TEST_F(ItemSetSpawnTest, ComputerTakesTheOfficeCellsDrive)
{
    PlacedBuilding buildings[2] = {};
    for (PlacedBuilding& b : buildings) {
        b.boxMin = {0, 0, 0};
        b.boxMax = {256, 256, 256};
        b.computerCount = 1;
        b.computers[0] = {X, Y, Z, 0};
        b.corporation = -1;
    }
    buildings[0].kind = BUILDING_OFFICE;
    buildings[0].corporation = 4;
    buildings[0].computers[0].fileSystem = 11;
    buildings[1].kind = BUILDING_OFFICE + 1;
    buildings[1].computers[0].fileSystem = 12;
    placedBuildings = buildings;
    placedBuildingCount = 1;
    const int c = SpawnItemSetItem(1, 1, 0, X, Y, Z);
    ASSERT_GE(c, 0);
    EXPECT_EQ(items[c].fileSystem, 11);
    EXPECT_EQ(items[c].officeLink, 4);
    // Another kind of building: only the drive, the last match standing.
    placedBuildingCount = 2;
    SetItemSetSpawnMask(0, X, Y, Z, 0);
    const int d = SpawnItemSetItem(1, 1, 0, X, Y, Z);
    EXPECT_EQ(items[d].fileSystem, 12);
    EXPECT_EQ(items[d].officeLink, 4);
    placedBuildings = nullptr;
    placedBuildingCount = 0;
}

// A bullet that strikes a placed item of a set brings the whole set out
// where it stood. Set 0 is a set like any other; in a cell it can only stand
// turned, since an unturned set 0 is the empty value.
TEST_F(ItemSetSpawnTest, ABulletStrikingASetBringsItsItemsOutSetZeroToo)
{
    ItemSet* set = &itemSets[0];
    set->entryCount = 2;
    set->entries[0].typeIndex = ITEM_BOX;
    set->entries[0].position = {0, 0.5f, 0};
    set->entries[0].orientation = Identity();
    set->entries[1].typeIndex = ITEM_BOX;
    set->entries[1].position = {-1.25f, 0.5f, 1.5f};
    set->entries[1].orientation = Identity();
    const int value = 0 | (1 << ITEM_SET_VALUE_TURN_SHIFT);
    SetItemSetCell(0, 3, 1, 2, value);
    // Cell (3, 1, 2) stands on (14, 4, 10): the first entry's box spans
    // x 13.75..14.25 at height 4.5; the shot crosses it at z = 10.1.
    const Vec3 at{10, 4.5f, 10.1f};
    const Vec3 v{10.66667f, 0, 0};
    CreateBullet(0, &at, &v, -1);
    UpdateBullets();
    EXPECT_EQ(bullets[0].life, 0);
    EXPECT_EQ(GetItemSetSpawnMask(0, 3, 1, 2), 3);
    int made = 0;
    for (const Item& it : items)
        if (it.inUse && it.fromItemSet && it.setCell[0] == 3 && it.setCell[2] == 2) {
            EXPECT_EQ(it.setValue, value);
            made++;
        }
    EXPECT_EQ(made, 2);
}

using PlaceCarriedTest = ItemsTest;

TEST_F(PlaceCarriedTest, WornItemsOnTheChestAndContainedItemsAtTheirContainer)
{
    Human* h = &humans[2];
    h->inUse = 1;
    h->bones[BONE_CHEST].position = {1, 2, 3};
    h->bones[BONE_CHEST].rotation = Identity();
    const int worn = MakeItem(ITEM_KEY), held = MakeItem(ITEM_KEY, {9, 9, 9});
    ASSERT_EQ(PutItem(worn, -1, 2, 3), 1);
    ASSERT_EQ(PutItem(held, -1, 2, 0), 1);
    const int briefcase = MakeItem(ITEM_OPEN_BRIEFCASE, {10, 0, 0});
    int cash[3];
    for (int& c : cash) {
        c = MakeItem(ITEM_CASH);
        ASSERT_EQ(PutItem(briefcase, c, -1, -1), 1);
    }
    const int gun = MakeItem(ITEM_AK47, {0, 5, 0});
    const int mag = MakeItem(ITEM_AK47_MAGAZINE);
    ASSERT_EQ(PutItem(gun, mag, -1, -1), 1);
    const int computer = MakeItem(ITEM_COMPUTER, {0, 0, 20});
    const int disk = MakeItem(ITEM_GOLD_DISK);
    ASSERT_EQ(PutItem(computer, disk, -1, -1), 1);
    items[gun].flashTicks = 2;
    // Links from a snapshot that name nothing are skipped, not followed.
    const int stray = MakeItem(ITEM_KEY, {4, 4, 4});
    items[stray].holderHuman = 5000;
    items[stray].slot = 4;
    items[stray].parentItem = -77;

    PlaceCarriedItems();
    ExpectNear(items[worn].position, {1, 2, 3.25f});
    ExpectNear({items[worn].rotation.m[3], items[worn].rotation.m[4], items[worn].rotation.m[5]}, {0, 0, -1});
    ExpectNear({items[worn].rotation.m[6], items[worn].rotation.m[7], items[worn].rotation.m[8]}, {0, 1, 0});
    ExpectNear(items[held].position, {9, 9, 9});
    ExpectNear(items[cash[0]].position, {10 - 0.2109375f, 0, 0});
    ExpectNear(items[cash[2]].position, {10, 0, 0});
    ExpectNear(items[mag].position, {0, 5 - 0.0625f, 0});
    ExpectNear(items[disk].position, {0, -0.1175374f, 20.0625f});
    EXPECT_EQ(items[gun].flashTicks, 1);
    ExpectNear(items[stray].position, {4, 4, 4});
}

// The hands (slots 0 and 1) hold their items where the hand puts them; from
// slot 2 on an item is worn on the chest.
TEST_F(PlaceCarriedTest, ItemsFromSlotTwoOnAreWornAndTheHandsKeepTheirs)
{
    Human* h = &humans[2];
    h->inUse = 1;
    h->bones[BONE_CHEST].position = {1, 2, 3};
    h->bones[BONE_CHEST].rotation = Identity();
    struct Case {
        int slot;
        bool worn;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {6, true}};
    for (const Case& c : cases) {
        const int it = MakeItem(ITEM_KEY, {9, 9, 9});
        items[it].holderHuman = 2;   // as a snapshot sets it
        items[it].slot = c.slot;
        PlaceCarriedItems();
        SCOPED_TRACE(c.slot);
        if (c.worn)
            ExpectNear(items[it].position, {1, 2, 3.25f});
        else
            ExpectNear(items[it].position, {9, 9, 9});
    }
}
