// The item sets loaded at start-up from data/itemset/*.wis, in name order:
// named groups of items placed in a building cell (a desk with its computer,
// a shop shelf), and the fields of an item-set cell value.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_ITEM_SETS = 1024;
constexpr int ITEM_SET_MAX_ENTRIES = 32;
constexpr int ITEM_SET_RECORD_NAME_SIZE = 64;
constexpr int32_t ITEM_TYPE_COMPUTER = 39;

struct ItemSetEntry
{
    char typeName[ITEM_SET_RECORD_NAME_SIZE];  // display name of the item type
    int32_t typeIndex;                         // ItemType index (ITEM_TYPE_COMPUTER, ...)
    Vec3 position;
    Mat3 orientation;
};

struct ItemSet
{
    char name[ITEM_SET_RECORD_NAME_SIZE];  // the file name without its extension
    int32_t entryCount;
    ItemSetEntry entries[ITEM_SET_MAX_ENTRIES];
};

extern ItemSet itemSets[MAX_ITEM_SETS];
extern int32_t itemSetCount;

// Quarter turns of an item-set cell value (bits 24-25) and the set (0-9).
constexpr int ITEM_SET_VALUE_TURN_SHIFT = 24;
constexpr int ITEM_SET_VALUE_SET_MASK = 0x3FF;
// An item-set item removed closer than this to its spawn point frees its entry.
constexpr float ITEM_SET_RELEASE_RADIUS = 0.125f;
