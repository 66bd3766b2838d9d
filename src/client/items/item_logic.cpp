// Per-type item logic: walkie-talkie lists and worn items, items inside
// containers, then per item its lifetime, guns, keys, walkie-talkies,
// phones, the arcade, grenades, briefcases, burgers and bandages.
#include "items/item_logic.h"

#include <cstring>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/computer_calls.h"
#include "items/explosions.h"
#include "items/guns.h"
#include "items/item.h"
#include "items/telephones.h"
#include "records/vehicle.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"

// Runs the per-tick behaviour of items in three passes over the item table. Worn items go to their
// wearer's chest while the walkie-talkie lists are rebuilt, contained items then take their
// container's pose, and last each item gets its lifetime rule, gun fire and type step. The steps
// tell a press from a hold by comparing the use input with that of the tick before, which the last
// pass saves once an item's step is done. A used-up item is not deleted on the spot: its lifetime
// goes to 0 and the countdown removes it.
WalkieChannel walkieChannels[WALKIE_CHANNEL_COUNT];

namespace {

constexpr int CHEST_BONE = 2;
constexpr int PELVIS_BONE = 0;
constexpr int WALKIE_CHANNEL_MASK = 0x7F;
constexpr float CASH_SPACING = 0.10546875f;
constexpr float CASH_FIRST_OFFSET = 0.2109375f;
constexpr float INSERT_DROP = 0.0625f;
constexpr int32_t ENERGY_MAX = 255;
constexpr int32_t BURGER_ENERGY = 16;
constexpr int32_t BURGER_FOOD = 8;
constexpr float BANDAGE_REACH = 2.0f;
constexpr int32_t BANDAGE_MIN_HEALTH = 10;
constexpr int ARCADE_TRANSMIT = 64;
constexpr uint32_t PRIMARY = 1u;
constexpr uint32_t SECONDARY = 2u;

// True only on the first tick of a hold: the bit is set now and was clear on the tick before.
bool Pressed(const Item* it, uint32_t bit) { return (it->useInput & bit) && !(it->previousUseInput & bit); }
bool Released(const Item* it, uint32_t bit) { return !(it->useInput & bit) && (it->previousUseInput & bit); }
bool IsHuman(int h) { return h >= 0 && h < MAX_HUMANS && humans[h].inUse; }

void SetRows(Mat3* m, const Vec3& a, const Vec3& b, const Vec3& c)
{
    *m = Mat3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}

// The parent's pose is read as it stands, so worn containers must have been placed earlier in the
// tick. A parent index outside the table leaves the item where it is.
void PlaceInContainer(int i)
{
    Item* it = &items[i];
    const int parent = it->parentItem;
    if (parent < 0 || parent >= MAX_ITEMS)
        return;
    const Item* p = &items[parent];
    it->position = p->position;
    it->rotation = p->rotation;
    const bool cash = it->type == ITEM_CASH || it->type == ITEM_CASH_STACK;
    if (p->type == ITEM_BRIEFCASE || p->type == ITEM_OPEN_BRIEFCASE) {
        // Slots spread along the case's first row around its centre: slot 0 lies at -0.2109375,
        // slot 2 at 0 and slot 4 at +0.2109375.
        if (cash)
            VecAddTo(&it->position, VecScale(Mat3Row(p->rotation, 0), (float)it->slot * CASH_SPACING - CASH_FIRST_OFFSET));
    } else if (p->type == ITEM_COMPUTER) {
        const float* offset = itemTypes[ITEM_COMPUTER].insertOffset;
        VecAddTo(&it->position, VecScale(Mat3Row(p->rotation, 1), offset[0]));
        VecAddTo(&it->position, VecScale(Mat3Row(p->rotation, 2), offset[1]));
    } else {
        VecSubFrom(&it->position, VecScale(Mat3Row(p->rotation, 1), INSERT_DROP));
    }
    it->previousPosition = it->position;
}

// A count of 1 or more means not armed. Arming sets the count to 0 and the cooldown to
// GRENADE_FUSE, which stays there until the grenade is let go; any value below it is a running
// fuse.
void StepGrenade(int i)
{
    Item* g = &items[i];
    if (g->count >= 1) {
        if (Pressed(g, SECONDARY)) {
            g->cooldown = GRENADE_FUSE;
            g->count = 0;
            if (IsHuman(g->holderHuman))
                g->ownerPlayer = humans[g->holderHuman].playerIndex;
        }
        return;
    }
    if (g->cooldown == GRENADE_FUSE) {
        // While still held and armed, a second press disarms the grenade and takes the owner off
        // again.
        if (Pressed(g, SECONDARY)) {
            g->count = 1;
            g->ownerPlayer = -1;
        } else if (g->holderHuman == -1) {
            // Letting go moves the cooldown from 240 to 239, and from then on neither the holder
            // nor the button is looked at, so picking the grenade up again does not stop it.
            g->cooldown = GRENADE_FUSE - 1;
        }
        return;
    }
    if (g->cooldown > 0 && g->cooldown < GRENADE_FUSE) {
        g->cooldown -= 1;
        // The blast comes at 1, 238 ticks after the tick that started the fuse. The next decrement
        // gives 0, which fails the range test above, so it cannot go off twice.
        if (g->cooldown == 1) {
            g->lifetime = 0;
            PostExplosionEvent(&g->position);
            ExplodeItem(i);
        }
    }
}

// Eating happens when the button is let go, and only if the eater's lock has run out; during the
// lock the burger loses nothing.
void StepBurger(Item* b)
{
    if (!Released(b, PRIMARY) || !IsHuman(b->holderHuman))
        return;
    Human* h = &humans[b->holderHuman];
    if (h->eatTicks != 0)
        return;
    // Both gains are capped, not refused: energy 245 plus 16 would be 261 and becomes 255.
    h->energy = h->energy + BURGER_ENERGY > ENERGY_MAX ? ENERGY_MAX : h->energy + BURGER_ENERGY;
    h->eatTicks = BURGER_EAT_LOCK;
    h->foodReserve = h->foodReserve + BURGER_FOOD > HUMAN_START_FOOD_RESERVE ? HUMAN_START_FOOD_RESERVE
                                                                             : h->foodReserve + BURGER_FOOD;
    b->count -= 1;
    if (b->count < 1)
        b->lifetime = 0;
}

// The cooldown counts the ticks of treatment. Only letting go of the button resets it; with no
// patient in reach it merely pauses.
void StepBandage(Item* b)
{
    if (!(b->useInput & PRIMARY)) {
        b->cooldown = 0;
        return;
    }
    // The patient is chosen afresh each tick, so the progress belongs to the bandage and not to
    // one person. The holder is a candidate too, and the dead are left out.
    int patient = -1;
    float best = 0;
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human* human = &humans[h];
        if (!human->inUse || human->health <= 0 || !(human->bleeding || human->health < BANDAGE_MIN_HEALTH))
            continue;
        const Vec3 d = VecSub(human->position, b->position);
        const float distance = VecLength(d);
        // The strict comparison keeps the lower human index when two are equally near.
        if (distance > BANDAGE_REACH || (patient != -1 && !(distance < best)))
            continue;
        patient = h;
        best = distance;
    }
    if (patient == -1)
        return;
    b->cooldown += 1;
    if (IsHuman(b->holderHuman))
        humans[b->holderHuman].bandageProgress = b->cooldown;
    if (b->cooldown < BANDAGE_TICKS)
        return;
    b->cooldown = 0;
    Human* h = &humans[patient];
    h->bleeding = 0;
    // Health is only raised to the minimum: 4 becomes 10, while a bleeding human with 60 keeps 60.
    if (h->health < BANDAGE_MIN_HEALTH)
        h->health = BANDAGE_MIN_HEALTH;
    b->count -= 1;
    if (b->count < 1)
        b->lifetime = 0;
}

// Runs after KeepItemLifetime, so the permanent lifetime set here overrides the loose-item
// countdown for as long as the vehicle exists.
void StepKey(Item* key)
{
    const int v = key->keyVehicle;
    if (v < 0 || v >= MAX_VEHICLES)
        return;
    if (vehicles[v].inUse)
        key->lifetime = ITEM_LIFETIME_PERMANENT;
    // Locked anew each tick, so the car locks itself again as soon as the key holder leaves it.
    vehicles[v].keyLocked = 1;
    // The holder seated in the car unlocks it and becomes its owner, whom
    // the crime rules charge.
    if (IsHuman(key->holderHuman) && humans[key->holderHuman].vehicleIndex == v) {
        vehicles[v].ownerPlayer = humans[key->holderHuman].playerIndex;
        vehicles[v].keyLocked = 0;
    }
}

} // namespace

void ExpireItems()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse)
            continue;
        // The permanent value itself and anything above it do not count down.
        if (it->lifetime < ITEM_LIFETIME_PERMANENT)
            it->lifetime -= 1;
        if (it->lifetime < 1)
            DeleteItem(i);
    }
}

// Does nothing for an item in a slot that is not worn. Both indices must be in range, and
// UpdateItemLogic checks the holder before calling.
void PlaceWornItem(int item, int human)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Item* it = &items[item];
    if (!IsWornSlot(it->slot))
        return;
    const Human* h = &humans[human];
    const HumanBone* chest = &h->bones[CHEST_BONE];
    const Vec3 r0 = Mat3Row(chest->rotation, 0);
    // The item's rows are the chest's row 0, minus its row 2 and its row 1: a quarter turn about
    // row 0, which keeps the matrix a proper rotation.
    const Vec3 r1 = VecScale(Mat3Row(chest->rotation, 2), -1.0f);
    const Vec3 r2 = Mat3Row(chest->rotation, 1);
    SetRows(&it->rotation, r0, r1, r2);
    it->position = VecAdd(VecSub(chest->position, VecScale(r1, 0.25f)), VecScale(r0, 0.125f));
    if (h->vehicleIndex >= 0 && h->vehicleIndex < MAX_VEHICLES)
        it->previousPosition = vehicles[h->vehicleIndex].position;
    else
        it->previousPosition = h->bones[PELVIS_BONE].position;
    it->velocity = h->bones[PELVIS_BONE].velocity;
    if (IsRigidBodyInUse(it->bodyIndex)) {
        RigidBody* body = &rigidBodies[it->bodyIndex];
        body->velocity = it->velocity;
        body->angularMomentum = VecMake(0, 0, 0);
        body->angularVelocity = VecMake(0, 0, 0);
    }
}

void KeepItemLifetime(int i)
{
    Item* it = &items[i];
    const int t = it->type;
    const bool neverLoose = t == ITEM_CASH || t == ITEM_CASH_STACK || t == ITEM_CELL_PHONE || t == ITEM_ROPE ||
                            (t >= ITEM_BLACK_DISK && t <= ITEM_RED_DISK);
    bool loose = it->holderHuman == -1 && it->parentItem == -1;
    // An item inside a gun that nobody holds is as good as lying around.
    const int parent = it->parentItem;
    // The mask keeps the table index in bounds even for a bad type; it leaves valid types
    // unchanged as long as MAX_ITEM_TYPES is a power of two.
    if (parent >= 0 && parent < MAX_ITEMS && itemTypes[items[parent].type & (MAX_ITEM_TYPES - 1)].isGun &&
        items[parent].holderHuman == -1)
        loose = true;
    loose = loose && !neverLoose;
    int32_t life = it->lifetime;
    if (life <= ITEM_LIFETIME_PERMANENT) {
        if (loose) {
            if (life > LOOSE_ITEM_LIFETIME)
                life = LOOSE_ITEM_LIFETIME;
            // A container with something in it restarts at the full loose lifetime each tick, so
            // it ages only once it is empty.
            life = it->childCount > 0 ? LOOSE_ITEM_LIFETIME : life - 1;
            // In these two modes a loose item with life left does not age at all.
            if ((gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR) && life > 0)
                life = ITEM_LIFETIME_PERMANENT;
        } else if (life >= 1) {
            // A lifetime that has already reached 0 is not revived, so an item used up in the hand
            // still goes.
            life = ITEM_LIFETIME_PERMANENT;
        }
    } else if (it->holderHuman != -1) {
        // A lifetime above the permanent value stays untouched until somebody holds the item.
        life = ITEM_LIFETIME_PERMANENT;
    }
    it->lifetime = life;
}

void UpdateItemLogic()
{
    for (int c = 0; c < WALKIE_CHANNEL_COUNT; c++)
        walkieChannels[c].count = 0;
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse)
            continue;
        if (it->type == ITEM_WALKIE_TALKIE) {
            // The mask maps each channel number into the 128 lists, so 130 lands in list 2.
            // Talkies beyond a list's capacity are left out.
            WalkieChannel* list = &walkieChannels[it->channel & WALKIE_CHANNEL_MASK];
            if (list->count < WALKIE_CHANNEL_CAPACITY)
                list->items[list->count++] = i;
        }
        if (IsHuman(it->holderHuman))
            PlaceWornItem(i, it->holderHuman);
    }
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (items[i].inUse && items[i].parentItem != -1)
            PlaceInContainer(i);
    }
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse || it->type < 0 || it->type >= MAX_ITEM_TYPES)
            continue;
        const int t = it->type;
        KeepItemLifetime(i);
        if (itemTypes[t].isGun)
            FireGun(i);
        switch (t) {
        case ITEM_KEY:
            StepKey(it);
            break;
        case ITEM_WALKIE_TALKIE:
            it->transmitting = (it->useInput & PRIMARY) ? 1 : 0;
            break;
        case ITEM_CELL_PHONE:
        case ITEM_PAY_PHONE:
            StepTelephone(i);
            break;
        case ITEM_COMPUTER:
            itemsComputerCalls.step(i);
            break;
        case ITEM_ARCADE:
            // Only the low byte counts, wrapping from 255 to 0, and the higher bits are kept:
            // 0x1FF becomes 0x100.
            it->channel = (it->channel & ~0xFF) | ((it->channel + 1) & 0xFF);
            it->transmitting = ARCADE_TRANSMIT;
            break;
        case ITEM_GRENADE:
            // Outside a running round a burning fuse stands still, and presses made then are lost
            // because the input is still saved below.
            if (roundState == ROUND_STATE_RUNNING)
                StepGrenade(i);
            break;
        case ITEM_BRIEFCASE:
        case ITEM_OPEN_BRIEFCASE:
            if (Pressed(it, PRIMARY)) {
                it->type = t == ITEM_BRIEFCASE ? ITEM_OPEN_BRIEFCASE : ITEM_BRIEFCASE;
                if (isHost)
                    itemChangeCounter[i] += 1;
            }
            break;
        case ITEM_BURGER:
            StepBurger(it);
            break;
        case ITEM_BANDAGE:
            StepBandage(it);
            break;
        default:
            break;
        }
        // Must come after the steps above, which compare the two values. As the input is cleared,
        // a button has to be set again before each tick or it reads as released.
        it->previousUseInput = it->useInput;
        it->useInput = 0;
    }
}

void ResetItemLogic()
{
    std::memset(walkieChannels, 0, sizeof walkieChannels);
}
