/*
 * Holds the shared item set table with its count and empties both.
 */
#include "models/item_sets.h"

#include "foundation/clear_table.h"

#include <cstring>

ItemSet itemSets[MAX_ITEM_SETS];
int32_t itemSetCount;

void ResetItemSets()
{
    ZDClearTable(itemSets, sizeof itemSets);
    itemSetCount = 0;
}
