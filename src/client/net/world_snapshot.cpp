// World snapshots: the quantized ring and the snapshot section.
//
// [SECTION] Building the ring
// [SECTION] Shared layouts
// [SECTION] Writer
// [SECTION] Reader
#include "net/world_snapshot.h"

#include <cmath>
#include <cstring>

#include "foundation/clamp.h"
#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/bit_stream.h"
#include "net/data_stream.h"
#include "net/snapshot_schedule.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/extrapolation.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "world/street_graph.h"

SnapshotReceiver snapshotReceiver;
int32_t trafficChangeCounter[SNAPSHOT_TRAFFIC];

// The host's record of the description each traffic record last had, so a
// record that holds a car of another type or paint is described again.
struct TrafficLook
{
    int32_t known;
    int32_t vehicleType;
    int32_t colour;
};
static TrafficLook trafficLooks[SNAPSHOT_TRAFFIC];

void ResetSnapshotReceiver()
{
    ZDClearTable(&snapshotReceiver, sizeof snapshotReceiver);
    std::memset(trafficChangeCounter, 0, sizeof trafficChangeCounter);
    ZDClearTable(trafficLooks, sizeof trafficLooks);
}

// [SECTION] Samples
//
// The client keeps the last two positions received for every human,
// vehicle and traffic car, with their ticks, and carries each object on
// from them between snapshots. The first sample after an object appears
// fills both, so it starts at rest instead of flying in from wherever its
// record last stood.

static void ShiftHumanSamples(Human* h)
{
    h->netPreviousTick = h->netTick;
    h->netPreviousPosition = h->netPosition;
    h->netTick = gameTick;
    h->netPosition = h->position;
    if (h->netPreviousTick == NO_SAMPLE_TICK) {
        h->netPreviousTick = h->netTick;
        h->netPreviousPosition = h->netPosition;
    }
}

// The pelvis at the received position and bones 1 to 15 hung from it by
// the skeleton, each keeping its rotation relative to its parent: carrying
// the human on later turns every bone by these.
static void PlaceReceivedBones(Human* h)
{
    h->bones[0].position = h->position;
    for (int bone = 1; bone < HUMAN_BONE_COUNT; bone++) {
        const BoneTemplate& tpl = boneTemplates[bone];
        const int parent = tpl.parent >= 0 && tpl.parent < bone ? tpl.parent : 0;
        HumanBone* b = &h->bones[bone];
        const HumanBone& p = h->bones[parent];
        ZDMultiplyMat3Transpose(&b->relativeRotation, &p.rotation, &b->rotation);
        Vec3 toJoint, fromJoint;
        ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &p.rotation);
        const Vec3 rest = VecSub(tpl.offset, tpl.jointAnchor);
        ZDMultiplyVec3Mat3(&fromJoint, &rest, &b->rotation);
        b->position = VecAdd(VecAdd(p.position, toJoint), fromJoint);
    }
}

static void ShiftVehicleSamples(Vehicle* ve)
{
    ve->previousSample = ve->latestSample;
    ve->latestSample.tick = gameTick;
    ve->latestSample.position = ve->position;
    if (ve->previousSample.tick == NO_SAMPLE_TICK)
        ve->previousSample = ve->latestSample;
}

// first: the client has not sampled this traffic record before.
static void ShiftTrafficSamples(AIDriver* a, bool first)
{
    a->previousSampleTick = a->sampleTick;
    a->previousSamplePosition = a->samplePosition;
    a->sampleTick = gameTick;
    a->samplePosition = a->position;
    if (first) {
        a->previousSampleTick = a->sampleTick;
        a->previousSamplePosition = a->samplePosition;
    }
}

// [SECTION] Building the ring

namespace {

constexpr float ANGLE_SCALE = 255.0f / 3.14159265f;
constexpr float ANGLE_UNSCALE = 3.14159265f / 255.0f;
constexpr float WHEEL_SCALE = 255.0f;
constexpr float WHEEL_UNSCALE = 0.0039215689f;   // 1 / 255

int32_t QuantizeAngle(float radians)
{
    const float scaled = radians * ANGLE_SCALE;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    if (scaled <= -255.0f)
        return -255;
    return (int32_t)scaled;
}

int32_t QuantizeWheel(float value, int32_t lo)
{
    const float scaled = value * WHEEL_SCALE;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    if (scaled <= (float)lo)
        return lo;
    return (int32_t)scaled;
}

} // namespace

void BuildWorldSnapshot()
{
    WorldSnapshot* s = &worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK];
    s->tick = snapshotTick;
    for (int h = 0; h < SNAPSHOT_HUMANS; h++) {
        const Human* hu = &humans[h];
        HumanSnapshot* e = &s->humans[h];
        e->version = humanChangeCounter[h];
        if (!hu->inUse)
            continue;
        QuantizePosition(&hu->position, e->position);
        PackRotation(&e->root, &hu->bones[0].rotation);
        for (int b = 0; b < SNAPSHOT_BONES; b++)
            PackRotationBits(&e->bones[b], &hu->bones[b].rotation, BONE_ROTATION_BITS);
    }
    for (int i = 0; i < SNAPSHOT_ITEMS; i++) {
        const Item* it = &items[i];
        ItemSnapshot* e = &s->items[i];
        e->version = itemChangeCounter[i];
        if (!it->inUse)
            continue;
        QuantizePosition(&it->position, e->position);
        PackRotation(&e->rotation, &it->rotation);
    }
    for (int v = 0; v < SNAPSHOT_VEHICLES; v++) {
        const Vehicle* ve = &vehicles[v];
        if (!ve->inUse)
            continue;
        VehicleSnapshot* e = &s->vehicles[v];
        QuantizePosition(&ve->position, e->position);
        PackRotation(&e->rotation, &ve->rotation);
        e->steering = QuantizeAngle(ve->steerAngle);
        // Per wheel: its skid (0..1), its spin speed (-1..1) and the skid of
        // the step before.
        for (int w = 0; w < SNAPSHOT_WHEELS; w++) {
            const bool present = w < ve->wheelCount;
            e->wheels[w][0] = present ? QuantizeWheel(ve->wheels[w].skid, 0) : 0;
            e->wheels[w][1] = present ? QuantizeWheel(ve->wheels[w].spin, -255) : 0;
            e->wheels[w][2] = present ? QuantizeWheel(ve->wheels[w].previousSkid, 0) : 0;
        }
    }
    for (int t = 0; t < SNAPSHOT_TRAFFIC; t++) {
        const AIDriver* a = &aiDrivers[t];
        TrafficLook* look = &trafficLooks[t];
        if (t < aiDriverCount &&
            (!look->known || look->vehicleType != a->vehicleType || look->colour != a->colour)) {
            *look = TrafficLook{1, a->vehicleType, a->colour};
            trafficChangeCounter[t] += 1;
        }
        TrafficSnapshot* e = &s->traffic[t];
        QuantizePosition(&a->position, e->position);
        e->heading = QuantizeAngle(a->heading);
        e->version = trafficChangeCounter[t];
    }
}

// [SECTION] Shared layouts

namespace {

void CodeRelevanceChange(WireCoder* c, RelevanceChange* ch)
{
    CodeBits(c, &ch->slot, 10);
    CodeBits(c, &ch->op, 2);
    CodeBits(c, &ch->kind, 3);
    CodeBits(c, &ch->type, 10);
    CodeBits(c, &ch->entity, 16);
}

// A vehicle record after its index, detail level, driver and baseline.
void CodeVehicleState(WireCoder* c, VehicleSnapshot* cur, const VehicleSnapshot* ref, int allowed)
{
    for (int k = 0; k < 3; k++)
        CodeDeltaInt(c, &cur->position[k], ref->position[k], allowed, POSITION_BITS);
    CodeBits(c, &cur->rotation.index, ROTATION_INDEX_BITS);
    for (int k = 0; k < 3; k++)
        CodeAdaptiveDelta(c, &cur->rotation.part[k], ref->rotation.part[k], allowed, ROOT_PART_BITS);
    CodeAdaptiveDelta(c, &cur->steering, ref->steering, allowed, 9);
    for (int w = 0; w < SNAPSHOT_WHEELS; w++) {
        CodeDeltaUnsigned(c, &cur->wheels[w][0], ref->wheels[w][0], allowed, 8);
        CodeAdaptiveDelta(c, &cur->wheels[w][1], ref->wheels[w][1], allowed, 9);
        CodeDeltaUnsigned(c, &cur->wheels[w][2], ref->wheels[w][2], allowed, 8);
    }
}

struct TrafficHeader
{
    int32_t baseline;
    int32_t hasVehicle;
    int32_t described;
    int32_t vehicleType;
    int32_t colour;
};

void CodeTrafficRecord(WireCoder* c, TrafficHeader* th, TrafficSnapshot* cur, const TrafficSnapshot* ref, int allowed)
{
    CodeBits(c, &th->hasVehicle, 1);
    CodeBits(c, &th->described, 1);
    if (th->described) {
        CodeBits(c, &th->vehicleType, 6);
        CodeBits(c, &th->colour, 4);
    }
    for (int k = 0; k < 3; k++)
        CodeDeltaInt(c, &cur->position[k], ref->position[k], allowed, POSITION_BITS);
    CodeAdaptiveDelta(c, &cur->heading, ref->heading, allowed, 9);
}

// Bytes a data-stream entry takes in the section, rounded up.
int StreamEntryBytes(int record)
{
    const DataStream* d = &dataStreams[record];
    int length = d->length < 0 ? 0 : (d->length > 64 ? 64 : d->length);
    if (d->kind == DATA_STREAM_SCREEN_LINE)
        return 12 + 2 * length;
    if (d->kind == DATA_STREAM_ITEM_BLOCK)
        return 12 + length;
    return 7;
}

} // namespace

// [SECTION] Writer

void WriteTrafficCars(int client, const SnapshotChoice* choice)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    WireCoder c = WireWriter();
    const int current = snapshotTick & SNAPSHOT_RING_MASK;
    SnapshotSentSet* sent = &cs->sentSets[current];
    int32_t trafficCount = Clamp(aiDriverCount, 0, SNAPSHOT_TRAFFIC);
    int32_t trafficSent = choice->trafficCount;
    CodeBits(&c, &trafficCount, TRAFFIC_COUNT_BITS);
    CodeBits(&c, &trafficSent, TRAFFIC_SENT_BITS);
    int32_t run = 0;
    for (int t = 0; t < trafficCount; t++) {
        if (!SentBit(choice->trafficChosen, t)) {
            run++;
            continue;
        }
        int32_t bit = 0;
        if (run > 0) {
            CodeBits(&c, &bit, 1);
            CodeBits(&c, &run, TRAFFIC_RUN_BITS);
            run = 0;
        }
        bit = 1;
        CodeBits(&c, &bit, 1);
        const AIDriver* a = &aiDrivers[t];
        const TrafficAck& ack = cs->trafficAcks[t];
        TrafficHeader th;
        th.baseline = ack.tick & SNAPSHOT_RING_MASK;
        th.hasVehicle = a->vehicleIndex != -1;
        th.described = ack.version != trafficChangeCounter[t];
        th.vehicleType = a->vehicleType & 63;
        th.colour = a->colour & 15;
        CodeBits(&c, &th.baseline, BASELINE_BYTE_BITS);
        TrafficSnapshot cur = worldSnapshots[current].traffic[t];
        CodeTrafficRecord(&c, &th, &cur, &worldSnapshots[th.baseline].traffic[t], BaselineUsable(ack.tick, snapshotTick));
        SetSentBit(sent->traffic, t);
    }
    if (run > 0) {
        int32_t bit = 0;
        CodeBits(&c, &bit, 1);
        CodeBits(&c, &run, TRAFFIC_RUN_BITS);
    }

}

void WriteWorldSnapshot(int client, int player)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    WireCoder c = WireWriter();

    // 1. Header: this program always codes with its own widths.
    int32_t small = deltaEncode.smallBits ? deltaEncode.smallBits : DELTA_SMALL_BITS;
    int32_t medium = deltaEncode.mediumBits ? deltaEncode.mediumBits : DELTA_MEDIUM_BITS;
    SetDeltaParameters(&deltaEncode, small, medium, 0);
    int32_t reserved = 0, zeroFlag = 0;
    CodeBits(&c, &small, 4);
    CodeBits(&c, &medium, 4);
    CodeBits(&c, &reserved, 1);
    CodeBits(&c, &zeroFlag, 1);
    int32_t tick = snapshotTick;
    CodeRaw(&c, &tick, 4);

    // 2. Viewpoint: the client's own living human, else its camera.
    int own = -1;
    Vec3 viewpoint = cs->viewpoint;
    if (player >= 0 && player < MAX_PLAYERS) {
        const int h = players[player].humanIndex;
        if (h >= 0 && h < MAX_HUMANS && humans[h].inUse && humans[h].health >= 1) {
            own = h;
            viewpoint = humans[h].position;
        }
    }

    // 3. Relevance changes, as many as the budget allows.
    UpdateClientRelevance(client, &viewpoint);
    int32_t pending = (cs->relevanceWrite - cs->relevanceAck) & RELEVANCE_RING_MASK;
    if (pending > SNAPSHOT_MAX_RELEVANCE_CHANGES)
        pending = SNAPSHOT_MAX_RELEVANCE_CHANGES;
    int32_t first = cs->relevanceAck & RELEVANCE_RING_MASK;
    CodeBits(&c, &pending, RELEVANCE_COUNT_BITS);
    CodeBits(&c, &first, RELEVANCE_COUNT_BITS);
    for (int k = 0; k < pending; k++) {
        RelevanceChange ch = cs->relevance[(first + k) & RELEVANCE_RING_MASK];
        CodeRelevanceChange(&c, &ch);
    }

    // 4. Choose what this snapshot carries; queue nearby data streams.
    static SnapshotChoice choice;
    ChooseSnapshotEntities(client, own, &viewpoint, &choice);

    // 5. Data streams from the acknowledged queue position, within budget.
    int32_t streamFirst = cs->streamAck & STREAM_QUEUE_MASK;
    const int32_t queued = (cs->streamWrite - streamFirst) & STREAM_QUEUE_MASK;
    int32_t streamCount = 0;
    for (int bytes = 0; streamCount < queued; streamCount++) {
        bytes += StreamEntryBytes(cs->streamQueue[(streamFirst + streamCount) & STREAM_QUEUE_MASK]);
        if (bytes > SNAPSHOT_STREAM_BYTE_BUDGET && streamCount > 0)
            break;
    }
    CodeBits(&c, &streamCount, STREAM_COUNT_BITS);
    CodeBits(&c, &streamFirst, STREAM_COUNT_BITS);
    for (int k = 0; k < streamCount; k++) {
        int32_t record = cs->streamQueue[(streamFirst + k) & STREAM_QUEUE_MASK];
        CodeBits(&c, &record, STREAM_RECORD_BITS);
        WriteDataStream(record);
    }

    // 6. Entity slots.
    const int current = snapshotTick & SNAPSHOT_RING_MASK;
    SnapshotSentSet* sent = &cs->sentSets[current];
    std::memset(sent, 0, sizeof *sent);
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        const ReplicationSlot* s = &cs->slots[i];
        if (!s->inUse)
            continue;
        int32_t isSent = choice.slotChosen[i];
        CodeBits(&c, &isSent, 1);
        if (!isSent)
            continue;
        if (s->kind == SLOT_KIND_HUMAN) {
            int32_t described = cs->humanAcks[s->entity].version != humanChangeCounter[s->entity];
            CodeBits(&c, &described, 1);
            if (described)
                WriteHumanLooks(s->entity);
            WriteHumanState(client, current, s->entity);
            SetSentBit(sent->humans, s->entity);
        } else {
            int32_t described = cs->itemAcks[s->entity].version != itemChangeCounter[s->entity];
            CodeBits(&c, &described, 1);
            if (described)
                WriteItemLinks(s->entity);
            WriteItemState(client, current, s->entity);
            SetSentBit(sent->items, s->entity);
        }
    }

    // 7. Vehicles, the reserved list and traffic cars.
    int32_t vehicleCount = choice.vehicleCount;
    CodeBits(&c, &vehicleCount, VEHICLE_COUNT_BITS);
    for (int k = 0; k < vehicleCount; k++) {
        int32_t v = choice.vehicles[k];
        int32_t level = choice.vehicleLevels[k];
        const Vehicle* ve = &vehicles[v];
        int32_t driver = (ve->aiDriver >= 0 && ve->aiDriver < MAX_AI_DRIVERS) ? ve->aiDriver : -1;
        const VehicleAck& ack = cs->vehicleAcks[v];
        int32_t baseline = ack.tick & SNAPSHOT_RING_MASK;
        const int allowed = BaselineUsable(ack.tick, snapshotTick);
        CodeBits(&c, &v, VEHICLE_INDEX_BITS);
        CodeBits(&c, &level, 2);
        CodeIndex(&c, &driver, VEHICLE_DRIVER_BITS);
        CodeBits(&c, &baseline, BASELINE_BYTE_BITS);
        VehicleSnapshot cur = worldSnapshots[current].vehicles[v];
        CodeVehicleState(&c, &cur, &worldSnapshots[baseline].vehicles[v], allowed);
        int32_t revs = Clamp(ve->engineRevs, 0, (1 << ENGINE_REVS_BITS) - 1);
        CodeBits(&c, &revs, ENGINE_REVS_BITS);
        SetSentBit(sent->vehicles, v);
    }
    int32_t reservedCount = 0;
    CodeBits(&c, &reservedCount, 8);

    WriteTrafficCars(client, &choice);

    // 8. One traffic light; successive snapshots walk the intersections.
    int32_t k = intersectionCount > 0 ? (int32_t)((uint32_t)cs->snapshotAck % (uint32_t)intersectionCount) : 0;
    CodeBits(&c, &k, INTERSECTION_BITS);
    for (int side = 0; side < 4; side++) {
        int32_t light = intersectionCount > 0 ? intersections[k].lights[side] & 3 : 0;
        CodeBits(&c, &light, 2);
    }
    cs->snapshotAck += 1;
}

// [SECTION] Reader

namespace {

SnapshotReceiver& rx = snapshotReceiver;
// A vehicle's driver index from the wire is checked against the driver
// table and then used in the receiver's per-record traffic words.
static_assert(SNAPSHOT_TRAFFIC == MAX_AI_DRIVERS);
// Indices checked against the snapshot tables index the entity tables.
static_assert(SNAPSHOT_HUMANS <= MAX_HUMANS && SNAPSHOT_ITEMS <= MAX_ITEMS && SNAPSHOT_VEHICLES <= MAX_VEHICLES);

void ApplyReceivedChanges()
{
    while (rx.relevanceApply != rx.relevanceWrite) {
        const RelevanceChange& ch = rx.relevance[rx.relevanceApply];
        ReplicationSlot* s = &rx.slots[ch.slot];
        if (ch.op == RELEVANCE_ADD) {
            s->inUse = 1;
            s->kind = ch.kind;
            s->entity = ch.entity;
            // An entity shown anew has no sample yet: samples from an earlier
            // showing would carry it off towards where it was then.
            if (ch.kind == SLOT_KIND_HUMAN) {
                Human* h = &humans[ch.entity];
                h->inUse = 1;
                h->netTick = NO_SAMPLE_TICK;
                h->netPreviousTick = NO_SAMPLE_TICK;
            } else {
                Item* it = &items[ch.entity];
                it->inUse = 1;
                it->type = ch.type;
                it->holderHuman = -1;
                it->parentItem = -1;
                it->screenSlot = -1;
                it->sampleTick = NO_SAMPLE_TICK;
                it->previousSampleTick = NO_SAMPLE_TICK;
            }
        } else if (s->inUse) {
            if (s->kind == SLOT_KIND_HUMAN) {
                humans[s->entity].inUse = 0;
            } else {
                items[s->entity].inUse = 0;
                items[s->entity].screenSlot = -1;
            }
            std::memset(s, 0, sizeof *s);
        }
        rx.relevanceApply = (rx.relevanceApply + 1) & RELEVANCE_RING_MASK;
    }
}

bool ChangeValid(const RelevanceChange* ch)
{
    if (ch->op == RELEVANCE_REMOVE)
        return true;
    if (ch->op != RELEVANCE_ADD)
        return false;
    if (ch->kind == SLOT_KIND_HUMAN)
        return ch->entity < SNAPSHOT_HUMANS;
    if (ch->kind == SLOT_KIND_ITEM)
        return ch->entity < SNAPSHOT_ITEMS && ch->type < 256;
    return false;
}

} // namespace

int ReadWorldSnapshot(WireCoder* c)
{
    // 1. Header: the widths go to the decoder's own parameters only.
    int32_t small = 0, medium = 0, reserved = 0, zeroFlag = 0, tick = 0;
    CodeBits(c, &small, 4);
    CodeBits(c, &medium, 4);
    CodeBits(c, &reserved, 1);
    CodeBits(c, &zeroFlag, 1);
    CodeRaw(c, &tick, 4);
    if (WireFailed(c))
        return 0;
    if (!SetDeltaParameters(&deltaDecode, small, medium, zeroFlag)) {
        RefuseWire(c, "snapshot delta widths");
        return 0;
    }
    snapshotTick = tick;
    rx.lastTick = tick;
    const int current = tick & SNAPSHOT_RING_MASK;
    receivedSnapshots[current].tick = tick;

    // 2. Relevance changes.
    int32_t count = 0, first = 0;
    CodeBits(c, &count, RELEVANCE_COUNT_BITS);
    CodeBits(c, &first, RELEVANCE_COUNT_BITS);
    for (int k = 0; k < count; k++) {
        RelevanceChange ch = {};
        CodeRelevanceChange(c, &ch);
        if (WireFailed(c))
            return 0;
        if (!ChangeValid(&ch)) {
            RefuseWire(c, "relevance change outside the tables");
            return 0;
        }
        const int32_t position = (first + k) & RELEVANCE_RING_MASK;
        rx.relevance[position] = ch;
        if (position == rx.relevanceWrite)
            rx.relevanceWrite = (rx.relevanceWrite + 1) & RELEVANCE_RING_MASK;
    }
    ApplyReceivedChanges();

    // 3. Data streams.
    int32_t streams = 0, streamFirst = 0;
    CodeBits(c, &streams, STREAM_COUNT_BITS);
    CodeBits(c, &streamFirst, STREAM_COUNT_BITS);
    for (int k = 0; k < streams; k++) {
        int32_t record = 0;
        CodeBits(c, &record, STREAM_RECORD_BITS);
        if (WireFailed(c))
            return 0;
        if (record >= MAX_DATA_STREAMS) {
            RefuseWire(c, "data stream record outside the table");
            return 0;
        }
        if (!ReadDataStream(c, record))
            return 0;
        if (((streamFirst + k) & STREAM_QUEUE_MASK) == rx.streamWrite)
            rx.streamWrite = (rx.streamWrite + 1) & STREAM_QUEUE_MASK;
    }

    // 4. Entity slots, in the order of the table both sides keep alike.
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        const ReplicationSlot* s = &rx.slots[i];
        if (!s->inUse)
            continue;
        int32_t isSent = 0, described = 0;
        CodeBits(c, &isSent, 1);
        if (isSent) {
            CodeBits(c, &described, 1);
            if (s->kind == SLOT_KIND_HUMAN) {
                if (described)
                    ReadHumanLooks(c, s->entity);
                ReadHumanState(c, current, s->entity);
                if (!WireFailed(c)) {
                    ShiftHumanSamples(&humans[s->entity]);
                    PlaceReceivedBones(&humans[s->entity]);
                }
            } else {
                if (described)
                    ReadItemLinks(c, s->entity);
                ReadItemState(c, current, s->entity);
            }
        }
        if (WireFailed(c))
            return 0;
    }

    // 5. Vehicles.
    int32_t vehicleCount = 0;
    CodeBits(c, &vehicleCount, VEHICLE_COUNT_BITS);
    for (int k = 0; k < vehicleCount; k++) {
        int32_t v = 0, level = 0, driver = -1, baseline = 0;
        CodeBits(c, &v, VEHICLE_INDEX_BITS);
        CodeBits(c, &level, 2);
        CodeIndex(c, &driver, VEHICLE_DRIVER_BITS);
        CodeBits(c, &baseline, BASELINE_BYTE_BITS);
        if (WireFailed(c))
            return 0;
        if (v >= SNAPSHOT_VEHICLES || driver >= MAX_AI_DRIVERS) {
            RefuseWire(c, "vehicle outside the tables");
            return 0;
        }
        VehicleSnapshot* cur = &receivedSnapshots[current].vehicles[v];
        const VehicleSnapshot ref = receivedSnapshots[baseline].vehicles[v];
        *cur = ref;
        CodeVehicleState(c, cur, &ref, 1);
        int32_t revs = 0;
        CodeBits(c, &revs, ENGINE_REVS_BITS);
        if (WireFailed(c))
            return 0;
        Vehicle* ve = &vehicles[v];
        ve->aiDriver = driver;
        ve->position = DequantizePosition(cur->position);
        UnpackRotation(&ve->rotation, &cur->rotation);
        ve->steerAngle = (float)cur->steering * ANGLE_UNSCALE;
        ve->engineRevs = revs;
        ShiftVehicleSamples(ve);
        // A traffic car that has just become this vehicle: it takes the
        // car's type and paint, and starts at rest where it is now.
        if (ve->inUse && driver != -1 && aiDrivers[driver].vehicleIndex != v) {
            AIDriver* a = &aiDrivers[driver];
            if (rx.trafficDescribed[driver]) {
                ve->type = a->vehicleType;
                ve->spawnKind = a->colour;
            }
            a->vehicleIndex = v;
            ve->previousSample = ve->latestSample;
        }
        // The wheels' skid, spin and previous skid: the client's render blend
        // turns its wheels by the spin.
        for (int w = 0; w < SNAPSHOT_WHEELS && w < VEHICLE_MAX_WHEELS; w++) {
            ve->wheels[w].skid = (float)cur->wheels[w][0] * WHEEL_UNSCALE;
            ve->wheels[w].spin = (float)cur->wheels[w][1] * WHEEL_UNSCALE;
            ve->wheels[w].previousSkid = (float)cur->wheels[w][2] * WHEEL_UNSCALE;
        }
    }
    int32_t reservedCount = 0;
    CodeBits(c, &reservedCount, 8);

    // 6. Traffic cars.
    int32_t trafficCount = 0, trafficSent = 0;
    CodeBits(c, &trafficCount, TRAFFIC_COUNT_BITS);
    CodeBits(c, &trafficSent, TRAFFIC_SENT_BITS);
    if (WireFailed(c))
        return 0;
    if (trafficCount > SNAPSHOT_TRAFFIC) {
        RefuseWire(c, "traffic count above the table");
        return 0;
    }
    aiDriverCount = trafficCount;
    for (int t = 0; t < trafficCount;) {
        int32_t bit = 0;
        CodeBits(c, &bit, 1);
        if (bit == 0) {
            int32_t run = 0;
            CodeBits(c, &run, TRAFFIC_RUN_BITS);
            if (WireFailed(c))
                return 0;
            if (run == 0 || run > trafficCount - t) {
                RefuseWire(c, "traffic run past the table");
                return 0;
            }
            t += run;
            continue;
        }
        TrafficHeader th = {0, 0, 0, 0, 0};
        CodeBits(c, &th.baseline, BASELINE_BYTE_BITS);
        TrafficSnapshot* cur = &receivedSnapshots[current].traffic[t];
        const TrafficSnapshot ref = receivedSnapshots[th.baseline].traffic[t];
        *cur = ref;
        CodeTrafficRecord(c, &th, cur, &ref, 1);
        if (WireFailed(c))
            return 0;
        if (th.described && th.vehicleType >= VEHICLE_TYPE_COUNT) {
            RefuseWire(c, "traffic car of an unknown vehicle type");
            return 0;
        }
        AIDriver* a = &aiDrivers[t];
        rx.trafficHasVehicle[t] = (uint8_t)th.hasVehicle;
        // A record described anew with another type or paint holds another
        // car: its samples of the one before must not give it a speed.
        bool first = !rx.trafficSampled[t];
        if (th.described && rx.trafficDescribed[t] && (a->vehicleType != th.vehicleType || a->colour != th.colour))
            first = true;
        if (th.described) {
            a->vehicleType = th.vehicleType;
            a->colour = th.colour;
            rx.trafficDescribed[t] = 1;
        }
        if (!th.hasVehicle)
            a->vehicleIndex = -1;
        a->position = DequantizePosition(cur->position);
        a->heading = (float)cur->heading * ANGLE_UNSCALE;
        ShiftTrafficSamples(a, first);
        rx.trafficSampled[t] = 1;
        // The vehicle this car has become (named by the vehicle back) wears
        // the car's type and paint.
        const int vi = a->vehicleIndex;
        if (rx.trafficDescribed[t] && vi >= 0 && vi < MAX_VEHICLES && vehicles[vi].inUse &&
            vehicles[vi].aiDriver == t) {
            vehicles[vi].type = a->vehicleType;
            vehicles[vi].spawnKind = a->colour;
        }
        t++;
    }

    // 7. The traffic light.
    int32_t k = 0;
    int32_t lights[4] = {0, 0, 0, 0};
    CodeBits(c, &k, INTERSECTION_BITS);
    for (int side = 0; side < 4; side++)
        CodeBits(c, &lights[side], 2);
    if (WireFailed(c))
        return 0;
    if (intersectionCount > 0) {
        if (k >= intersectionCount) {
            RefuseWire(c, "traffic light of an unknown intersection");
            return 0;
        }
        for (int side = 0; side < 4; side++)
            intersections[k].lights[side] = lights[side];
    }

    // 8. Carry on what this snapshot did not bring; not while a replay runs
    // ahead to a later tick, whose next frames move everything anyway.
    if (!(replayPlaying && gameTick < replaySeekTick))
        ExtrapolateMovingObjects();
    return 1;
}
