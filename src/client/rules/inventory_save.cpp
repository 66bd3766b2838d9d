// Inventory save and restore. The saved inventory lives in the player record
// (record k = carrying slot k: word 0 the count, then type, a, b per item), so
// it survives the reset that clears every entity table in between.
#include "rules/inventory_save.h"

#include <cstring>

#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/pending_calls.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

// Packs the items in a human's carrying slots into plain words in the player record, and later
// rebuilds them on whichever human the player then has. SavePlayerInventory must run before the
// entity tables are cleared, and RestorePlayerInventory after the new human exists. In World mode
// a key also puts its car in savedVehicles, and the newIndex of that entry must be filled in
// between the two calls for the key to find its car again. In other modes a key stores only the
// kind of car, and restoring it parks another.
static_assert(SAVED_SLOTS <= PLAYER_SAVED_INVENTORY_RECORDS, "a saved slot per player record row");
// With eight items of three words each, a row needs 1 + 8 * 3 = 25 words.
static_assert(1 + SAVED_SLOT_ITEMS * SAVED_ITEM_WORDS <= PLAYER_SAVED_INVENTORY_WORDS,
              "a row holds its count and eight items");

SavedVehicle savedVehicles[MAX_SAVED_VEHICLES];
int32_t savedVehicleCount;

namespace {

constexpr int ROUND_TEAMS = 3;  // the corporations whose parking slots re-park a key's car

bool PlayerValid(int p)
{
    return p >= 0 && p < MAX_PLAYERS;
}

bool HumanValid(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool ItemValid(int i)
{
    return i >= 0 && i < MAX_ITEMS && items[i].inUse;
}

bool VehicleValid(int v)
{
    return v >= 0 && v < MAX_VEHICLES && vehicles[v].inUse;
}

bool TypeIsGun(int type)
{
    return type >= 0 && type < MAX_ITEM_TYPES && itemTypes[type].isGun;
}

// Item n takes words 1 + 3n to 3 + 3n, so the third item (n = 2) fills words 7, 8 and 9. A full
// row, or one with a negative count, drops the item silently.
void Append(int32_t* row, int32_t type, int32_t a, int32_t b)
{
    const int n = row[0];
    if (n < 0 || n >= SAVED_SLOT_ITEMS)
        return;
    row[1 + n * SAVED_ITEM_WORDS] = type;
    row[2 + n * SAVED_ITEM_WORDS] = a;
    row[3 + n * SAVED_ITEM_WORDS] = b;
    row[0] = n + 1;
}

// The key's vehicle goes into the World table; a full table keeps the key
// but its car will not come back (the table would overflow otherwise).
void SaveWorldVehicle(int v)
{
    if (savedVehicleCount < 0 || savedVehicleCount >= MAX_SAVED_VEHICLES) {
        vl_debug_log("Saved vehicle table full: vehicle %d is not kept", v);
        return;
    }
    SavedVehicle* s = &savedVehicles[savedVehicleCount++];
    s->type = vehicles[v].type;
    s->spawnKind = vehicles[v].spawnKind;
    // Stays -1 until a replacement vehicle is recorded, so a key restored without one points at no
    // car.
    s->newIndex = -1;
    s->savedIndex = v;
    s->position = vehicles[v].position;
    s->rotation = vehicles[v].rotation;
}

void SaveItem(int32_t* row, int item)
{
    const Item* it = &items[item];
    const int type = it->type;
    if (type >= 0 && type <= SAVED_ITEM_LAST_WEAPON_TYPE) {
        // For a weapon type, a says whether a magazine was loaded and b holds the rounds: the
        // magazine's when there is one, otherwise the item's own count.
        int32_t a = 0;
        int32_t b = it->count;
        if (it->childCount > 0 && ItemValid(it->children[0])) {
            const Item* magazine = &items[it->children[0]];
            a = 1;
            b = magazine->count;
            const int capacity =
                magazine->type >= 0 && magazine->type < MAX_ITEM_TYPES ? itemTypes[magazine->type].capacity : 0;
            // The chambered round is folded into the magazine count, up to one above capacity. A
            // magazine of 30 with capacity 30 and a round chambered is saved as 31; one already at
            // 31 stays 31.
            if (it->count > 0 && b <= capacity)
                b += 1;
        }
        Append(row, type, a, b);
    } else if (type == ITEM_KEY) {
        const int v = it->keyVehicle;
        // A key whose vehicle is gone or has no health left is not saved at all.
        if (!VehicleValid(v) || vehicles[v].health <= 0)
            return;
        if (gameMode == GAME_MODE_WORLD) {
            // World keys store the old vehicle index, which WorldKeyVehicle later translates; the
            // other branch stores the type and spawn kind that ParkCorporationVehicle takes.
            Append(row, ITEM_KEY, v, 0);
            SaveWorldVehicle(v);
        } else {
            Append(row, ITEM_KEY, vehicles[v].type, vehicles[v].spawnKind);
        }
    } else if (type == ITEM_CASH_STACK) {
        // The packed bills are unsigned; the cast to a signed word and back in RestoreItem keeps
        // their bits.
        Append(row, ITEM_CASH_STACK, it->cashTop, (int32_t)it->cashBills);
    }
}

int CreateAt(int type, const Vec3* at)
{
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return vl_CreateItem(type, at, nullptr, &identity);
}

// Translates a vehicle index from before the reset into the new one. If a vehicle was saved more
// than once, the last entry decides; no entry gives -1.
int WorldKeyVehicle(int savedIndex)
{
    int vehicle = -1;
    const int count = savedVehicleCount < 0                   ? 0
                      : savedVehicleCount > MAX_SAVED_VEHICLES ? MAX_SAVED_VEHICLES
                                                               : savedVehicleCount;
    for (int s = 0; s < count; s++)
        if (savedVehicles[s].savedIndex == savedIndex)
            vehicle = savedVehicles[s].newIndex;
    return vehicle;
}

// Undoes SaveItem, reading a and b according to the type and the current game mode, so the mode
// must be of the same kind as when the item was saved. An item that cannot be created is skipped.
void RestoreItem(int player, int human, int slot, int32_t type, int32_t a, int32_t b, const Vec3* at)
{
    if (type >= 0 && type <= SAVED_ITEM_LAST_WEAPON_TYPE) {
        const int item = CreateAt(type, at);
        if (item == -1)
            return;
        if (TypeIsGun(type)) {
            if (a > 0) {
                // A gun's magazine is expected to be the next item type after the gun. It is put
                // into the gun before the gun goes to the human.
                const int magazine = CreateAt(type + 1, at);
                if (magazine != -1) {
                    items[magazine].count = b;
                    PutItem(item, magazine, -1, 0);
                }
            }
            // The gun keeps the count of a new gun of its type: nothing
            // chambered for a magazine gun (the chambered round went into
            // the saved magazine count), a full supply for the Auto 5.
        } else {
            items[item].count = b;
        }
        PutItem(item, -1, human, slot);
    } else if (type == ITEM_KEY && gameMode == GAME_MODE_WORLD) {
        const int key = CreateAt(ITEM_KEY, at);
        if (key == -1)
            return;
        PutItem(key, -1, human, slot);
        items[key].keyVehicle = WorldKeyVehicle(a);
    } else if (type == ITEM_KEY) {
        const int corporation = players[player].corporation;
        if (corporation < 0 || corporation >= ROUND_TEAMS)
            return;
        // The car is parked before the key is made, so a failed parking leaves no key without a
        // car.
        const int vehicle = ParkCorporationVehicle(a, corporation, b);
        if (vehicle == -1)
            return;
        const int key = CreateAt(ITEM_KEY, at);
        if (key == -1)
            return;
        items[key].keyVehicle = vehicle;
        PutItem(key, -1, human, slot);
    } else if (type == ITEM_CASH_STACK) {
        const int cash = CreateAt(ITEM_CASH_STACK, at);
        if (cash == -1)
            return;
        items[cash].cashTop = a;
        items[cash].cashBills = (uint32_t)b;
        PutItem(cash, -1, human, slot);
    }
}

} // namespace

int SavedSlotCount(int player, int k)
{
    if (!PlayerValid(player) || k < 0 || k >= SAVED_SLOTS)
        return 0;
    return players[player].savedInventory[k][0];
}

// Does not compare i with the slot's count, so words past it may be left over from an earlier
// save; callers should bound i by SavedSlotCount.
int32_t SavedItemWord(int player, int k, int i, int w)
{
    if (!PlayerValid(player) || k < 0 || k >= SAVED_SLOTS || i < 0 || i >= SAVED_SLOT_ITEMS || w < 0 ||
        w >= SAVED_ITEM_WORDS)
        return 0;
    return players[player].savedInventory[k][1 + i * SAVED_ITEM_WORDS + w];
}

void SavePlayerInventory(int player)
{
    if (!PlayerValid(player))
        return;
    Player* p = &players[player];
    // Cleared before the human is checked, so a player without a body saves an empty inventory
    // instead of keeping the previous one.
    for (int k = 0; k < SAVED_SLOTS; k++)
        p->savedInventory[k][0] = 0;
    if (!HumanValid(p->humanIndex))
        return;
    const Human* h = &humans[p->humanIndex];
    for (int k = 0; k < SAVED_SLOTS; k++) {
        const int count = h->slots[k].count < 0                  ? 0
                          : h->slots[k].count > HUMAN_SLOT_ITEMS ? HUMAN_SLOT_ITEMS
                                                                 : h->slots[k].count;
        for (int i = 0; i < count; i++) {
            const int item = h->slots[k].items[i];
            if (ItemValid(item))
                SaveItem(p->savedInventory[k], item);
        }
    }
}

// The saved rows are only read, not cleared, so a second call would create the items again.
void RestorePlayerInventory(int player)
{
    if (!PlayerValid(player))
        return;
    const int human = players[player].humanIndex;
    if (!HumanValid(human))
        return;
    const Vec3 at = humans[human].bones[BONE_PELVIS].position;
    for (int k = 0; k < SAVED_SLOTS; k++) {
        // The saved words are the player record's own, but a count broken by
        // a bad load must not walk past the row.
        int count = players[player].savedInventory[k][0];
        count = count < 0 ? 0 : count > SAVED_SLOT_ITEMS ? SAVED_SLOT_ITEMS : count;
        for (int i = 0; i < count; i++) {
            const int32_t* word = &players[player].savedInventory[k][1 + i * SAVED_ITEM_WORDS];
            RestoreItem(player, human, k, word[0], word[1], word[2], &at);
        }
    }
}

void GiveWeaponWithMagazines(int human, int type, int n)
{
    if (!HumanValid(human))
        return;
    const HumanBone* bone = &humans[human].bones[BONE_PELVIS];
    auto give = [&](int itemType, int slot) {
        const int item = vl_CreateItem(itemType, &bone->position, nullptr, &bone->rotation);
        if (item != -1)
            PutItem(item, -1, human, slot);
    };
    if (type == ITEM_BANDAGE) {
        give(ITEM_BANDAGE, 6);
        give(ITEM_BANDAGE, 6);
        return;
    }
    give(type, 0);
    give(type + 1, 1);
    // With n = 5 the extra magazines i = 1..4 go to slots 3, 3, 4, 4. One magazine is given above
    // even when n is 0.
    for (int i = 1; i < n; i++)
        give(type + 1, 3 + (i - 1) / 2);
}

void ResetInventorySave()
{
    std::memset(savedVehicles, 0, sizeof savedVehicles);
    // The zero count is what empties the table: the cleared entries hold newIndex 0, a valid
    // index, but are not read.
    savedVehicleCount = 0;
}
