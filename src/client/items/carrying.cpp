// Carrying and containers: where an item is (free, in a human's slot, inside
// a container) and the rules of what fits where.

#include "items/carrying.h"

#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"

namespace {

constexpr int HAND_SLOTS = 2;           // slots 0 and 1 are the hands
constexpr int GUN_SLOT = 2;
// The limit is tested against the count before adding, so cash is still accepted at 4 children and
// the container can end up with 5.
constexpr int CASH_CONTAINER_LIMIT = 4; // cash goes in while at most 4 children
constexpr float CHEST_DROP_OFFSET = 0.25f;

bool IsCash(int type)
{
    return type == ITEM_CASH || type == ITEM_CASH_STACK;
}

bool ValidItem(int item)
{
    // The unsigned cast turns -1 and other negatives into huge numbers, so one comparison rejects
    // both ends of the range.
    return (unsigned)item < (unsigned)MAX_ITEMS;
}

int TypeOf(int item)
{
    const int t = items[item].type;
    return (unsigned)t < (unsigned)MAX_ITEM_TYPES ? t : -1;
}

// The container rules on a container holding n children.
bool FitsInto(int container, int item, int n)
{
    const int typeC = TypeOf(container), typeI = TypeOf(item);
    if (n >= MAX_ITEM_CHILDREN || typeC < 0 || typeI < 0 || !itemTypes[typeI].fitsInto[typeC])
        return false;
    // Cash may join up to four children already there; anything else needs an empty container,
    // whatever the type table allows.
    return IsCash(typeI) ? n <= CASH_CONTAINER_LIMIT : n <= 0;
}

// Expects n to be the container's current child count, already checked by FitsInto. It overwrites
// the item's slot with its child index and leaves holderHuman alone, so the caller must clear a
// previous holder.
void AppendChild(int container, int item, int n)
{
    items[container].children[n] = item;
    items[container].childCount = n + 1;
    items[item].parentItem = container;
    items[item].slot = n;
}

} // namespace

bool IsWornSlot(int slot)
{
    return slot >= HAND_SLOTS;
}

void TakeItemFromHuman(int item, int human, int slot)
{
    if (item == -1 || human == -1)
        return;
    if (!ValidItem(item) || (unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)slot >= (unsigned)HUMAN_SLOT_COUNT)
        return;
    Item* it = &items[item];
    Human* h = &humans[human];
    if (IsWornSlot(it->slot)) {
        // A worn item falls beside the chest, not at the hand.
        const HumanBone& chest = h->bones[BONE_CHEST];
        const float* r1 = &chest.rotation.m[3];
        const Vec3 p = {chest.position.x - CHEST_DROP_OFFSET * r1[0], chest.position.y - CHEST_DROP_OFFSET * r1[1],
                        chest.position.z - CHEST_DROP_OFFSET * r1[2]};
        it->position = p;
        // The body moves along with the item, because simulated items take their pose from their
        // bodies and would otherwise jump back.
        if (IsRigidBodyInUse(it->bodyIndex))
            rigidBodies[it->bodyIndex].position = p;
    }
    const bool hosting = isHost != 0;
    HumanSlot* s = &h->slots[slot];
    if (s->count > HUMAN_SLOT_ITEMS)
        s->count = HUMAN_SLOT_ITEMS;
    // After a removal k stays put, since the entry moved into the gap has not been tested yet.
    // Removing 5 from [5, 7, 5] first brings the last 5 into place 0, then the 7, and leaves [7].
    for (int k = 0; k < s->count;) {
        if (s->items[k] != item) {
            k++;
            continue;
        }
        it->holderHuman = -1;
        s->count -= 1;
        s->items[k] = s->items[s->count];
        if (hosting)
            itemChangeCounter[item] += 1;
    }
}

void TakeItemFromContainer(int item, int container)
{
    if (!ValidItem(container))
        return;
    Item* c = &items[container];
    if (c->childCount <= 0)
        return;
    // An oversized count is cut back first, so that the search and the gap filling stay inside the
    // child array.
    if (c->childCount > MAX_ITEM_CHILDREN)
        c->childCount = MAX_ITEM_CHILDREN;
    for (int k = 0; k < c->childCount;) {
        if (c->children[k] != item) {
            k++;
            continue;
        }
        c->childCount -= 1;
        c->children[k] = c->children[c->childCount];
        // The item number is checked separately: an entry outside the item table is still removed
        // from the list, but has no record or counter to update.
        if (ValidItem(item))
            items[item].parentItem = -1;
        if (isHost) {
            if (ValidItem(item))
                itemChangeCounter[item] += 1;
            itemChangeCounter[container] += 1;
        }
    }
}

int AppendToHumanSlot(int item, int human, int slot)
{
    if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)slot >= (unsigned)HUMAN_SLOT_COUNT)
        return 0;
    HumanSlot* s = &humans[human].slots[slot];
    if (s->count < 0 || s->count >= HUMAN_SLOT_ITEMS)
        return 0;
    s->items[s->count++] = item;
    return 1;
}

// The arguments select one of three forms: release, into a human's slot, or into a container. Each
// form finishes its checks before it changes anything.
int PutItem(int a, int b, int human, int slot)
{
    if (!ValidItem(a) || !items[a].inUse)
        return 0;
    Item* it = &items[a];

    if (b == -1 && human == -1) {
        if (it->parentItem != -1)
            TakeItemFromContainer(a, it->parentItem);
        else if (it->holderHuman != -1)
            TakeItemFromHuman(a, it->holderHuman, it->slot);
        else
            return 0;
        // On the host the take-out helper has already raised this counter if it found the entry,
        // so one move can raise it more than once.
        if (isHost)
            itemChangeCounter[a] += 1;
        return 1;
    }

    if (b == -1) {
        if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)slot >= (unsigned)HUMAN_SLOT_COUNT ||
            !humans[human].inUse)
            return 0;
        const int n = humans[human].slots[slot].count;
        // A hand takes one item and a worn slot two: slot 3 with one entry still accepts, slot 0
        // with one entry refuses.
        if (n > 1 || (slot < HAND_SLOTS && n > 0))
            return 0;
        const int type = TypeOf(a);
        const bool gun = type >= 0 && itemTypes[type].isGun;
        // Slot 2 takes guns and nothing else, the slots above it refuse guns, and the hands accept
        // both.
        if ((slot == GUN_SLOT && !gun) || (slot > GUN_SLOT && gun))
            return 0;
        if (it->parentItem != -1) {
            TakeItemFromContainer(a, it->parentItem);
            it->parentItem = -1;
        }
        // The old holder must be left before the new one is recorded: TakeItemFromHuman reads the
        // old slot and resets holderHuman to -1, which would wipe out the new holder.
        if (it->holderHuman != -1)
            TakeItemFromHuman(a, it->holderHuman, it->slot);
        if (AppendToHumanSlot(a, human, slot)) {
            it->holderHuman = human;
            it->slot = slot;
        }
        if (isHost)
            itemChangeCounter[a] += 1;
        return 1;
    }

    // The container form: a is the container, b the item. Chat commands
    // reach this with numbers from remote players, so the item is checked
    // as strictly as the container.
    if (!ValidItem(b) || b == a || !items[b].inUse)
        return 0;
    Item* child = &items[b];
    int n = it->childCount;
    if (!FitsInto(a, b, n))
        return 0;
    if (child->parentItem != -1) {
        TakeItemFromContainer(b, child->parentItem);
        // The item may have come out of this same container, so the count is read again. Cash put
        // back into a container of three is appended at index 2, not 3.
        n = it->childCount;
    }
    // Holder and slot are saved now because AppendChild overwrites the slot, and the human's list
    // can be found only through the old values.
    const int holder = child->holderHuman;
    const int heldSlot = child->slot;
    AppendChild(a, b, n);
    if (holder != -1)
        TakeItemFromHuman(b, holder, heldSlot);
    if (isHost) {
        itemChangeCounter[a] += 1;
        itemChangeCounter[b] += 1;
    }
    return 1;
}
