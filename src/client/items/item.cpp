/*
 * Holds the item and item-type tables, each emptied by its own reset.
 */
#include "items/item.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "items/item_types.h"

Item items[MAX_ITEMS];
ItemType itemTypes[MAX_ITEM_TYPES];
int32_t itemChangeCounter[MAX_ITEMS];
int32_t itemInUseBound;

void ResetItemTables()
{
    ZDClearTable(items, sizeof(items));
    itemInUseBound = 0;
    std::memset(itemChangeCounter, 0, sizeof(itemChangeCounter));
}

void ResetItemTypeTable()
{
    // The meshes are freed before the clear wipes the type records.
    FreeItemTypeMeshes();
    ZDClearTable(itemTypes, sizeof itemTypes);
}
