// Gun firing.
#include "items/guns.h"

#include "foundation/invariant.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/bullets.h"
#include "items/item.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"

namespace {

constexpr float RECOIL_MASS_FACTOR = 2.0f;
constexpr float RECOIL_LEVER_UP = 0.03125f;
constexpr float RECOIL_LEVER_BACK = 0.625f;

bool FiresOncePerPress(int type) { return type == ITEM_9MM || type == ITEM_MAGNUM; }

// The first child is the magazine; 1 when a cartridge moved into the chamber.
int Chamber(Item* gun)
{
    // The gun's count is its chamber and the magazine's count its supply. Without a first child or
    // with an empty magazine nothing changes.
    if (gun->childCount < 1)
        return 0;
    const int magazine = gun->children[0];
    if (magazine < 0 || magazine >= MAX_ITEMS || items[magazine].count <= 0)
        return 0;
    gun->count = 1;
    items[magazine].count -= 1;
    return 1;
}

} // namespace

void FireGun(int item)
{
    VL_ASSERT_INDEX(item, MAX_ITEMS);
    Item* gun = &items[item];
    const int type = gun->type;
    VL_ASSERT_INDEX(type, MAX_ITEM_TYPES);
    const ItemType* t = &itemTypes[type];
    // Runs before the holder check, so a dropped gun goes on cooling down.
    if (gun->cooldown > 0)
        gun->cooldown -= 1;
    if (gun->holderHuman == -1 || roundState != ROUND_STATE_RUNNING)
        return;
    const int trigger = (int)(gun->useInput & 1u);
    const int threshold = type == ITEM_MAGNUM ? MAGNUM_TRIGGER_TICKS : GUN_TRIGGER_TICKS;
    if (!trigger)
        gun->triggerTicks = 0;
    // Shots need triggerTicks to equal the threshold. Automatic guns stop counting there and fire
    // whenever the cooldown allows. One-per-press guns count on: a 9mm held for three ticks
    // reaches 1, 2, 3 and can fire only at 2. Releasing the trigger also clears their cooldown.
    if (FiresOncePerPress(type) && !trigger)
        gun->cooldown = 0;
    else if (trigger && (gun->triggerTicks < threshold || FiresOncePerPress(type)))
        gun->triggerTicks += 1;
    // Done before the firing test, so a cartridge chambered now can leave in this same tick.
    if (gun->count == 0)
        Chamber(gun);
    if (gun->cooldown > 0 || gun->triggerTicks != threshold || gun->count <= 0)
        return;
    // A gun without a body has no muzzle frame to fire from.
    if (!IsRigidBodyInUse(gun->bodyIndex))
        return;
    RigidBody* body = &rigidBodies[gun->bodyIndex];
    const Vec3 p = body->position;
    const Vec3 v = body->velocity;
    const Vec3 z = Mat3Row(body->rotation, 2);
    Vec3 spread;
    ZDRandomVec3(&spread, t->spread, 0);
    // The bullet leaves along the body's negative third axis, with the spread and the gun's own
    // velocity added.
    const Vec3 w = VecAdd(VecSub(spread, VecScale(z, t->muzzleSpeed)), v);
    const int holder = gun->holderHuman;
    const int owner = holder >= 0 && holder < MAX_HUMANS ? humans[holder].playerIndex : -1;
    // An unknown kind becomes 0, because the value also indexes bulletBallistics below.
    const int kind = t->bulletKind >= 0 && t->bulletKind < BULLET_KIND_COUNT ? t->bulletKind : 0;
    CreateBullet(kind, &p, &w, owner);
    // Velocity is movement per tick, so this is where the gun was one tick earlier.
    const Vec3 back = VecSub(p, v);
    PostShotEvent(kind, &back, &w, item);
    gun->cooldown = t->fireInterval;
    const int chambered = gun->count;
    gun->count = chambered - 1;
    Vec3 kick;
    ZDRandomVec3(&kick, 2.0f * t->spread, 0);
    const Vec3 d = VecAdd(w, kick);
    // The kick scales with bullet mass over gun mass, so a gun without mass is left out to avoid
    // dividing by zero.
    if (gun->mass > 0) {
        const float f = RECOIL_MASS_FACTOR * bulletBallistics[kind].mass / gun->mass;
        VecSubFrom(&body->velocity, VecScale(d, f));
        const Vec3 lever = VecSub(VecScale(Mat3Row(body->rotation, 1), RECOIL_LEVER_UP), VecScale(z, RECOIL_LEVER_BACK));
        VecAddTo(&body->angularMomentum, VecScale(VecCross(lever, d), f));
    }
    // The last chambered round has just left, so the next one is loaded at once.
    if (chambered == 1)
        Chamber(gun);
}
