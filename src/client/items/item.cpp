#include "items/item.h"

#include <cstring>

Item items[MAX_ITEMS];
ItemType itemTypes[MAX_ITEM_TYPES];
int32_t itemChangeCounter[MAX_ITEMS];

void ResetItemTables()
{
    std::memset(items, 0, sizeof(items));
    std::memset(itemChangeCounter, 0, sizeof(itemChangeCounter));
}

void ResetItemTypeTable()
{
    std::memset(itemTypes, 0, sizeof(itemTypes));
}
