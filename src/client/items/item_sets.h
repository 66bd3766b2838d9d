// Item sets: the items that spawn at fixed points of the level.
#pragma once

#include "foundation/math.h"

// Quarter turns of an item-set cell value (bits 24-25) and the set (0-9).
constexpr int ITEM_SET_VALUE_TURN_SHIFT = 24;
constexpr int ITEM_SET_VALUE_SET_MASK = 0x3FF;
// An item-set item removed closer than this to its spawn point frees its entry.
constexpr float ITEM_SET_RELEASE_RADIUS = 0.125f;

// Where entry `entry` of the cell's item set appears and how it is turned.
// 0 when the value, entry or map names nothing.
int ComputeItemSetSpawnPoint(int value, int entry, int map, int x, int y, int z, Vec3* point, Mat3* rotation);
// Creates the item of entry `entry` of the item set in the cell's value
// unless its spawn bit is set; sets the bit and tells the clients. Returns
// the item or -1 (already present, bad value or entry, table full).
int SpawnItemSetItem(int value, int entry, int map, int x, int y, int z);
// Lets an item set spawn the item again when it is still at its spawn point.
void ReleaseItemSetItem(int item);

// The built-in item sets 0..3 (none; a table with two stacks of boxes; a big
// box on two boxes under seven watermelons; a stack of eight boxes); sets
// itemSetCount to 4. The item-set files follow them.
constexpr int BUILT_IN_ITEM_SETS = 4;
void BuildBuiltInItemSets();
