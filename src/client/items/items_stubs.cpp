// Stand-ins for the item code until it lands. The per-step work and effects
// do nothing yet. The slot, container and stream operations keep the item
// records consistent (lists, counts, links, presence bits) so that the
// deletes and data streams of the simulation core work before the item code
// lands; the real versions add the rest (placing a worn item at the chest,
// change counters, the unsent marks of every client). Each body is deleted
// when the real function of the same name is written (a second definition
// would not link); this file goes with the last of them.
#include "humans/human.h"
#include "items/bullets.h"
#include "items/carrying.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_sets.h"
#include "items/particles.h"

void SyncItemBodies() {}
void StepItemPhysics() {}
void UpdateItemLogic() {}

void UpdateBullets() {}
void ExpireBullets() {}
void PlaceCarriedItems() {}
void UpdateParticles() {}
void UpdateDebris() {}
void ReleaseItemSetItem(int) {}

void TakeItemFromHuman(int item, int human, int slot)
{
    if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)slot >= (unsigned)HUMAN_SLOT_COUNT)
        return;
    HumanSlot* s = &humans[human].slots[slot];
    if (s->count > HUMAN_SLOT_ITEMS)
        s->count = HUMAN_SLOT_ITEMS;
    for (int k = 0; k < s->count; k++) {
        if (s->items[k] != item)
            continue;
        for (int j = k; j + 1 < s->count; j++)
            s->items[j] = s->items[j + 1];
        break;
    }
    if (s->count > 0)
        s->count -= 1;
    if ((unsigned)item < (unsigned)MAX_ITEMS)
        items[item].holderHuman = -1;
}

void TakeItemFromContainer(int item, int container)
{
    if ((unsigned)container < (unsigned)MAX_ITEMS) {
        Item* c = &items[container];
        if (c->childCount > MAX_ITEM_CHILDREN)
            c->childCount = MAX_ITEM_CHILDREN;
        for (int k = 0; k < c->childCount; k++) {
            if (c->children[k] != item)
                continue;
            c->children[k] = c->children[c->childCount - 1];
            c->childCount -= 1;
            break;
        }
    }
    if ((unsigned)item < (unsigned)MAX_ITEMS)
        items[item].parentItem = -1;
}

void SetItemDataStream(int item, int record, int slot)
{
    if ((unsigned)item >= (unsigned)MAX_ITEMS)
        return;
    Item* it = &items[item];
    if (slot == -1) {
        for (int k = 0; k < ITEM_STREAM_SLOTS; k++) {
            if (!(it->streamBits[k >> 5] & (1u << (k & 31)))) {
                slot = k;
                break;
            }
        }
    }
    if ((unsigned)slot >= (unsigned)ITEM_STREAM_SLOTS)
        return;
    it->dataStreams[slot] = record;
    it->streamBits[slot >> 5] |= 1u << (slot & 31);
}
