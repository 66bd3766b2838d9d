/*
 * Runs both hands of one human for a tick. UpdateHumanHands takes slot 0 (right) and slot 1 (left)
 * in turn: it lets go of an item that is too far away or held by an unconscious human, lets an
 * empty hand ask for a pick-up or work the garage door, and passes a held item to UseHeldItem.
 * Presses and releases come from comparing controlFlags with previousControlFlags, so both must be
 * current when it runs. Swapping hands and waking carried items come last and see the slots as the
 * loop left them.
 */
#include "humans/hand_upkeep.h"

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/hand_actions.h"
#include "humans/human.h"
#include "records/corporation.h"
#include "records/item.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "world/block_map.h"
#include "world/block_type_setup.h"

namespace {

constexpr int32_t CONTROL_USE = 0x1;
constexpr float GARAGE_DOOR_REACH = 2.5f;
constexpr int32_t GARAGE_DOOR_SHAPE = 6;
constexpr uint32_t CELL_TURN_BITS = 0x03000000u;
constexpr int32_t ROUND_RUNNING = 2;
constexpr float GARAGE_DOOR_BASE_MARGIN = 4.0f;
constexpr int32_t CONTROL_LEFT_HAND_ACTIVE = 0x10;
constexpr int32_t CONTROL_WIND_UP = 0x20;
constexpr int32_t CONTROL_FIRST_SLOT_KEY = 0x40;
constexpr int SLOT_KEYS = 5;
constexpr int32_t CONTROL_HOLD_ROPE = 0x800;
constexpr int32_t CONTROL_SECOND_USE = 0x1000;
constexpr int32_t CONTROL_SWAP_HANDS = 0x2000;
constexpr uint32_t USE_PRIMARY = 1;
constexpr uint32_t USE_SECONDARY = 2;

constexpr float HAND_REACH = 1.75f;
constexpr float VIEW_LENGTH = 1.5f;
constexpr float VIEW_REACH = 0.5f;
constexpr float COMPUTER_CARRY_LENGTH = 2.0f;
constexpr float COMPUTER_CARRY_REACH = 1.0f;
constexpr int AWAKE_SLOTS = 7;

constexpr int TYPE_DISK_FIRST = 19;
constexpr int TYPE_DISK_LAST = 24;
constexpr int TYPE_ROPE = 36;
constexpr int TYPE_COMPUTER = 39;

bool Released(const Human& h, int32_t bit)
{
    return !(h.controlFlags & bit) && (h.previousControlFlags & bit);
}

bool Pressed(const Human& h, int32_t bit)
{
    return (h.controlFlags & bit) && !(h.previousControlFlags & bit);
}

// The highest slot key that is down, or -1: flags 0x140 hold the bits for k = 2 (0x100) and k = 0
// (0x40), and 2 is returned.
int SlotKey(int32_t flags)
{
    for (int k = SLOT_KEYS - 1; k >= 0; k--)
        if (flags & (CONTROL_FIRST_SLOT_KEY << k))
            return k;
    return -1;
}

// The nearest item to the head's view segment below 0.5 that passes keep.
template <typename Keep>
int NearestInView(const Human& h, Keep keep)
{
    const Vec3 a = h.bones[BONE_HEAD].position;
    const Vec3 b = VecSub(a, VecScale(Mat3Row(h.bones[BONE_HEAD].rotation, 2), VIEW_LENGTH));
    int best = -1;
    float bestDistance = VIEW_REACH;
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (!items[i].inUse || !keep(items[i]))
            continue;
        const float d = ZDPointSegmentDistance(&a, &b, &items[i].position);
        // Strictly less, so an item exactly 0.5 away does not count and the lowest index wins a
        // tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void RequestPickUp(int human)
{
    const Human& h = humans[human];
    const int found = NearestInView(h, [](const Item& it) {
        if (it.holderHuman != -1)
            return false;
        return it.parentItem == -1 ||
               ((unsigned)it.parentItem < (unsigned)MAX_ITEMS && items[it.parentItem].holderHuman == -1);
    });
    if (found == -1)
        return;
    // Only a computer gives up what is inside it. When the nearest item lies in another kind of
    // container, nothing is picked up, even if a free item is a little further away.
    const int parent = items[found].parentItem;
    if (parent != -1) {
        if (items[parent].type != TYPE_COMPUTER)
            return;
        // The request queued below names no item, so the item is taken out of the computer here,
        // where its index is still known.
        simCalls.putItem(found, -1, -1, 0);
    }
    PushHandAction(human, items[found].type == TYPE_COMPUTER ? HAND_ACTION_TAKE_COMPUTER : HAND_ACTION_PICK_UP, 0, 0);
}

// Opens or closes the garage door of the human's own base when he looks at
// it from inside the base during a running round. True when the door was
// worked (the test is then used up for this tick).
bool ToggleGarageDoor(int human)
{
    const Human& h = humans[human];
    const HumanBone& head = h.bones[BONE_HEAD];
    const Vec3 end = VecSub(head.position, VecScale(Mat3Row(head.rotation, 2), GARAGE_DOOR_REACH));
    if (!TraceRay(&head.position, &end, 0) || traceHit.blockMap == -1)
        return false;
    const bool fixtureDoor = traceHit.fixtureShape == GARAGE_DOOR_SHAPE;
    // Masking the turn bits lets a turned door block match its type: 0x82000007 is compared as
    // 0x80000007.
    const uint32_t w = GetPropCellOrigin(traceHit.blockMap, traceHit.cell[0], traceHit.cell[1], traceHit.cell[2]) &
                       ~CELL_TURN_BITS;
    const uint32_t first = (uint32_t)garageDoorTypes[0] | 0x80000000u;
    const uint32_t last = (uint32_t)garageDoorTypes[3] | 0x80000000u;
    const bool door = w >= first && w <= last;
    if (roundState != ROUND_RUNNING || gameMode == GAME_MODE_ELIMINATOR)
        return false;
    if ((unsigned)h.playerIndex >= (unsigned)MAX_PLAYERS)
        return false;
    const int k = players[h.playerIndex].corporation;
    if (k < 0 || k >= CORPORATION_COUNT || !simCalls.isInCorporationBase(&h.position, k, GARAGE_DOOR_BASE_MARGIN))
        return false;
    // A fixture hit can only open the door; closing it needs a hit on one of the door blocks.
    if ((fixtureDoor || door) && corporations[k].doorOpen == 0) {
        PostDoorEvent(k, 1);
        corporations[k].doorOpen = 1;
        return true;
    }
    if (door && corporations[k].doorOpen == 1) {
        PostDoorEvent(k, 0);
        corporations[k].doorOpen = 0;
        return true;
    }
    return false;
}

void UseHeldItem(int human, int item, bool inUse, int slotKey)
{
    Human* h = &humans[human];
    Item* it = &items[item];
    if (it->type == TYPE_ROPE && !(h->controlFlags & CONTROL_HOLD_ROPE))
        RemoveItemFromPlace(item);
    if (it->type == TYPE_COMPUTER) {
        // On top of the hand reach tested by the caller, a computer must stay within 1.0 of a line
        // running 2.0 forward from the pelvis.
        const Vec3 a = h->bones[BONE_PELVIS].position;
        const Vec3 b = VecSub(a, VecScale(Mat3Row(h->bones[BONE_PELVIS].rotation, 2), COMPUTER_CARRY_LENGTH));
        if (ZDPointSegmentDistance(&a, &b, &it->position) > COMPUTER_CARRY_REACH)
            RemoveItemFromPlace(item);
        else if (Released(*h, CONTROL_USE))
            RemoveItemFromPlace(item);
    }
    if (it->type >= TYPE_DISK_FIRST && it->type <= TYPE_DISK_LAST && Released(*h, CONTROL_USE)) {
        // Held computers are filtered out before distances are compared, so a nearer carried one
        // cannot hide one that stands free.
        const int computer = NearestInView(
            *h, [](const Item& c) { return c.type == TYPE_COMPUTER && c.holderHuman == -1; });
        if (computer != -1 && items[computer].childCount == 0) {
            RemoveItemFromPlace(item);
            simCalls.putItem(computer, item, -1, 0);
        }
    }
    if (h->controlFlags & CONTROL_SECOND_USE)
        it->useInput |= USE_SECONDARY;
    // Primary use needs the button held for the active hand. Second use, wind-up or a slot key
    // suppresses it, so those controls do not also trigger the item's primary use.
    if (!(h->controlFlags & (CONTROL_SECOND_USE | CONTROL_WIND_UP)) && slotKey == -1 && inUse)
        it->useInput |= USE_PRIMARY;
}

} // namespace

void UpdateHumanHands(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const int handBones[2] = {BONE_RIGHT_HAND, BONE_LEFT_HAND};
    const int slotKey = SlotKey(h->controlFlags);
    // Set once the door has been worked: with both hands empty, the second pass would otherwise
    // see the same release and close the door just opened.
    bool doorTested = false;
    for (int n = 0; n < 2; n++) {
        HumanSlot* slot = &h->slots[n];
        if (slot->count > 0) {
            const int item = slot->items[0];
            VL_ASSERT_INDEX(item, MAX_ITEMS);
            if (VecLength(VecSub(items[item].position, h->bones[handBones[n]].position)) > HAND_REACH)
                RemoveItemFromPlace(item);
        }
        const int active = (h->controlFlags & CONTROL_LEFT_HAND_ACTIVE) ? 1 : 0;
        const bool inUse = (h->controlFlags & CONTROL_USE) && n == active;
        if (h->blood <= HUMAN_UNCONSCIOUS_BLOOD && slot->count > 0)
            RemoveItemFromPlace(slot->items[0]);
        // The count is read again after the removals, so a hand that has just lost its item counts
        // as empty in this same tick.
        if (slot->count == 0) {
            // Only the right hand asks, so a release with both hands empty queues one request, not
            // two.
            if (n == 0 && Released(*h, CONTROL_USE))
                RequestPickUp(human);
            // The garage door of the own base is worked by the same release.
            if (!doorTested && slotKey == -1 && Released(*h, CONTROL_USE))
                doorTested = ToggleGarageDoor(human);
            continue;
        }
        UseHeldItem(human, slot->items[0], inUse, slotKey);
    }

    if (Pressed(*h, CONTROL_SWAP_HANDS)) {
        const int a = h->slots[0].count > 0 ? h->slots[0].items[0] : -1;
        const int b = h->slots[1].count > 0 ? h->slots[1].items[0] : -1;
        if (a == -1 && b != -1) {
            simCalls.putItem(b, -1, human, 0);
        } else if (a != -1 && b != -1) {
            // Putting a down first leaves the right hand empty for b, and moving b leaves the left
            // hand empty for a.
            simCalls.putItem(a, -1, -1, 0);
            simCalls.putItem(b, -1, human, 0);
            simCalls.putItem(a, -1, human, 1);
        } else if (a != -1) {
            simCalls.putItem(a, -1, human, 1);
        }
    }
    // These seven slots are the two hands and the five worn slots (2 + k). The count is capped so
    // the loop cannot read past a slot's array.
    for (int s = 0; s < AWAKE_SLOTS; s++) {
        const int count = h->slots[s].count < HUMAN_SLOT_ITEMS ? h->slots[s].count : HUMAN_SLOT_ITEMS;
        for (int k = 0; k < count; k++)
            items[h->slots[s].items[k]].asleep = 0;
    }
}
