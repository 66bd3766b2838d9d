#include "models/item_sets.h"

#include <cstring>

ItemSet itemSets[MAX_ITEM_SETS];
int32_t itemSetCount;

void ResetItemSets()
{
    std::memset(itemSets, 0, sizeof(itemSets));
    itemSetCount = 0;
}
