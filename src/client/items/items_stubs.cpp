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
#include "sim/game_state.h"

void SyncItemBodies() {}
void StepItemPhysics() {}

void PlaceCarriedItems() {}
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

// The slot and container rules only: hands take one item, slot 2 only guns,
// slots 3-7 up to two others; a container takes items whose type fits into
// it, up to its child limit, cash only while it holds at most 4 children and
// anything else only while it is empty.
int PutItem(int a, int b, int human, int slot)
{
    constexpr int CASH_FIRST = 17;
    constexpr int CASH_LAST = 18;
    constexpr int CASH_CONTAINER_LIMIT = 4;
    constexpr int WORN_SLOT_ITEMS = 2;
    if ((unsigned)a >= (unsigned)MAX_ITEMS || !items[a].inUse || b >= MAX_ITEMS)
        return 0;
    auto takeOut = [](int item) {
        Item* it = &items[item];
        if (it->parentItem != -1)
            TakeItemFromContainer(item, it->parentItem);
        else if (it->holderHuman != -1)
            TakeItemFromHuman(item, it->holderHuman, it->slot);
        else
            return 0;
        return 1;
    };
    auto typeOf = [](int item) { return (unsigned)items[item].type < (unsigned)MAX_ITEM_TYPES ? items[item].type : -1; };
    if (b == -1 && human == -1) {
        const int done = takeOut(a);
        if (done && isHost)
            itemChangeCounter[a] += 1;
        return done;
    }
    if (b == -1) {
        if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)slot >= (unsigned)HUMAN_SLOT_COUNT)
            return 0;
        const int type = typeOf(a);
        const bool gun = type >= 0 && itemTypes[type].isGun;
        const HumanSlot* s = &humans[human].slots[slot];
        if (slot <= 1 ? s->count > 0 : (s->count >= WORN_SLOT_ITEMS || (slot == 2) != gun))
            return 0;
        takeOut(a);
        HumanSlot* target = &humans[human].slots[slot];
        target->items[target->count++] = a;
        items[a].holderHuman = human;
        items[a].slot = slot;
        if (isHost)
            itemChangeCounter[a] += 1;
        return 1;
    }
    if (b < 0 || !items[b].inUse || b == a)
        return 0;
    const int typeA = typeOf(a);
    const int typeB = typeOf(b);
    if (typeA < 0 || typeB < 0 || !itemTypes[typeB].fitsInto[typeA])
        return 0;
    const int children = items[a].childCount;
    const bool cash = typeB >= CASH_FIRST && typeB <= CASH_LAST;
    if (children >= MAX_ITEM_CHILDREN || (cash ? children > CASH_CONTAINER_LIMIT : children > 0))
        return 0;
    takeOut(b);
    items[a].children[items[a].childCount++] = b;
    items[b].parentItem = a;
    if (isHost) {
        itemChangeCounter[a] += 1;
        itemChangeCounter[b] += 1;
    }
    return 1;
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
