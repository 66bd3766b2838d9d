// [SECTION] Index
//   The ring
//   Helpers: hands, fits, the view search, removal
//   The five kinds
#include "humans/hand_actions.h"

#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "records/effect_sounds.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "sim/sim_calls.h"

namespace {

// A magazine taken out sounds a little lower than one put in.
constexpr float RELOAD_OUT_PITCH = 0.875f;

// The mask replaces a modulo and so needs a queue size that is a power of two. Equal read and
// write indices mean an empty ring, so one entry stays unused to tell a full ring apart.
constexpr int RING_MASK = HAND_ACTION_QUEUE_SIZE - 1;
constexpr int HAND_CHOOSE_RIGHT_FIRST = 2;   // release: try slot 0 first; worn slot: take out
constexpr int HAND_CHOOSE = 3;               // choose by the item / put into the worn slot
constexpr float VIEW_LENGTH = 1.5f;
constexpr float VIEW_REACH = 0.5f;
constexpr float SEAT_REACH = 1.375f;
constexpr double RELEASE_WINDOW_LOW = -0.196349540849375;
constexpr double RELEASE_WINDOW_HIGH = 0.0981747704246875;
constexpr double SWING_BACK_UP = 0.1595340019401172;
constexpr double SWING_BACK_DOWN = 0.1472621556370313;
constexpr double COMBINE_STEP = 0.033333335;
constexpr double WORN_SLOT_STEP = 0.06666667;
constexpr float OLD_MAGAZINE_OUT = 0.875f;

constexpr int TYPE_GRENADE = 13;
constexpr int TYPE_BANDAGE = 14;
constexpr int TYPE_BRIEFCASE = 15;
constexpr int TYPE_OPEN_BRIEFCASE = 16;
constexpr int TYPE_CELL_PHONE = 25;
constexpr int TYPE_ROPE = 36;
constexpr int TYPE_COMPUTER = 39;
constexpr int TYPE_TABLE = 41;
constexpr int TYPE_TABLETEST2 = 42;

int Advance(int index)
{
    return ((index & 0xFF) + 1) & RING_MASK;
}

// The item must be a valid index, so callers rule out -1 first. A type outside the table comes
// back as -1, which the helpers below test before indexing itemTypes.
int TypeOf(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    const int t = items[item].type;
    return (unsigned)t < (unsigned)MAX_ITEM_TYPES ? t : -1;
}

// The first item of a slot, -1 when empty.
int First(const Human& h, int slot)
{
    VL_ASSERT_INDEX(slot, HUMAN_SLOT_COUNT);
    return h.slots[slot].count > 0 ? h.slots[slot].items[0] : -1;
}

// The order of arguments matters: the table is read as item into container, and swapping them asks
// a different question.
bool Fits(int item, int container)
{
    const int a = TypeOf(item);
    const int b = TypeOf(container);
    return a >= 0 && b >= 0 && itemTypes[a].fitsInto[b] != 0;
}

bool IsGun(int item)
{
    const int t = TypeOf(item);
    return t >= 0 && itemTypes[t].isGun != 0;
}

// k counts worn slots from 0 and is not checked here; the matching human slot is 2 + k.
bool WornAllowed(int item, int k)
{
    const int t = TypeOf(item);
    return t >= 0 && itemTypes[t].slotAllowed[k] != 0;
}

bool HandAccepted(int kind, int hand)
{
    switch (kind) {
    case HAND_ACTION_RELEASE:
    case HAND_ACTION_WORN_SLOT:
    case HAND_ACTION_PICK_UP:
        return hand >= 0 && hand <= HAND_CHOOSE;
    case HAND_ACTION_COMBINE:
        // 2 pairs the worn slots 2 and 3; never through the ring's own
        // choice of other slots.
        return hand >= 0 && hand <= HAND_CHOOSE;
    case HAND_ACTION_TAKE_COMPUTER:
        return true;  // the hand is not read
    // Refusing unknown kinds here keeps them from ever being stored by PushHandAction.
    default:
        return false;
    }
}

Vec3 ViewStart(const Human& h)
{
    return h.bones[BONE_HEAD].position;
}

Vec3 ViewEnd(const Human& h)
{
    // Forward is minus the third row of the head's rotation, as with the body's heading.
    return VecSub(h.bones[BONE_HEAD].position, VecScale(Mat3Row(h.bones[BONE_HEAD].rotation, 2), VIEW_LENGTH));
}

} // namespace

// [SECTION] The ring

int PushHandAction(int human, int kind, int hand, int param)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    if (!HandAccepted(kind, hand))
        return 0;
    // param is checked for this kind alone, because WornSlot uses it as an index.
    if (kind == HAND_ACTION_WORN_SLOT && (param < 0 || param >= HAND_ACTION_WORN_SLOTS))
        return 0;
    const int write = h->handActionWrite & RING_MASK;
    const int read = h->handActionRead & RING_MASK;
    // The ring is full when the next write position would meet the read position; writing anyway
    // would make it look empty and lose the waiting entries.
    if (Advance(write) == read)
        return 0;
    HandAction* e = &h->handActions[write];
    e->kind = kind;
    e->hand = hand;
    e->param = param;
    // Entries are reused, and a finished one may have left its progress at 1, which would end the
    // new action at once.
    e->progress = 0.0f;
    h->handActionWrite = Advance(write);
    return 1;
}

// [SECTION] Helpers

void RemoveItemFromPlace(int item)
{
    // The unsigned comparison also turns away -1, so callers may pass an empty result.
    if ((unsigned)item >= (unsigned)MAX_ITEMS)
        return;
    const Item& it = items[item];
    // The container is asked first, so an item inside another leaves its container even if a
    // holder is set as well. An item in neither place returns before the counter, which therefore
    // counts real removals.
    if (it.parentItem != -1)
        simCalls.takeItemFromContainer(item, it.parentItem);
    else if (it.holderHuman != -1)
        simCalls.takeItemFromHuman(item, it.holderHuman, it.slot);
    else
        return;
    if (isHost)
        itemChangeCounter[item] += 1;
}

int CanDoHandAction(int human, int mode, int hand, int k)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human& h = humans[human];
    if (mode == 1) {
        if (hand < 0 || hand > 3)
            return 0;
        // hand ^ 1 pairs slot 0 with 1 and slot 2 with 3, so the same test serves the hands and
        // the first two worn slots.
        const int x = First(h, hand);
        const int y = First(h, hand ^ 1);
        if (x != -1 && y != -1)
            return Fits(x, y) ? 1 : 0;
        // An empty slot facing a container means taking something out, which needs a child that
        // fits its container's type.
        if (x == -1 && y != -1 && items[y].childCount > 0)
            return Fits(items[y].children[0], y) ? 1 : 0;
        return 0;
    }
    if (mode == 2) {
        if (hand < 0 || hand > 1 || k < 0 || k >= HAND_ACTION_WORN_SLOTS)
            return 0;
        const int held = First(h, hand);
        const int worn = h.slots[2 + k].count;
        // One item already in the worn slot still leaves room for another; two do not. An empty
        // hand asks the opposite, whether there is something to take.
        if (held != -1)
            return WornAllowed(held, k) && worn <= 1 ? 1 : 0;
        return worn > 0 ? 1 : 0;
    }
    return 0;
}

int NearestFreeItemInView(int human)
{
    const Human& h = humans[human];
    const Vec3 a = ViewStart(h);
    const Vec3 b = ViewEnd(h);
    int best = -1;
    // Starting from the reach makes it an exclusive limit: an item exactly 0.5 from the view line
    // is not found. Among equal distances the lowest index wins.
    float bestDistance = VIEW_REACH;
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item& it = items[i];
        if (!it.inUse || it.holderHuman != -1)
            continue;
        // Items held by a human or lying inside another item are not free, even when their
        // position is within reach.
        if (it.parentItem != -1)
            continue;
        const float d = ZDPointSegmentDistance(&a, &b, &it.position);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// [SECTION] The five kinds

namespace {

void PickUp(int human, HandAction* e)
{
    Human* h = &humans[human];
    if (h->vehicleIndex != -1)
        return;
    const int item = NearestFreeItemInView(human);
    if (item != -1) {
        const int type = TypeOf(item);
        // These types end the action here, without trying a hand and without falling through to
        // the seat search.
        if (type == TYPE_COMPUTER || type == TYPE_TABLE || type == TYPE_TABLETEST2)
            return;
        if (e->hand == HAND_CHOOSE) {
            int preferred = 0;
            const bool right = type == TYPE_GRENADE || type == TYPE_BANDAGE || type == TYPE_BRIEFCASE ||
                               type == TYPE_CELL_PHONE || type == TYPE_ROPE || type == TYPE_OPEN_BRIEFCASE ||
                               IsGun(item);
            // Other types with a capacity prefer slot 1; guns, the listed types and the rest
            // prefer slot 0. A gun in view with slot 0 full therefore goes to slot 1.
            if (!right && type >= 0 && itemTypes[type].capacity > 0)
                preferred = 1;
            e->hand = h->slots[preferred].count == 0 ? preferred : preferred ^ 1;
        }
        // When both hands are full the choice lands on an occupied slot, and this test drops the
        // request.
        if ((unsigned)e->hand < (unsigned)HUMAN_SLOT_COUNT && h->slots[e->hand].count == 0)
            simCalls.putItem(item, -1, human, e->hand);
        // An item in view rules out the seat search even when it could not be picked up.
        return;
    }
    // No item: the nearest free seat around the middle of the view.
    const Vec3 middle =
        VecSub(h->bones[BONE_HEAD].position, VecScale(Mat3Row(h->bones[BONE_HEAD].rotation, 2), 0.5f * VIEW_LENGTH));
    // best shrinks with every seat accepted, so a later seat must be closer to replace the current
    // choice.
    float best = SEAT_REACH;
    for (int v = 0; v < MAX_VEHICLES; v++) {
        const Vehicle& vehicle = vehicles[v];
        if (!vehicle.inUse)
            continue;
        // The count is cut to the size of the seats array before it is used as a loop bound.
        const int seats = vehicle.seatCount < VEHICLE_MAX_SEATS ? vehicle.seatCount : VEHICLE_MAX_SEATS;
        for (int s = 0; s < seats; s++) {
            const Vec3 seat = VecAdd(vehicle.position, VecFromFrame(vehicle.rotation, vehicle.seats[s]));
            const float d = VecLength(VecSub(seat, middle));
            // The distance test comes before the scan over all humans, so that scan runs just for
            // seats that would improve the choice.
            if (!(d < best))
                continue;
            bool taken = false;
            for (int o = 0; o < MAX_HUMANS && !taken; o++)
                taken = humans[o].inUse && humans[o].vehicleIndex == v && humans[o].seat == s;
            if (taken)
                continue;
            // The seat is taken as soon as it is accepted and overwritten by a closer one; when
            // the loops end, the human sits in the nearest free seat.
            h->vehicleIndex = v;
            h->seat = s;
            best = d;
        }
    }
}

void TakeComputer(int human)
{
    Human* h = &humans[human];
    if (h->vehicleIndex != -1)
        return;
    // The computer has to be the nearest free item: a closer item of another type makes the
    // request do nothing.
    const int item = NearestFreeItemInView(human);
    if (item != -1 && TypeOf(item) == TYPE_COMPUTER && h->slots[0].count == 0)
        simCalls.putItem(item, -1, human, 0);
}

// 1 when the release finished (the entry goes).
int Release(int human, HandAction* e)
{
    Human* h = &humans[human];
    if (e->hand == HAND_CHOOSE_RIGHT_FIRST || e->hand == HAND_CHOOSE) {
        // The choice falls on a hand that holds something, 2 starting with slot 0 and 3 with slot
        // 1. It is written back to the entry, so later calls keep the same hand; -1 ends the
        // action.
        const int first = e->hand == HAND_CHOOSE_RIGHT_FIRST ? 0 : 1;
        e->hand = h->slots[first].count > 0 ? first : (h->slots[first ^ 1].count > 0 ? (first ^ 1) : -1);
    }
    if (e->hand < 0 || e->hand >= HUMAN_SLOT_COUNT)
        return 1;
    const double s = (double)h->armSwing;
    int done = 0;
    // The item leaves the hand while the arm passes near the middle of its swing. Until then the
    // entry stays in the ring and the call just moves the arm.
    if (RELEASE_WINDOW_LOW < s && s < RELEASE_WINDOW_HIGH) {
        if (h->slots[e->hand].count > 0)
            RemoveItemFromPlace(h->slots[e->hand].items[0]);
        done = 1;
    }
    // Brings the swing toward 0 without overshooting. If nothing else moves the arm, 0.5 goes to
    // 0.353, 0.205 and 0.058 in three calls, and the fourth finds it inside the window and
    // releases.
    if (s < -SWING_BACK_UP)
        h->armSwing = (float)(s + SWING_BACK_UP);
    else if (s <= SWING_BACK_DOWN)
        h->armSwing = 0.0f;
    else
        h->armSwing = (float)(s - SWING_BACK_DOWN);
    return done;
}

int Combine(int human, HandAction* e)
{
    Human* h = &humans[human];
    if (e->hand == HAND_CHOOSE) {
        const int r = First(*h, 0);
        const int l = First(*h, 1);
        // With both hands full the hand whose item fits into the other's is chosen, slot 1 being
        // tried first. With one hand full the empty hand is chosen, provided the held item has
        // children to give.
        if (r != -1 && l != -1)
            e->hand = Fits(l, r) ? 1 : (Fits(r, l) ? 0 : -1);
        else if (r == -1 && l == -1)
            e->hand = -1;
        else if (r == -1)
            e->hand = items[l].childCount > 0 ? 0 : -1;
        else
            e->hand = items[r].childCount > 0 ? 1 : -1;
    }
    const int hand = e->hand;
    if (hand < 0 || hand > 3) {
        h->actionHand = -1;
        return 1;
    }
    // A step of a thirtieth makes the action last about 30 calls.
    float progress = (float)((double)e->progress + COMBINE_STEP);
    e->progress = progress;
    const int a = First(*h, hand);
    const int b = First(*h, hand ^ 1);
    // The threshold of 0.875 is first passed on the 27th call, at about 0.9. The restart below
    // then gives the new magazine its own full run.
    if (progress >= OLD_MAGAZINE_OUT && a != -1 && b != -1 && Fits(a, b) && IsGun(b) && items[b].childCount > 0) {
        // A gun that still holds a magazine lets it drop first; the new one
        // then goes in from the start.
        RemoveItemFromPlace(items[b].children[items[b].childCount - 1]);
        e->progress = 0.0f;
        progress = 0.0f;
    }
    // Asked again on each call, since the items may change while the action runs. When it is no
    // longer possible, the action stops waiting and ends in this call.
    if (CanDoHandAction(human, 1, hand, 0)) {
        if (progress < 1.0f) {
            h->actionHand = hand;
            return 0;
        }
    } else {
        e->progress = 1.0f;
    }
    const int A = First(*h, hand);
    const int B = First(*h, hand ^ 1);
    if (A != -1 && B != -1) {
        if (Fits(A, B)) {
            if (IsGun(B) && items[B].childCount > 0)
                RemoveItemFromPlace(items[B].children[items[B].childCount - 1]);
            if (simCalls.putItem(B, A, -1, 0) && IsGun(B))
                PostSoundEvent(effectSounds.reload, &items[B].position, 1.0f, 1.0f);
        }
    } else if (A == -1 && B != -1 && items[B].childCount > 0 && Fits(items[B].children[0], B)) {
        // The last child comes out first, into the empty hand. The sound needs both a successful
        // move and a gun.
        if (simCalls.putItem(items[B].children[items[B].childCount - 1], -1, human, hand) && IsGun(B))
            PostSoundEvent(effectSounds.reload, &items[B].position, 1.0f, RELOAD_OUT_PITCH);
    }
    h->actionHand = hand;
    return 1;
}

int WornSlot(int human, HandAction* e)
{
    Human* h = &humans[human];
    const int k = e->param;
    VL_ASSERT(k >= 0 && k < HAND_ACTION_WORN_SLOTS);
    const int wornSlot = 2 + k;
    if (e->hand == HAND_CHOOSE_RIGHT_FIRST || e->hand == HAND_CHOOSE) {
        int preferred = 1;
        const int worn = First(*h, wornSlot);
        if (worn != -1) {
            const int t = TypeOf(worn);
            if (t >= 0 && itemTypes[t].capacity > 0)
                preferred = (t == TYPE_GRENADE || t == TYPE_BANDAGE) ? 1 : 0;
        }
        int choice;
        // Taking out looks for an empty hand, putting in for a full one, each starting with the
        // preferred hand.
        if (e->hand == HAND_CHOOSE_RIGHT_FIRST)
            choice = h->slots[preferred].count == 0 ? preferred : preferred ^ 1;
        else
            choice = h->slots[preferred].count > 0 ? preferred : preferred ^ 1;
        // The other hand gets its turn when the first cannot do it. The result is stored in the
        // entry, so the choice is made once and not again halfway through.
        if (!CanDoHandAction(human, 2, choice, k))
            choice = CanDoHandAction(human, 2, choice ^ 1, k) ? choice ^ 1 : -1;
        e->hand = choice;
    }
    const int hand = e->hand;
    if (hand < 0 || hand > 1) {
        h->actionHand = -1;
        h->actionParam = k;
        return 1;
    }
    // A step of a fifteenth makes this last about 15 calls, half as long as combining.
    const float progress = (float)((double)e->progress + WORN_SLOT_STEP);
    e->progress = progress;
    const int held = First(*h, hand);
    // The same conditions as mode 2 of CanDoHandAction, checked anew on each call because the
    // slots may change in the meantime.
    const bool possible = held != -1 ? (WornAllowed(held, k) && h->slots[wornSlot].count <= 1)
                                     : h->slots[wornSlot].count > 0;
    if (possible && progress < 1.0f) {
        h->actionHand = hand;
        h->actionParam = k;
        return 0;
    }
    if (!possible)
        e->progress = 1.0f;
    // What the hand holds now decides the direction: a full hand puts in, an empty one takes out
    // the slot's first item.
    if (held != -1 && WornAllowed(held, k))
        simCalls.putItem(held, -1, human, wornSlot);
    else if (held == -1 && h->slots[wornSlot].count > 0)
        simCalls.putItem(h->slots[wornSlot].items[0], -1, human, hand);
    h->actionHand = hand;
    h->actionParam = k;
    return 1;
}

} // namespace

// Works on the oldest entry of the ring, one entry per call, and hands it to the function for its
// kind. An entry that reports itself unfinished stays at the front and holds back those behind it
// until a later call completes it.
void ProcessHandActions(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    // Cleared first, so an empty ring reads as no action; the progress fields keep their last
    // values then.
    h->actionKind = -1;
    const int read = h->handActionRead & RING_MASK;
    if (read == (h->handActionWrite & RING_MASK))
        return;
    HandAction* e = &h->handActions[read];
    h->actionKind = e->kind;
    // Copied before the step below, so the published progress is that of the previous call. The
    // percentage is cut, not rounded: 0.0333 gives 3.
    h->actionProgress = e->progress;
    h->actionPercent = (int32_t)(e->progress * 100.0f);
    // Picking up and taking the computer leave this at 1, so they use up their entry in one call
    // whether or not anything was taken.
    int done = 1;
    switch (e->kind) {
    case HAND_ACTION_PICK_UP:
        PickUp(human, e);
        break;
    case HAND_ACTION_TAKE_COMPUTER:
        TakeComputer(human);
        break;
    case HAND_ACTION_RELEASE:
        done = Release(human, e);
        break;
    case HAND_ACTION_COMBINE:
        done = Combine(human, e);
        break;
    case HAND_ACTION_WORN_SLOT:
        // A worn slot outside the five never reaches the ring; should one
        // be there, it is dropped.
        done = (e->param >= 0 && e->param < HAND_ACTION_WORN_SLOTS) ? WornSlot(human, e) : 1;
        break;
    default:
        break;
    }
    // Advancing the read index is what frees the entry for PushHandAction, so it has to come after
    // the last use of e.
    if (done)
        h->handActionRead = Advance(read);
}
