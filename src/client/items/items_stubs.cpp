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
#include "items/debris.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_sets.h"
#include "items/particles.h"
#include "sim/game_state.h"

void SyncItemBodies() {}
void StepItemPhysics() {}
void UpdateItemLogic() {}

void UpdateBullets() {}
void ExpireBullets() {}
void PlaceCarriedItems() {}
void UpdateParticles() {}
void UpdateDebris() {}
void ReleaseItemSetItem(int) {}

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
