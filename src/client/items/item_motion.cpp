// Item motion and contacts: poses from the bodies, world, item and ball
// contacts, sleep and concealment. Host only, inside the physics step.

#include <cmath>

#include "collision/item_shape_contacts.h"
#include "collision/sphere_contacts.h"
#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "models/item_sets.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/item_grid.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"

namespace {

// Moves items through the rigid-body simulation and gathers their contacts. StepItemPhysics sorts
// each item into frozen, carried along or simulated, and for the simulated ones adds contacts with
// items, bones and the block world. It marks them as stepped, and SyncItemBodies reads that mark
// to copy the body's pose back into the item and rebuild its box and grid cells, which the next
// search for touching items uses. Items that stay slow long enough fall asleep and are skipped
// until a moving item touches them or they are picked up.
constexpr float FALL_LIMIT = -32.0f;
constexpr float REST_SPEED = 1.0f / 240.0f;
constexpr int32_t SLEEP_TICKS = 60;
constexpr float PULL_BACK = 0.975f;
constexpr float GRID_CELLS_PER_UNIT = 0.25f;
constexpr float EMPTY_BOX = 65536.0f;
constexpr float WORLD_FRICTION = 0.6f;
constexpr float WORLD_DEPTH_FACTOR = 1.0f / 64.0f;
constexpr float WORLD_GAIN = 1.0f / 32.0f;
constexpr float BALL_RADIUS = 0.11f;
constexpr float BALL_BONE_REACH = 0.36f;
constexpr float BALL_BONE_FRICTION = 0.4f;
constexpr float BALL_BONE_DEPTH_FACTOR = 1.0f / 32.0f;
constexpr float BALL_BONE_GAIN = 1.0f / 16.0f;
constexpr float BALL_SPIN_DAMPING = 0.9375f;
constexpr int WORN_CONCEALED_ABOVE = 2;

Vec3 Sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(Vec3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// p + x row0 + y row1 + z row2.
Vec3 Place(Vec3 p, const Mat3& r, float x, float y, float z)
{
    return {p.x + x * r.m[0] + y * r.m[3] + z * r.m[6], p.y + x * r.m[1] + y * r.m[4] + z * r.m[7],
            p.z + x * r.m[2] + y * r.m[5] + z * r.m[8]};
}

bool IsHeld(const Item* it)
{
    return (unsigned)it->holderHuman < (unsigned)MAX_HUMANS;
}

// Clears the angular momentum along with both velocities, so no stored spin is left when the body
// is simulated again.
void Freeze(RigidBody* b)
{
    b->velocity = {0, 0, 0};
    b->angularVelocity = {0, 0, 0};
    b->angularMomentum = {0, 0, 0};
    b->resting = 1;
}

// A world ray from the body to a point of the item; a hit pushes back and
// makes the item-set items of the cell hit appear.
void WorldRay(const RigidBody* b, int body, Vec3 w)
{
    if (!TraceRay(&b->position, &w, 1))
        return;
    // Copied because traceHit is shared by all traces and the calls below may run others.
    const TraceHit hit = traceHit;
    const Vec3 arm = Sub(hit.point, b->position);
    const Vec3 d = Sub(hit.point, w);
    // The depth is how far the point lies behind the surface, measured along the normal. With a
    // floor at y 0, normal (0, 1, 0) and the point at y -0.1, it is 0.1.
    const float depth = d.x * hit.normal.x + d.y * hit.normal.y + d.z * hit.normal.z;
    AddWorldContact(body, &arm, &hit.normal, depth, WORLD_FRICTION, WORLD_DEPTH_FACTOR, WORLD_GAIN);
    if (hit.itemSetEntry == -1 || hit.itemSet < 0 || hit.itemSet >= itemSetCount)
        return;
    // Packs the set number and the quarter turns into one value, the form that SpawnItemSetItem
    // unpacks.
    const int value = hit.itemSet + ((hit.itemSetRotation & 3) << ITEM_SET_VALUE_TURN_SHIFT);
    // Several rays may hit the same cell on every tick. That makes no duplicates, since
    // SpawnItemSetItem refuses entries whose bit is already set.
    for (int e = 0; e < itemSets[hit.itemSet].entryCount && e < ITEM_SET_MAX_ENTRIES; e++)
        SpawnItemSetItem(value, e, hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2]);
}

// Worked out from nothing each tick, looking at the direct parent only. A closed briefcase hides
// its contents wherever it is, and a container held in a slot above 2 hides them whatever its
// type.
void UpdateConcealment(Item* it)
{
    it->concealed = 0;
    const int p = it->parentItem;
    if ((unsigned)p < (unsigned)MAX_ITEMS) {
        if (items[p].type == ITEM_BRIEFCASE)
            it->concealed = 1;
        if (IsHeld(&items[p]))
            it->concealed = items[p].slot > WORN_CONCEALED_ABOVE ? 1 : it->concealed;
    }
    // Phones and walkie-talkies stay visible when worn themselves, but the parent rules above
    // still hide them inside a container.
    if (IsHeld(it) && it->type != ITEM_CELL_PHONE && it->type != ITEM_WALKIE_TALKIE)
        it->concealed = it->slot > WORN_CONCEALED_ABOVE ? 1 : it->concealed;
}

} // namespace

// Searches with the cells and box that SyncItemBodies last stored, and expects the caller to have
// checked this item's body.
void CollideItemWithItems(int a)
{
    Item* ia = &items[a];
    if ((unsigned)ia->type >= (unsigned)MAX_ITEM_TYPES || !itemTypes[ia->type].collides)
        return;
    // Static, so there is one shared result: the function must not be entered again while the loop
    // below is reading it.
    static ItemGridResult found;
    FindItemsInBox(&found, ia->cellMin, ia->cellMax);
    for (int k = 0; k < found.count && k < ITEM_GRID_RESULT_MAX; k++) {
        const int b = found.entries[k].item;
        if (b == a || (unsigned)b >= (unsigned)MAX_ITEMS || !items[b].inUse)
            continue;
        Item* ib = &items[b];
        // Two awake items would find each other twice, so the one with the lower index takes the
        // pair. A sleeper does not search, so it is taken here whatever its index.
        if ((unsigned)b < (unsigned)a && !ib->asleep)
            continue;
        if (ib->boxMin.x > ia->boxMax.x || ia->boxMin.x > ib->boxMax.x || ib->boxMin.y > ia->boxMax.y ||
            ia->boxMin.y > ib->boxMax.y || ib->boxMin.z > ia->boxMax.z || ia->boxMin.z > ib->boxMax.z)
            continue;
        if (!IsRigidBodyInUse(ib->bodyIndex) || (unsigned)ib->type >= (unsigned)MAX_ITEM_TYPES)
            continue;
        const int touched = CollideMeshes(ia->bodyIndex, ib->bodyIndex, &itemTypes[ia->type].collisionMesh,
                                          &itemTypes[ib->type].collisionMesh, &ia->position, &ia->rotation,
                                          &ib->position, &ib->rotation);
        // Two items that have both been still for 60 ticks do not wake each other, otherwise a
        // settled pile would never sleep. The still counts are kept, so a woken item that does not
        // start moving goes back to sleep on its next step.
        if (touched && (ib->stillTicks < SLEEP_TICKS || ia->stillTicks < SLEEP_TICKS)) {
            ia->asleep = 0;
            ib->asleep = 0;
        }
    }
}

// Treats each listed bone as a sphere around its position and adds a contact when the ball's
// centre comes within 0.36. The ball's own body must be in use, which StepItemPhysics checks
// first.
void CollideBallWithBones(int ball)
{
    static const int BONES[] = {0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15};
    const Item* it = &items[ball];
    for (int h = 0; h < MAX_HUMANS; h++) {
        if (!humans[h].inUse)
            continue;
        for (int bone : BONES) {
            const HumanBone& hb = humans[h].bones[bone];
            const Vec3 d = Sub(it->position, hb.position);
            const float r = Length(d);
            if (!(r < BALL_BONE_REACH) || !IsRigidBodyInUse(hb.bodyIndex))
                continue;
            // With both centres on the same spot there is no direction, and the zero vector avoids
            // a division by zero.
            const Vec3 n = r > 0.0f ? Vec3{d.x / r, d.y / r, d.z / r} : Vec3{0, 0, 0};
            // The contact point is the spot on the ball's surface that faces the bone.
            const Vec3 q = {it->position.x - n.x * BALL_RADIUS, it->position.y - n.y * BALL_RADIUS,
                            it->position.z - n.z * BALL_RADIUS};
            const Vec3 normal = {-n.x, -n.y, -n.z};
            const Vec3 armA = Sub(q, rigidBodies[hb.bodyIndex].position);
            const Vec3 armB = Sub(q, rigidBodies[it->bodyIndex].position);
            // Overwrites the shared trace result, so a caller that still needs an earlier hit has
            // to copy it first.
            traceHit.point = q;
            traceHit.normal = normal;
            // The depth grows as the centres close in: at a distance of 0.30 it is 0.06.
            AddBodyContact(hb.bodyIndex, it->bodyIndex, &armA, &armB, &normal, BALL_BONE_REACH - r,
                           BALL_BONE_FRICTION, BALL_BONE_DEPTH_FACTOR, BALL_BONE_GAIN);
        }
    }
}

// Only items marked as stepped take their pose from the body. For carried ones it runs the other
// way, and sleepers keep the box of their last step.
void SyncItemBodies()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse || !it->stepped || !IsRigidBodyInUse(it->bodyIndex))
            continue;
        RigidBody* b = &rigidBodies[it->bodyIndex];
        it->previousPosition = it->position;
        it->position = b->position;
        it->velocity = b->velocity;
        it->rotation = b->rotation;
        it->spin = b->angularVelocity;
        // Sweeps the path covered since the last tick, so a fast item cannot jump through a wall
        // between two poses.
        if (TraceRay(&it->previousPosition, &it->position, 1)) {
            // Stops a little short of the surface: a hit at 0.4 of the way puts the item at 0.39.
            const float f = traceHit.fraction * PULL_BACK;
            const Vec3 step = Sub(it->position, it->previousPosition);
            it->position = {it->previousPosition.x + step.x * f, it->previousPosition.y + step.y * f,
                            it->previousPosition.z + step.z * f};
            // The body has to follow, or its next step would start from beyond the wall.
            b->position = it->position;
        }
        // Starts inside out so that the first vertex sets both ends. Without vertices it stays
        // that way and fails the overlap test against other items.
        it->boxMin = {EMPTY_BOX, EMPTY_BOX, EMPTY_BOX};
        it->boxMax = {-EMPTY_BOX, -EMPTY_BOX, -EMPTY_BOX};
        if ((unsigned)it->type < (unsigned)MAX_ITEM_TYPES) {
            const ItemMesh& mesh = itemTypes[it->type].collisionMesh;
            for (int v = 0; v < mesh.vertexCount; v++) {
                const Vec3& m = mesh.vertices[v];
                const Vec3 w = Place(it->position, it->rotation, m.x, m.y, m.z);
                it->boxMin = {std::fmin(it->boxMin.x, w.x), std::fmin(it->boxMin.y, w.y), std::fmin(it->boxMin.z, w.z)};
                it->boxMax = {std::fmax(it->boxMax.x, w.x), std::fmax(it->boxMax.y, w.y), std::fmax(it->boxMax.z, w.z)};
            }
        }
        // Grid cells are 4 units wide, so x 10 gives 2.5 and falls in cell 2.
        it->cellMin[0] = (int32_t)(it->boxMin.x * GRID_CELLS_PER_UNIT);
        it->cellMin[1] = (int32_t)(it->boxMin.y * GRID_CELLS_PER_UNIT);
        it->cellMin[2] = (int32_t)(it->boxMin.z * GRID_CELLS_PER_UNIT);
        it->cellMax[0] = (int32_t)(it->boxMax.x * GRID_CELLS_PER_UNIT);
        it->cellMax[1] = (int32_t)(it->boxMax.y * GRID_CELLS_PER_UNIT);
        it->cellMax[2] = (int32_t)(it->boxMax.z * GRID_CELLS_PER_UNIT);
    }
}

void StepItemPhysics()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse)
            continue;
        // Items that fall out of the world get lifetime 0, which leaves their removal to the
        // countdown.
        if (it->position.y < FALL_LIMIT)
            it->lifetime = 0;
        if (it->hitPoints < 1) {
            if (isHost)
                PostImpactEvent(0, 0, &it->position, &it->velocity);
            it->lifetime = 0;
        }
        if (it->flashTicks > 0)
            it->flashTicks -= 1;
        UpdateConcealment(it);
        // Cleared before the early exits below, so that SyncItemBodies passes over each item that
        // does not reach the simulated part.
        it->stepped = 0;
        // Every item has a body (creation refuses otherwise); a record
        // written from outside without one is left alone.
        if (!IsRigidBodyInUse(it->bodyIndex) || (unsigned)it->type >= (unsigned)MAX_ITEM_TYPES)
            continue;
        const int body = it->bodyIndex;
        RigidBody* b = &rigidBodies[body];
        if (it->driven) {
            Freeze(b);
            continue;
        }
        const int t = it->type;
        // These types are put to sleep again every tick, so contacts cannot set them moving. Being
        // carried still takes precedence, as the next branch clears the flag.
        if (t == ITEM_COMPUTER || t == ITEM_ARCADE || t == ITEM_TABLETEST2 || t == ITEM_CUBEWALL)
            it->asleep = 1;
        const bool held = IsHeld(it);
        // Contained and worn items are not simulated: the body takes the item's pose, with the
        // holder's velocity if there is one. Sleep is reset so that the item moves at once when
        // released.
        if (it->parentItem != -1 || (held && IsWornSlot(it->slot))) {
            it->velocity = {0, 0, 0};
            it->spin = {0, 0, 0};
            if (held)
                it->velocity = humans[it->holderHuman].bones[0].velocity;
            b->angularMomentum = {0, 0, 0};
            b->angularVelocity = {0, 0, 0};
            b->position = it->position;
            b->velocity = it->velocity;
            b->rotation = it->rotation;
            b->resting = 1;
            it->asleep = 0;
            it->stillTicks = 0;
            continue;
        }
        if (it->asleep) {
            Freeze(b);
            continue;
        }
        it->stepped = 1;
        b->resting = 0;
        const ItemType& type = itemTypes[t];
        if (type.collides)
            CollideItemWithItems(i);
        if (t == ITEM_SOCCER_BALL) {
            CollideBallWithBones(i);
            // The ball against the block world: the nearest contact of the
            // four maps (left in traceHit) becomes a world contact, and a
            // touching ball loses a little of its spin.
            if (CollideSphereBlockMaps(&b->position, BALL_RADIUS)) {
                const Vec3 arm = Sub(traceHit.point, b->position);
                const Vec3 normal = traceHit.normal;
                AddWorldContact(body, &arm, &normal, BALL_RADIUS - traceHit.distance, WORLD_FRICTION,
                                WORLD_DEPTH_FACTOR, WORLD_GAIN);
                b->angularMomentum = {b->angularMomentum.x * BALL_SPIN_DAMPING,
                                      b->angularMomentum.y * BALL_SPIN_DAMPING,
                                      b->angularMomentum.z * BALL_SPIN_DAMPING};
            }
        }
        // A bottle sends a ray to each vertex of its mesh instead of to the corners of its box.
        if (t == ITEM_BOTTLE)
            for (int v = 0; v < type.collisionMesh.vertexCount; v++) {
                const Vec3& m = type.collisionMesh.vertices[v];
                WorldRay(b, body, Place(b->position, b->rotation, m.x, m.y, m.z));
            }
        const bool seated = held && humans[it->holderHuman].vehicleIndex != -1;
        // The ball has had its sphere test and the bottle its vertex rays; a door, or an item held
        // by someone in a vehicle, gets no corner rays.
        if (t != ITEM_DOOR && t != ITEM_SOCCER_BALL && t != ITEM_BOTTLE && !seated) {
            const Vec3 h = type.halfExtents;
            for (int k = 0; k < 8; k++) {
                // The low two bits of k walk round the four corners of a face and k of 4 or more
                // picks the upper face: k 5 gives +x, +y, -z.
                const float x = ((k & 3) == 0 || (k & 3) == 3) ? -h.x : h.x;
                const float y = k < 4 ? -h.y : h.y;
                const float z = ((k & 3) == 0 || (k & 3) == 1) ? -h.z : h.z;
                WorldRay(b, body, Place(b->position, b->rotation, x, y, z));
            }
        }
        // An item in the hand does not fall asleep. A loose one needs 60 slow ticks in a row, and
        // one fast tick starts the count again.
        if (held || Length(it->velocity) >= REST_SPEED || Length(it->spin) >= REST_SPEED) {
            it->stillTicks = 0;
        } else {
            if (it->stillTicks < SLEEP_TICKS)
                it->stillTicks += 1;
            if (it->stillTicks >= SLEEP_TICKS)
                it->asleep = 1;
        }
    }
}
