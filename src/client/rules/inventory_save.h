// What a player carries across a reset: his human's items written into his
// player record and created again on his next human.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int SAVED_SLOTS = 7;          // carrying slots 0..6; slot 7 is not kept
constexpr int SAVED_SLOT_ITEMS = 8;
constexpr int SAVED_ITEM_WORDS = 3;     // type, a, b
constexpr int MAX_SAVED_VEHICLES = 512;
constexpr int SAVED_ITEM_LAST_WEAPON_TYPE = 14;  // types 0..14: guns, magazines, grenade, bandage

// A vehicle kept over the end of a World day.
struct SavedVehicle
{
    int32_t type;
    int32_t spawnKind;
    int32_t newIndex;     // the vehicle the reset made for it, -1 none
    int32_t savedIndex;   // its index when it was saved
    Vec3 position;
    Mat3 rotation;
};

extern SavedVehicle savedVehicles[MAX_SAVED_VEHICLES];
extern int32_t savedVehicleCount;

// Count of the player's saved slot k (0 outside the tables).
int SavedSlotCount(int player, int k);
// Word w (0 type, 1 a, 2 b) of saved item i of slot k.
int32_t SavedItemWord(int player, int k, int i, int w);

// Fills the player's saved inventory from his human (every count 0 without one).
void SavePlayerInventory(int player);
// Creates the saved items on the player's current human.
void RestorePlayerInventory(int player);
// Arms a human: a gun of type t in the first hand, a magazine in the second,
// n - 1 more magazines two to a slot from slot 3; a Bandage type gives two bandages.
void GiveWeaponWithMagazines(int human, int type, int n);

// The saved-vehicle table back to empty.
void ResetInventorySave();
