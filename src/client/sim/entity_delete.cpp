#include "sim/entity_delete.h"

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/data_stream.h"
#include "records/human.h"
#include "records/item.h"
#include "records/vehicle.h"
#include "records/vehicle_type_names.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"

namespace {

constexpr float COUPLED_OFFSET_ALONG = 5.5f;
constexpr float COUPLED_OFFSET_UP = 0.5f;

// body comes from an entity's record: a body index or -1 for none.
void FreeBody(int body)
{
    VL_ASSERT(body >= -1 && body < MAX_RIGID_BODIES);
    if (body >= 0)
        rigidBodies[body].inUse = 0;
}

int ClampCount(int32_t count, int capacity)
{
    if (count < 0)
        return 0;
    return count > capacity ? capacity : count;
}

// Links train node i to the coupled vehicle's nodes 4 and 5 (node links that
// no vehicle owns). Node entries missing from either list are skipped.
void LinkCoupledNodes(int train, int coupled, const int* trainNodes, int trainNodeCount)
{
    const Vehicle* t = &vehicles[train];
    const Vehicle* c = &vehicles[coupled];
    const int tCount = ClampCount(t->physicsNodeCount, VEHICLE_MAX_NODES);
    const int cCount = ClampCount(c->physicsNodeCount, VEHICLE_MAX_NODES);
    for (int k = 0; k < trainNodeCount; k++) {
        const int i = trainNodes[k];
        if (i >= tCount)
            continue;
        for (int node = 4; node <= 5; node++) {
            if (node >= cCount)
                continue;
            LinkPhysicsNodes(0, t->physicsNodes[i], c->physicsNodes[node], -1);
        }
    }
}

} // namespace

void DeleteHuman(int n)
{
    if ((unsigned)n >= (unsigned)MAX_HUMANS)
        return;
    Human* h = &humans[n];
    if (!h->inUse)
        return;

    const int p = h->playerIndex;
    if ((unsigned)p < (unsigned)MAX_PLAYERS && players[p].humanIndex == n)
        players[p].humanIndex = -1;

    // Carried items, the last of each slot first. The take lowers the count;
    // should it not, the count is lowered here so the loop always ends.
    for (int s = 0; s < HUMAN_SLOT_COUNT; s++) {
        HumanSlot* slot = &h->slots[s];
        slot->count = ClampCount(slot->count, HUMAN_SLOT_ITEMS);
        while (slot->count > 0) {
            const int before = slot->count;
            simCalls.takeItemFromHuman(slot->items[before - 1], n, s);
            if (slot->count >= before || slot->count < 0)
                slot->count = before - 1;
        }
    }

    const int jointCount = ClampCount(h->jointCount, MAX_HUMAN_JOINTS);
    for (int k = 0; k < jointCount; k++)
        ReleaseJoint(h->joints[k].joint);

    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        FreeBody(h->bones[b].bodyIndex);
    DeleteStepJointsOfFreedBodies();

    const int drivers = ClampCount(aiDriverCount, MAX_AI_DRIVERS);
    for (int d = 0; d < drivers; d++) {
        if (aiDrivers[d].humanIndex == n)
            aiDrivers[d].humanIndex = -1;
    }

    h->inUse = 0;
    if (isHost)
        humanChangeCounter[n] += 1;
}

void DeleteItem(int n)
{
    if ((unsigned)n >= (unsigned)MAX_ITEMS)
        return;
    Item* it = &items[n];
    if (!it->inUse)
        return;

    if (it->fromItemSet && it->hitPoints > 0)
        simCalls.releaseItemSetItem(n);
    if (it->type == ITEM_NEWSPAPER)
        newspaperCount -= 1;
    if (it->holderHuman != -1)
        simCalls.takeItemFromHuman(n, it->holderHuman, it->slot);

    it->childCount = ClampCount(it->childCount, MAX_ITEM_CHILDREN);
    while (it->childCount > 0) {
        it->childCount -= 1;
        const int child = it->children[it->childCount];
        if ((unsigned)child < (unsigned)MAX_ITEMS) {
            items[child].parentItem = -1;
            if (isHost)
                itemChangeCounter[child] += 1;
        }
    }

    if (it->parentItem != -1)
        simCalls.takeItemFromContainer(n, it->parentItem);

    for (int k = 0; k < ITEM_STREAM_SLOTS; k++) {
        if (!(it->streamBits[k >> 5] & (1u << (k & 31))))
            continue;
        // A slot left naming a record that another item holds by now (or an
        // index outside the table) frees nothing.
        const int record = it->dataStreams[k];
        if ((unsigned)record < (unsigned)MAX_DATA_STREAMS && dataStreams[record].target == n)
            dataStreams[record].inUse = 0;
    }

    if (it->type == ITEM_KEY && (unsigned)it->keyVehicle < (unsigned)MAX_VEHICLES)
        vehicles[it->keyVehicle].lifetime = 0;

    FreeBody(it->bodyIndex);
    DeleteStepJointsOfFreedBodies();
    it->inUse = 0;
    if (isHost)
        itemChangeCounter[n] += 1;
}

void DeleteVehicle(int n)
{
    if ((unsigned)n >= (unsigned)MAX_VEHICLES)
        return;
    Vehicle* v = &vehicles[n];
    if (!v->inUse)
        return;

    // The node expiry removes the nodes with their joints.
    const int nodeCount = ClampCount(v->physicsNodeCount, VEHICLE_MAX_NODES);
    for (int k = 0; k < nodeCount; k++) {
        const int node = v->physicsNodes[k];
        if (node >= 0 && node < physicsNodeCount)
            physicsNodes[node].lifetime = 0;
    }

    for (int h = 0; h < MAX_HUMANS; h++) {
        if (humans[h].inUse && humans[h].vehicleIndex == n)
            humans[h].vehicleIndex = -1;
    }
    const int drivers = ClampCount(aiDriverCount, MAX_AI_DRIVERS);
    for (int d = 0; d < drivers; d++) {
        if (aiDrivers[d].vehicleIndex == n)
            aiDrivers[d].vehicleIndex = -1;
    }

    const int wheelCount = ClampCount(v->wheelCount, VEHICLE_MAX_WHEELS);
    v->inUse = 0;
    for (int w = 0; w < wheelCount; w++)
        FreeBody(v->wheels[w].bodyIndex);
    FreeBody(v->bodyIndex);
    // The helicopter's rotor and the train's bogies with the joints that
    // hold them, and a coupled body's link joint, go with the vehicle (their
    // words mean nothing for other types).
    if (v->type == VEHICLE_HELICOPTER) {
        DeleteJoint(v->rotorJoint);
        DeleteJoint(v->rotorLink);
        FreeBody(v->rotorBody);
    } else if (v->type == VEHICLE_TRAIN) {
        DeleteJoint(v->frontBogieJoint);
        DeleteJoint(v->frontBogieLink);
        DeleteJoint(v->rearBogieJoint);
        DeleteJoint(v->rearBogieLink);
        FreeBody(v->frontBogieBody);
        FreeBody(v->rearBogieBody);
    }
    if (v->linkCount > 0)
        DeleteJoint(v->linkJoint);
    DeleteStepJointsOfFreedBodies();
    // Vehicles coupled to this one forget it, so that a vehicle created
    // into the record later is not taken for their partner.
    // Records at or above the in-use bound are as the reset cleared them,
    // naming vehicle 0 and no other: the walk stops at the bound unless
    // vehicle 0 goes (each delete of a traffic car came to reading 4,096
    // lines of a table a page a record).
    const int bound = vehicleInUseBound < MAX_VEHICLES ? vehicleInUseBound : MAX_VEHICLES;
    const int linkWalk = n == 0 ? MAX_VEHICLES : bound;
    for (int other = 0; other < linkWalk; other++)
        for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
            if (vehicles[other].linkedVehicles[k] == n)
                vehicles[other].linkedVehicles[k] = -1;

    const int itemWalk = itemInUseBound < MAX_ITEMS ? itemInUseBound : MAX_ITEMS;
    for (int i = 0; i < itemWalk; i++) {
        Item* it = &items[i];
        if (it->inUse && it->type == ITEM_KEY && it->keyVehicle == n) {
            it->lifetime = 0;
            it->keyVehicle = -1;
        }
    }

    if (isHost)
        PostVehicleEvent(n, VEHICLE_CHANGE_REMOVED, 0, &v->position, nullptr);
}

int SpawnCoupledTrain(int flag, const Vec3* position, Mat3* rotation)
{
    if (flag)
        return -1;
    const int train = simCalls.createVehicle(VEHICLE_TRAIN, position, nullptr, rotation, 0);
    if ((unsigned)train >= (unsigned)MAX_VEHICLES)
        return -1;
    vehicles[train].secondBody = 74;

    *rotation = vehicles[train].rotation;
    const Vec3 along = Mat3Row(vehicles[train].rotation, 2);
    const Vec3 up = Mat3Row(vehicles[train].rotation, 1);
    const Vec3 trainPosition = vehicles[train].position;
    const Vec3 rearPosition =
        VecAdd(VecSub(trainPosition, VecScale(along, COUPLED_OFFSET_ALONG)), VecScale(up, COUPLED_OFFSET_UP));
    const int rear = simCalls.createVehicle(VEHICLE_WAGON, &rearPosition, nullptr, rotation, 0);
    if ((unsigned)rear >= (unsigned)MAX_VEHICLES) {
        DeleteVehicle(train);
        return -1;
    }
    vehicles[rear].linkedVehicles[0] = train;
    vehicles[train].linkedVehicles[0] = rear;
    static const int REAR_TRAIN_NODES[] = {0, 1, 2, 3, 6, 7, 8, 9};
    LinkCoupledNodes(train, rear, REAR_TRAIN_NODES, 8);

    *rotation = vehicles[train].rotation;
    const Vec3 frontPosition =
        VecAdd(VecAdd(trainPosition, VecScale(along, COUPLED_OFFSET_ALONG)), VecScale(up, COUPLED_OFFSET_UP));
    const int front = simCalls.createVehicle(VEHICLE_WAGON, &frontPosition, nullptr, rotation, 0);
    if ((unsigned)front >= (unsigned)MAX_VEHICLES) {
        DeleteVehicle(rear);
        DeleteVehicle(train);
        return -1;
    }
    vehicles[front].linkedVehicles[0] = train;
    vehicles[train].linkedVehicles[1] = front;
    static const int FRONT_TRAIN_NODES[] = {2, 3, 4, 5, 8, 9, 10, 11};
    LinkCoupledNodes(train, front, FRONT_TRAIN_NODES, 8);
    return train;
}
