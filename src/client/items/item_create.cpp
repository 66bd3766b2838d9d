// Item creation: the lowest free record, filled from its type, with a body.

#include <cstring>

#include "foundation/debug_console.h"
#include "items/computer_calls.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

namespace {

constexpr int32_t NEW_ITEM_HIT_POINTS = 100;
constexpr float DOOR_HALF_WIDTH = 0.4375f;
constexpr float DOOR_HINGE_HALF_SPAN = 0.5f;

// A door turns about its edge at local x = -half width, pinned half a unit
// above and below its centre.
void PinDoor(Item* it, const Vec3* p, const Mat3* r)
{
    const Vec3 r0 = {r->m[0], r->m[1], r->m[2]};
    const Vec3 r1 = {r->m[3], r->m[4], r->m[5]};
    const Vec3 edge = {p->x - DOOR_HALF_WIDTH * r0.x, p->y - DOOR_HALF_WIDTH * r0.y, p->z - DOOR_HALF_WIDTH * r0.z};
    it->anchor = {edge.x - DOOR_HINGE_HALF_SPAN * r1.x, edge.y - DOOR_HINGE_HALF_SPAN * r1.y,
                  edge.z - DOOR_HINGE_HALF_SPAN * r1.z};
    it->anchor2 = {edge.x + DOOR_HINGE_HALF_SPAN * r1.x, edge.y + DOOR_HINGE_HALF_SPAN * r1.y,
                   edge.z + DOOR_HINGE_HALF_SPAN * r1.z};
    const Vec3 lower = {-DOOR_HALF_WIDTH, -DOOR_HINGE_HALF_SPAN, 0.0f};
    const Vec3 upper = {-DOOR_HALF_WIDTH, DOOR_HINGE_HALF_SPAN, 0.0f};
    PinBodyToWorld(it->bodyIndex, &lower, &it->anchor);
    PinBodyToWorld(it->bodyIndex, &upper, &it->anchor2);
}

} // namespace

int vl_CreateItem(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation)
{
    // Chat commands reach this with numbers typed by remote players.
    if (type < 0 || type >= ITEM_TYPE_DEFINED_COUNT) {
        vl_debug_log("Item of undefined type %d not created", type);
        return -1;
    }
    int index = -1;
    for (int k = 0; k < MAX_ITEMS; k++) {
        if (!items[k].inUse) {
            index = k;
            break;
        }
    }
    if (index < 0)
        return -1;
    const ItemType* t = &itemTypes[type];
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    const Vec3 v = velocity != nullptr ? *velocity : zero;
    const float inertia[3] = {1.0f / t->inertia.x, 1.0f / t->inertia.y, 1.0f / t->inertia.z};
    // An item without a body would have every later step index a missing
    // body; with the body table full no item is made.
    const int body = CreateRigidBody(BODY_ITEM, position, rotation, &v, t->mass, inertia);
    if (body < 0)
        return -1;
    rigidBodies[body].owner = index;

    Item* it = &items[index];
    std::memset(it, 0, sizeof *it);
    it->inUse = 1;
    NoteItemInUse(index);
    it->type = type;
    it->lifetime = ITEM_LIFETIME_PERMANENT;
    it->ownerPlayer = -1;
    it->holderHuman = -1;
    it->parentItem = -1;
    it->mass = t->mass;
    it->position = *position;
    it->previousPosition = *position;
    it->velocity = v;
    it->rotation = *rotation;
    it->inverseInertia = t->inertia;
    it->inertia = {inertia[0], inertia[1], inertia[2]};
    it->bodyIndex = body;
    it->hitPoints = NEW_ITEM_HIT_POINTS;
    it->count = t->capacity;
    it->linkedPhone = -1;
    it->keyVehicle = -1;
    it->screenSlot = -1;
    // No drive until the creator gives one: a disk or computer made without
    // one must not reach whichever drive holds record 0.
    it->fileSystem = -1;

    if (type == ITEM_COMPUTER)
        itemsComputerCalls.boot(index);
    else if (type == ITEM_DOOR)
        PinDoor(it, position, rotation);
    else if (type == ITEM_PAY_PHONE)
        it->anchor = *position;

    if (isHost)
        itemChangeCounter[index] += 1;
    return index;
}
