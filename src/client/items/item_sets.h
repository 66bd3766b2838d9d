// Item sets: the items that spawn at fixed points of the level.
#pragma once

#include "foundation/math.h"
#include "records/item_sets.h"


// Where entry `entry` of the cell's item set appears and how it is turned.
// 0 when the value, entry or map names nothing.
int ComputeItemSetSpawnPoint(int value, int entry, int map, int x, int y, int z, Vec3* point, Mat3* rotation);
// Creates the item of entry `entry` of the item set in the cell's value
// unless its spawn bit is set; sets the bit and tells the clients. Returns
// the item or -1 (already present, bad value or entry, table full).
int SpawnItemSetItem(int value, int entry, int map, int x, int y, int z);
// Lets an item set spawn the item again when it is still at its spawn point.
void ReleaseItemSetItem(int item);

