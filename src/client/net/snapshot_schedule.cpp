// Snapshot scheduling.
//
// [SECTION] Relevance
// [SECTION] Priorities and choice
// [SECTION] Acknowledgements
#include "net/snapshot_schedule.h"

#include <cmath>
#include <cstring>

#include "foundation/hash_sort.h"
#include "foundation/invariant.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "net/data_stream.h"
#include "net/state_records.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/vehicle_type_names.h"
#include "vehicles/vehicle.h"

namespace {

float Distance(const Vec3* a, const Vec3* b)
{
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Items enter strictly inside 256 units and leave strictly beyond 264,
// measured as squared distances in single precision (no root to round).
constexpr float RELEVANCE_ADD_SQUARED = RELEVANCE_ADD_RANGE * RELEVANCE_ADD_RANGE;
constexpr float RELEVANCE_REMOVE_SQUARED = RELEVANCE_REMOVE_RANGE * RELEVANCE_REMOVE_RANGE;

float SquaredDistance(const Vec3* a, const Vec3* b)
{
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

float Length(const Vec3* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// Adds without passing the top of the sort keys.
int32_t AddPriority(int32_t priority, int32_t increment)
{
    const int64_t sum = (int64_t)priority + increment;
    return sum > 0x3FFFFFFF ? 0x3FFFFFFF : (int32_t)sum;
}

// [SECTION] Relevance

bool QueueChange(ClientState* cs, const RelevanceChange* change)
{
    const int32_t next = (cs->relevanceWrite + 1) & RELEVANCE_RING_MASK;
    if (next == (cs->relevanceAck & RELEVANCE_RING_MASK))
        return false;
    cs->relevance[cs->relevanceWrite & RELEVANCE_RING_MASK] = *change;
    cs->relevanceWrite = next;
    return true;
}

void ApplyQueuedChanges(ClientState* cs)
{
    while (cs->relevanceApply != cs->relevanceWrite) {
        const RelevanceChange& ch = cs->relevance[cs->relevanceApply];
        ReplicationSlot* s = &cs->slots[ch.slot];
        if (ch.op == RELEVANCE_ADD) {
            s->inUse = 1;
            s->kind = ch.kind;
            s->entity = ch.entity;
            s->priority = NEW_SLOT_PRIORITY;
        } else {
            std::memset(s, 0, sizeof *s);
        }
        cs->relevanceApply = (cs->relevanceApply + 1) & RELEVANCE_RING_MASK;
    }
}

int FreeSlot(const ClientState* cs, int from)
{
    for (int i = from; i < REPLICATION_SLOT_COUNT; i++)
        if (!cs->slots[i].inUse)
            return i;
    return -1;
}

} // namespace

void UpdateClientRelevance(int client, const Vec3* viewpoint)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    const bool recorder = client == REPLAY_RECORDER_CLIENT;
    ApplyQueuedChanges(cs);

    static uint8_t humanShown[MAX_HUMANS];
    static uint8_t itemShown[MAX_ITEMS];
    std::memset(humanShown, 0, sizeof humanShown);
    std::memset(itemShown, 0, sizeof itemShown);

    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        ReplicationSlot* s = &cs->slots[i];
        if (!s->inUse)
            continue;
        bool keep;
        if (s->kind == SLOT_KIND_HUMAN) {
            keep = humans[s->entity].inUse != 0;
        } else {
            // A concealed item is out of sight wherever it is.
            keep = items[s->entity].inUse != 0 && !items[s->entity].concealed &&
                   (recorder || SquaredDistance(&items[s->entity].position, viewpoint) <= RELEVANCE_REMOVE_SQUARED);
        }
        if (keep) {
            (s->kind == SLOT_KIND_HUMAN ? humanShown : itemShown)[s->entity] = 1;
            continue;
        }
        const RelevanceChange change = {i, RELEVANCE_REMOVE, s->kind, 0, s->entity};
        if (QueueChange(cs, &change))
            ApplyQueuedChanges(cs);
        else
            (s->kind == SLOT_KIND_HUMAN ? humanShown : itemShown)[s->entity] = 1;
    }

    int slot = FreeSlot(cs, 0);
    for (int h = 0; h < MAX_HUMANS && slot >= 0; h++) {
        if (!humans[h].inUse || humanShown[h])
            continue;
        const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_HUMAN, 0, h};
        if (!QueueChange(cs, &change))
            return;
        ApplyQueuedChanges(cs);
        slot = FreeSlot(cs, slot + 1);
    }
    for (int n = 0; n < MAX_ITEMS && slot >= 0; n++) {
        const Item* it = &items[n];
        if (!it->inUse || itemShown[n] || it->concealed)
            continue;
        if (!recorder && !(SquaredDistance(&it->position, viewpoint) < RELEVANCE_ADD_SQUARED))
            continue;
        const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_ITEM, it->type, n};
        if (!QueueChange(cs, &change))
            return;
        // An item coming back into view gets its description sent again,
        // whatever the client held of it before.
        cs->itemAcks[n].version = -1;
        ApplyQueuedChanges(cs);
        slot = FreeSlot(cs, slot + 1);
    }
}

// [SECTION] Priorities and choice

namespace {

// Queues the item's data streams that this client has not been given. A
// full queue leaves the rest unqueued (their bits clear) for a later tick.
void QueueItemStreams(ClientState* cs, int item)
{
    const Item* it = &items[item];
    ItemAck* ack = &cs->itemAcks[item];
    for (int i = 0; i < ITEM_STREAM_SLOTS; i++) {
        if (!SentBit(it->streamBits, i) || SentBit(ack->streamSent, i))
            continue;
        const int32_t record = it->dataStreams[i];
        if (record < 0 || record >= MAX_DATA_STREAMS)
            continue;
        const int32_t next = (cs->streamWrite + 1) & STREAM_QUEUE_MASK;
        if (next == (cs->streamAck & STREAM_QUEUE_MASK))
            return;
        cs->streamQueue[cs->streamWrite & STREAM_QUEUE_MASK] = record;
        cs->streamWrite = next;
        SetSentBit(ack->streamSent, i);
    }
}

// Sorts entries 0..count-1 by key; returns them highest first in order.
int SortHighestFirst(const int32_t* keys, int count, int32_t* order)
{
    for (int i = 0; i < count; i++)
        sortKeys[i] = (uint32_t)keys[i];
    sortCount = count;
    ZDRadixSortKeys();
    for (int i = 0; i < count; i++)
        order[i] = sortOrder[count - 1 - i];
    return count;
}

} // namespace

void ChooseSnapshotEntities(int client, int own, const Vec3* viewpoint, SnapshotChoice* choice)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    const bool recorder = client == REPLAY_RECORDER_CLIENT;
    std::memset(choice, 0, sizeof *choice);

    static int32_t keys[ACK_TRAFFIC];
    static int32_t entries[ACK_TRAFFIC];
    static int32_t order[ACK_TRAFFIC];

    // Humans.
    int n = 0;
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        ReplicationSlot* s = &cs->slots[i];
        if (!s->inUse || s->kind != SLOT_KIND_HUMAN)
            continue;
        const Human* h = &humans[s->entity];
        int32_t increment = 1;
        if (!recorder) {
            float d = Distance(&h->position, viewpoint);
            if (h->vehicleIndex >= 0)
                d *= 2.0f;
            increment = (int32_t)(256.0f - d);
            if (increment < 16)
                increment = 16;
            if (s->entity == own)
                increment = OWN_PRIORITY;
        }
        s->priority = AddPriority(s->priority, increment);
        keys[n] = s->priority;
        entries[n++] = i;
    }
    SortHighestFirst(keys, n, order);
    for (int k = 0; k < n && (recorder || k < SNAPSHOT_MAX_HUMANS); k++) {
        choice->slotChosen[entries[order[k]]] = 1;
        cs->slots[entries[order[k]]].priority = 0;
    }

    // Items.
    n = 0;
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        ReplicationSlot* s = &cs->slots[i];
        if (!s->inUse || s->kind != SLOT_KIND_ITEM)
            continue;
        const Item* it = &items[s->entity];
        const float d = Distance(&it->position, viewpoint);
        if (recorder || d < STREAM_QUEUE_RANGE)
            QueueItemStreams(cs, s->entity);
        int32_t increment = 1;
        if (!recorder) {
            increment = (int32_t)(256.0f - d);
            if (increment < 16)
                increment = 16;
            if (it->asleep)
                increment = 16;
            if (it->holderHuman >= 0) {
                if (it->holderHuman == own)
                    increment = OWN_PRIORITY;
                if (it->slot > 2)
                    increment = 16;
            }
            if (cs->itemAcks[s->entity].version != itemChangeCounter[s->entity])
                increment += 256;
        }
        s->priority = AddPriority(s->priority, increment);
        keys[n] = s->priority;
        entries[n++] = i;
    }
    SortHighestFirst(keys, n, order);
    for (int k = 0; k < n && (recorder || k < SNAPSHOT_MAX_ITEMS); k++) {
        choice->slotChosen[entries[order[k]]] = 1;
        cs->slots[entries[order[k]]].priority = 0;
    }

    // Vehicles.
    n = 0;
    for (int v = 0; v < SNAPSHOT_VEHICLE_RECORDS; v++) {
        const Vehicle* ve = &vehicles[v];
        if (!ve->inUse || ve->vehicleClass == 3)
            continue;
        int32_t increment = 1;
        if (!recorder) {
            const float dx = ve->position.x - viewpoint->x, dy = ve->position.y - viewpoint->y,
                        dz = ve->position.z - viewpoint->z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            const float d = std::sqrt(d2) / (std::fabs(ve->steer) * 4.0f + 1.0f);
            float s = Length(&ve->velocity);
            if (s > 1.0f / 60.0f)
                s = 1.0f / 60.0f;
            increment = (int32_t)(256.0f - d / (240.0f * s + 1.0f));
            if (increment < 32)
                increment = 32;
            if (d2 < 16.0f)
                increment = 1024;
            if (ve->type == VEHICLE_TRAIN && d2 < 144.0f)
                increment = 1024;
        }
        VehicleAck* ack = &cs->vehicleAcks[v];
        ack->priority = AddPriority(ack->priority, increment);
        keys[n] = ack->priority;
        entries[n++] = v;
    }
    SortHighestFirst(keys, n, order);
    for (int k = 0; k < n; k++) {
        const int v = entries[order[k]];
        int level;
        if (recorder || k < 2)
            level = 0;
        else if (k < 8)
            level = 1;
        else if (k < SNAPSHOT_MAX_VEHICLES)
            level = 2;
        else
            break;
        if (level < 2)
            cs->vehicleAcks[v].priority = 0;
        choice->vehicles[choice->vehicleCount] = v;
        choice->vehicleLevels[choice->vehicleCount++] = level;
    }
    if (!recorder && ((gameEventWrite - cs->eventAck) & GAME_EVENT_INDEX_MASK) > EVENT_BACKLOG_LIMIT &&
        choice->vehicleCount > 2)
        choice->vehicleCount = 2;

    // Traffic cars.
    n = 0;
    const int trafficCount = aiDriverCount < 0 ? 0 : (aiDriverCount > ACK_TRAFFIC ? ACK_TRAFFIC : aiDriverCount);
    for (int t = 0; t < trafficCount; t++) {
        const AIDriver* a = &aiDrivers[t];
        int32_t increment = 1;
        if (!recorder) {
            const float d = Distance(&a->position, viewpoint) / (std::fabs(a->steer) * 4.0f + 1.0f);
            float s = Length(&a->velocity);
            if (s > 1.0f / 60.0f)
                s = 1.0f / 60.0f;
            increment = (int32_t)(256.0f - 0.5f * d / (240.0f * s + 1.0f));
            if (increment < 16)
                increment = 16;
        }
        TrafficAck* ack = &cs->trafficAcks[t];
        ack->priority = AddPriority(ack->priority, increment);
        keys[n] = ack->priority;
        entries[n++] = t;
    }
    SortHighestFirst(keys, n, order);
    const int trafficCap = recorder ? RECORDER_MAX_TRAFFIC : SNAPSHOT_MAX_TRAFFIC;
    for (int k = 0; k < n && k < trafficCap; k++) {
        const int t = entries[order[k]];
        cs->trafficAcks[t].priority = 0;
        SetSentBit(choice->trafficChosen, t);
        choice->trafficCount++;
    }
}

// [SECTION] Acknowledgements

void ApplySnapshotAck(int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    const int32_t t = cs->snapshotAck;
    if (t <= NO_BASELINE || (uint32_t)snapshotTick - (uint32_t)t > (uint32_t)BASELINE_MAX_AGE)
        return;
    const SnapshotSentSet& sent = cs->sentSets[t & SNAPSHOT_RING_MASK];
    const WorldSnapshot& entry = worldSnapshots[t & SNAPSHOT_RING_MASK];
    for (int h = 0; h < ACK_HUMANS; h++)
        if (SentBit(sent.humans, h)) {
            cs->humanAcks[h].tick = t;
            cs->humanAcks[h].version = entry.humans[h].version;
        }
    for (int i = 0; i < ACK_ITEMS; i++)
        if (SentBit(sent.items, i)) {
            cs->itemAcks[i].tick = t;
            cs->itemAcks[i].version = entry.items[i].version;
        }
    for (int v = 0; v < ACK_VEHICLES; v++)
        if (SentBit(sent.vehicles, v))
            cs->vehicleAcks[v].tick = t;
    for (int k = 0; k < ACK_TRAFFIC; k++)
        if (SentBit(sent.traffic, k)) {
            cs->trafficAcks[k].tick = t;
            cs->trafficAcks[k].version = entry.traffic[k].version;
        }
}

void AcknowledgeReplayRecorder()
{
    ClientState* cs = &clientStates[REPLAY_RECORDER_CLIENT];
    cs->snapshotAck = snapshotTick;
    ApplySnapshotAck(REPLAY_RECORDER_CLIENT);
    cs->streamAck = cs->streamWrite;
    cs->relevanceAck = cs->relevanceWrite;
}

void ClearItemStreamSent(int item, int slot)
{
    VL_ASSERT_INDEX(item, ACK_ITEMS);
    VL_ASSERT_INDEX(slot, 64);
    for (ClientState& cs : clientStates)
        cs.itemAcks[item].streamSent[slot >> 5] &= ~(1u << (slot & 31));
}

void StoreItemDataStream(int item, int record, int slot)
{
    SetItemDataStream(item, record, slot);
    if (item < 0 || item >= MAX_ITEMS)
        return;
    const Item* it = &items[item];
    for (int k = 0; k < ITEM_STREAM_SLOTS; k++) {
        if ((slot == -1 || slot == k) && SentBit(it->streamBits, k) && it->dataStreams[k] == record) {
            ClearItemStreamSent(item, k);
            return;
        }
    }
}

void RaiseNewVehiclePriority(int vehicle)
{
    if (!isHost || vehicle < 0 || vehicle >= ACK_VEHICLES)
        return;
    for (int client = 0; client < CLIENT_STATE_COUNT; client++) {
        VehicleAck* ack = &clientStates[client].vehicleAcks[vehicle];
        if (ack->priority < NEW_SLOT_PRIORITY)
            ack->priority = NEW_SLOT_PRIORITY;
    }
}
