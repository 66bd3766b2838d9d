/*
 * Gives a player's human items, saves them with SavePlayerInventory, and brings them back with
 * RestorePlayerInventory into a second body. In between, the tests read the saved words, or set
 * humanIndex to -1 to detach the old body before MakePlayerHuman builds the next. The saved slots
 * belong to the player rather than the body, which is why they outlast the change. Vehicle keys
 * depend on gameMode as well, since world keys also pass through the savedVehicles table. The
 * closing test covers how GiveWeaponWithMagazines spreads a weapon and its magazines over the
 * slots.
 */
#include "player_rules_fixture.h"
#include "rules/inventory_save.h"
#include "vehicles/vehicle.h"

namespace {

class InventoryTest : public PlayerRulesTest
{
protected:
    // A gun of the type in the human's first hand with a magazine inside.
    int LoadedGun(int human, int gunType, int rounds, int chambered)
    {
        const int gun = GiveItem(human, gunType, 0);
        // Relies on a gun's magazine being the item type right after the gun, so gunType must be
        // one for which that holds, such as ITEM_9MM or ITEM_M16.
        const int magazine = MakeItem(gunType + 1, humans[human].position);
        EXPECT_EQ(PutItem(gun, magazine, -1, 0), 1);
        items[magazine].count = rounds;
        // The gun's own count is the chambered round, kept apart from the rounds in the magazine.
        items[gun].count = chambered;
        return gun;
    }
};

} // namespace

TEST_F(InventoryTest, AGunKeepsItsRoundsAndLosesTheChamberedOne)
{
    const int h = MakePlayerHuman(2);
    ASSERT_NE(h, -1);
    LoadedGun(h, ITEM_9MM, 12, 1);
    SavePlayerInventory(2);
    ASSERT_EQ(SavedSlotCount(2, 0), 1);
    EXPECT_EQ(SavedItemWord(2, 0, 0, 0), ITEM_9MM);
    EXPECT_EQ(SavedItemWord(2, 0, 0, 1), 1);
    // The chambered round is added to the magazine's: 12 + 1 = 13. The word before it is 1 because
    // the gun holds a magazine.
    EXPECT_EQ(SavedItemWord(2, 0, 0, 2), 13);

    players[2].humanIndex = -1;
    const int h2 = MakePlayerHuman(2, {120.0f, 30.0f, 120.0f});
    ASSERT_NE(h2, -1);
    RestorePlayerInventory(2);
    const int gun = SlotItem(h2, 0);
    ASSERT_NE(gun, -1);
    EXPECT_EQ(items[gun].type, ITEM_9MM);
    // The total went back into the magazine, so the chamber must be empty, or the player would
    // gain a round with each save.
    EXPECT_EQ(items[gun].count, 0);
    ASSERT_EQ(items[gun].childCount, 1);
    const int magazine = items[gun].children[0];
    EXPECT_EQ(items[magazine].type, ITEM_9MM_MAGAZINE);
    EXPECT_EQ(items[magazine].count, 13);
}

TEST_F(InventoryTest, SavedWordsByKind)
{
    const int h = MakePlayerHuman(0);
    ASSERT_NE(h, -1);
    LoadedGun(h, ITEM_M16, 30, 1);
    const int magazine = GiveItem(h, ITEM_M16_MAGAZINE, 3);
    items[magazine].count = 17;
    const int emptyGun = GiveItem(h, ITEM_MP5, 2);
    items[emptyGun].count = 0;
    const int cash = GiveItem(h, ITEM_CASH_STACK, 1);
    items[cash].cashTop = 2;
    // The mask keeps the lowest three codes of three bits each, matching cashTop 2, the index of
    // the third bill. The result is 1: code 1 in the lowest place and 0 in the other two.
    items[cash].cashBills = 0x6002001u & 0777u;
    GiveItem(h, ITEM_NEWSPAPER, 4);   // not kept
    SavePlayerInventory(0);

    struct Case
    {
        // Here a and b are the second and third saved words, whose meaning follows the type:
        // magazine flag and rounds for a gun, top index and bill codes for cash, zero and rounds
        // for a loose magazine.
        int slot, type, a, b;
    } cases[] = {
        {0, ITEM_M16, 1, 31},            // a full magazine and a chambered round
        {1, ITEM_CASH_STACK, 2, 01},     // top and bill codes
        {2, ITEM_MP5, 0, 0},             // a gun without magazine: its own count
        {3, ITEM_M16_MAGAZINE, 0, 17},   // a loose magazine: its rounds
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SavedSlotCount(0, c.slot), 1) << c.slot;
        EXPECT_EQ(SavedItemWord(0, c.slot, 0, 0), c.type) << c.slot;
        EXPECT_EQ(SavedItemWord(0, c.slot, 0, 1), c.a) << c.slot;
        EXPECT_EQ(SavedItemWord(0, c.slot, 0, 2), c.b) << c.slot;
    }
    EXPECT_EQ(SavedSlotCount(0, 4), 0);
}

TEST_F(InventoryTest, CashAndAnEmptyGunComeBackAsTheyWere)
{
    const int h = MakePlayerHuman(1);
    const int cash = GiveItem(h, ITEM_CASH_STACK, 1);
    items[cash].cashTop = 9;
    // In octal this is 600020001: codes 1, 2 and 6 at bills 0, 4 and 8, the rest 0. Marks at both
    // ends and in the middle show a stack cut short or shifted.
    items[cash].cashBills = 0x6002001u;
    GiveItem(h, ITEM_UZI, 0);
    SavePlayerInventory(1);
    players[1].humanIndex = -1;
    const int h2 = MakePlayerHuman(1, {130.0f, 30.0f, 100.0f});
    RestorePlayerInventory(1);
    const int back = SlotItem(h2, 1);
    ASSERT_NE(back, -1);
    EXPECT_EQ(items[back].type, ITEM_CASH_STACK);
    EXPECT_EQ(items[back].cashTop, 9);
    EXPECT_EQ(items[back].cashBills, 0x6002001u);
    const int gun = SlotItem(h2, 0);
    ASSERT_NE(gun, -1);
    EXPECT_EQ(items[gun].type, ITEM_UZI);
    // A gun saved without a magazine must not be given one by the restore.
    EXPECT_EQ(items[gun].childCount, 0);
}

// A gun comes back with the rounds a new gun of its type holds, whatever
// its own count was at saving: the Auto 5 (which keeps its whole supply in
// the gun) is full again, a magazine gun has nothing chambered.
TEST_F(InventoryTest, ARestoredGunHoldsWhatANewOneOfItsTypeHolds)
{
    struct Case
    {
        int type, savedCount, restoredCount;
    } cases[] = {
        {ITEM_AUTO_5, 41, 300},
        {ITEM_MAGNUM, 1, 0},
        {ITEM_AK47, 1, 0},
    };
    for (const Case& c : cases) {
        const int h = MakePlayerHuman(3);
        ASSERT_NE(h, -1);
        const int gun = GiveItem(h, c.type, 0);
        ASSERT_NE(gun, -1);
        items[gun].count = c.savedCount;
        SavePlayerInventory(3);
        // The save records the gun's real count even though the restore goes by the type, so 41 is
        // written here and 300 comes back below.
        EXPECT_EQ(SavedItemWord(3, 0, 0, 2), c.savedCount) << c.type;
        players[3].humanIndex = -1;
        const int h2 = MakePlayerHuman(3, {125.0f, 30.0f, 110.0f});
        ASSERT_NE(h2, -1);
        RestorePlayerInventory(3);
        const int back = SlotItem(h2, 0);
        ASSERT_NE(back, -1) << c.type;
        EXPECT_EQ(items[back].type, c.type);
        EXPECT_EQ(items[back].count, c.restoredCount) << c.type;
        // Detaches this body so that the next case starts with a fresh one for the same player.
        players[3].humanIndex = -1;
    }
}

TEST_F(InventoryTest, NoHumanSavesNothingAndRestoresNothing)
{
    players[4].inUse = 1;
    players[4].humanIndex = -1;
    // Old data left in the first saved word, so a save that simply returned for want of a human
    // would not pass the checks below.
    players[4].savedInventory[0][0] = 3;
    SavePlayerInventory(4);
    for (int k = 0; k < SAVED_SLOTS; k++)
        EXPECT_EQ(SavedSlotCount(4, k), 0);
    const int h = MakePlayerHuman(4);
    RestorePlayerInventory(4);
    for (int k = 0; k < SAVED_SLOTS; k++)
        EXPECT_EQ(humans[h].slots[k].count, 0);
}

TEST_F(InventoryTest, WorldKeysGoThroughTheSavedVehicles)
{
    gameMode = GAME_MODE_WORLD;
    const int h = MakePlayerHuman(0);
    vehicles[9].inUse = 1;
    vehicles[9].health = 50;
    vehicles[9].type = 6;
    vehicles[9].spawnKind = 3;
    vehicles[9].position = Vec3{1, 2, 3};
    vehicles[11].inUse = 1;
    vehicles[11].health = 0;   // a wreck's key is not kept
    const int key = GiveItem(h, ITEM_KEY, 3);
    items[key].keyVehicle = 9;
    const int wreckKey = GiveItem(h, ITEM_KEY, 4);
    items[wreckKey].keyVehicle = 11;
    SavePlayerInventory(0);
    // Two keys are carried, but the one to vehicle 11 adds no entry because that vehicle's health
    // is 0.
    ASSERT_EQ(savedVehicleCount, 1);
    EXPECT_EQ(savedVehicles[0].type, 6);
    EXPECT_EQ(savedVehicles[0].spawnKind, 3);
    EXPECT_EQ(savedVehicles[0].savedIndex, 9);
    EXPECT_EQ(savedVehicles[0].position.z, 3.0f);
    // The saved key holds the old vehicle number, the same 9 as savedIndex in the table.
    EXPECT_EQ(SavedItemWord(0, 3, 0, 1), 9);
    EXPECT_EQ(SavedSlotCount(0, 4), 0);

    // The reset made the car again as vehicle 21.
    savedVehicles[0].newIndex = 21;
    players[0].humanIndex = -1;
    const int h2 = MakePlayerHuman(0, {140.0f, 30.0f, 100.0f});
    RestorePlayerInventory(0);
    const int back = SlotItem(h2, 3);
    ASSERT_NE(back, -1);
    EXPECT_EQ(items[back].type, ITEM_KEY);
    // The restore looks up 9 among the savedIndex values and gives the key that entry's newIndex,
    // 21.
    EXPECT_EQ(items[back].keyVehicle, 21);
}

TEST_F(InventoryTest, RoundKeysRecordTypeAndParkingSlot)
{
    gameMode = GAME_MODE_ROUND;
    const int h = MakePlayerHuman(0);
    vehicles[4].inUse = 1;
    vehicles[4].health = 10;
    vehicles[4].type = 9;
    vehicles[4].spawnKind = 5;
    const int key = GiveItem(h, ITEM_KEY, 3);
    items[key].keyVehicle = 4;
    SavePlayerInventory(0);
    // In a round the vehicle table stays empty: the key's own words carry the vehicle's type, 9,
    // and its spawnKind, 5, instead of its number.
    EXPECT_EQ(savedVehicleCount, 0);
    EXPECT_EQ(SavedItemWord(0, 3, 0, 0), ITEM_KEY);
    EXPECT_EQ(SavedItemWord(0, 3, 0, 1), 9);
    EXPECT_EQ(SavedItemWord(0, 3, 0, 2), 5);
}

TEST_F(InventoryTest, GiveWeaponFillsHandsThenTwoMagazinesASlot)
{
    struct Case
    {
        int n;
        // Expected items in slots 0 to 6. The gun takes slot 0 and the first magazine slot 1; slot
        // 2 is left out, and the others go in pairs from slot 3. For n = 4 that is 1 + 2 + 1
        // magazines, for n = 7 it is 1 + 2 + 2 + 2.
        int slotCounts[7];
    } cases[] = {
        {1, {1, 1, 0, 0, 0, 0, 0}},
        {4, {1, 1, 0, 2, 1, 0, 0}},
        {7, {1, 1, 0, 2, 2, 2, 0}},
    };
    int player = 0;
    for (const Case& c : cases) {
        const int p = player++;
        const int h = MakePlayerHuman(p, {100.0f + 10.0f * (float)p, 30.0f, 100.0f});
        ASSERT_NE(h, -1);
        GiveWeaponWithMagazines(h, ITEM_9MM, c.n);
        for (int k = 0; k < 7; k++)
            EXPECT_EQ(humans[h].slots[k].count, c.slotCounts[k]) << "n " << c.n << " slot " << k;
        EXPECT_EQ(items[SlotItem(h, 0)].type, ITEM_9MM);
        EXPECT_EQ(items[SlotItem(h, 1)].type, ITEM_9MM_MAGAZINE);
        EXPECT_EQ(items[SlotItem(h, 0)].childCount, 0);   // not loaded
    }
    const int h = MakePlayerHuman(9, {200.0f, 30.0f, 100.0f});
    GiveWeaponWithMagazines(h, ITEM_BANDAGE, 5);
    // A bandage follows another path than a gun: the first hand stays empty and slot 6 ends up
    // with two, though 5 was asked for.
    EXPECT_EQ(humans[h].slots[6].count, 2);
    EXPECT_EQ(humans[h].slots[0].count, 0);
    GiveWeaponWithMagazines(-1, ITEM_9MM, 3);   // no human: nothing
}
