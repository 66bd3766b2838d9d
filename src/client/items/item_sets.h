// Item sets: the items that spawn at fixed points of the level.
#pragma once

// Lets an item set spawn the item again when it is still at its spawn point.
void ReleaseItemSetItem(int item);
