#include "items/items_reset.h"

#include "items/item.h"
#include "items/message_feed.h"
#include "items/particles.h"

void ResetItemsState()
{
    ResetItemTables();
    ResetItemTypeTable();
    ResetParticles();
    ResetMessageFeed();
}
