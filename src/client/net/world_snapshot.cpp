// World snapshots: the quantized ring and the snapshot section.
//
// [SECTION] Samples
// [SECTION] Building the ring
// [SECTION] Shared layouts
// [SECTION] Receiver
// [SECTION] Sections
// [SECTION] Writer and reader
#include "net/world_snapshot.h"

#include <bit>
#include <cmath>
#include <cstddef>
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
#include "net/state_reuse.h"
#include "records/screen_slot.h"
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

// 255 / pi, taken in double precision: in single precision some angles
// truncate a step further out than the same angle does on the other side.
constexpr double ANGLE_SCALE = 81.16902097686128;
// Its reciprocal, also in double precision, applied before the result is
// rounded to single: a step taken in single precision (pi / 255 in floats
// is one unit in the last place above it) puts more than half of the 511
// angles a unit in the last place off.
constexpr double ANGLE_UNSCALE = 0.01231997119054902;
constexpr float WHEEL_SCALE = 255.0f;
constexpr float WHEEL_UNSCALE = 0.0039215689f;   // 1 / 255

int32_t QuantizeAngle(float radians)
{
    const double scaled = (double)radians * ANGLE_SCALE;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 255.0)
        return 255;
    if (scaled <= -255.0)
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

// The last rest run numbered; numbers are not used twice (0 is an entry
// never built).
uint32_t lastRestRun;

// The rest run of an entry whose values are its first `bytes` bytes, given
// the entry of the same entity one snapshot before and that one's run.
uint32_t RestRun(const void* entry, const void* before, size_t bytes, uint32_t beforeRun)
{
    if (std::memcmp(entry, before, bytes) == 0)
        return beforeRun;
    lastRestRun += 1;
    if (lastRestRun == 0)
        lastRestRun = 1;
    return lastRestRun;
}

// How many records ahead the build asks for the entity it will reach: an
// item or a vehicle record spans pages, so each one's in-use word is a
// miss of its own (its page too), and the walk over a thousand records
// that are mostly out of use waited for every one in turn.
constexpr int BUILD_FETCH_AHEAD = 16;

// Inline: a function that only prefetches counts as free of effects to
// the compiler, which then drops the call.
__attribute__((always_inline)) inline void FetchHumanRotations(const Human* hu)
{
    __builtin_prefetch(&hu->inUse);
    __builtin_prefetch(&hu->position);
    for (int b = 0; b < SNAPSHOT_BONES; b++) {
        __builtin_prefetch(&hu->bones[b].rotation.m[0]);
        __builtin_prefetch(&hu->bones[b].rotation.m[8]);
    }
}

} // namespace

void BuildWorldSnapshot()
{
    WorldSnapshot* s = &worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK];
    const WorldSnapshot* before = &worldSnapshots[(snapshotTick - 1) & SNAPSHOT_RING_MASK];
    s->tick = snapshotTick;
    for (int h = 0; h < SNAPSHOT_HUMANS; h++) {
        const Human* hu = &humans[h];
        if (h + 1 < SNAPSHOT_HUMANS)
            FetchHumanRotations(&humans[h + 1]);
        HumanSnapshot* e = &s->humans[h];
        e->version = humanChangeCounter[h];
        if (!hu->inUse)
            continue;
        QuantizePosition(&hu->position, e->position);
        PackRotationBoth(&e->root, &e->bones[0], &hu->bones[0].rotation, BONE_ROTATION_BITS);
        for (int b = 1; b < SNAPSHOT_BONES; b++)
            PackRotationBits(&e->bones[b], &hu->bones[b].rotation, BONE_ROTATION_BITS);
    }
    for (int i = 0; i < SNAPSHOT_ITEMS; i++) {
        const Item* it = &items[i];
        if (i + BUILD_FETCH_AHEAD < SNAPSHOT_ITEMS)
            __builtin_prefetch(&items[i + BUILD_FETCH_AHEAD].inUse);
        ItemSnapshot* e = &s->items[i];
        e->version = itemChangeCounter[i];
        if (it->inUse) {
            QuantizePosition(&it->position, e->position);
            PackRotation(&e->rotation, &it->rotation);
        }
        // Out of use, the entry keeps the values it held a lap of the ring
        // before; its run follows them all the same.
        e->restRun = RestRun(e, &before->items[i], offsetof(ItemSnapshot, version), before->items[i].restRun);
    }
    for (int v = 0; v < SNAPSHOT_VEHICLES; v++) {
        const Vehicle* ve = &vehicles[v];
        if (v + BUILD_FETCH_AHEAD < SNAPSHOT_VEHICLES)
            __builtin_prefetch(&vehicles[v + BUILD_FETCH_AHEAD].inUse);
        VehicleSnapshot* e = &s->vehicles[v];
        if (ve->inUse) {
            QuantizePosition(&ve->position, e->position);
            PackRotation(&e->rotation, &ve->rotation);
            e->steering = QuantizeAngle(ve->steerAngle);
            // Per wheel: its skid (0..1), its spin speed (-1..1) and the skid
            // of the step before.
            for (int w = 0; w < SNAPSHOT_WHEELS; w++) {
                const bool present = w < ve->wheelCount;
                e->wheels[w][0] = present ? QuantizeWheel(ve->wheels[w].skid, 0) : 0;
                e->wheels[w][1] = present ? QuantizeWheel(ve->wheels[w].spin, -255) : 0;
                e->wheels[w][2] = present ? QuantizeWheel(ve->wheels[w].previousSkid, 0) : 0;
            }
        }
        // Out of use, as an item's.
        e->restRun = RestRun(e, &before->vehicles[v], offsetof(VehicleSnapshot, restRun), before->vehicles[v].restRun);
    }
    for (int t = 0; t < SNAPSHOT_TRAFFIC; t++) {
        const AIDriver* a = &aiDrivers[t];
        if (t + BUILD_FETCH_AHEAD < SNAPSHOT_TRAFFIC)
            __builtin_prefetch(&aiDrivers[t + BUILD_FETCH_AHEAD].position);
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
        e->restRun = RestRun(e, &before->traffic[t], offsetof(TrafficSnapshot, version), before->traffic[t].restRun);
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

// [SECTION] Receiver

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
                NoteItemInUse(ch.entity);
                it->type = ch.type;
                it->holderHuman = -1;
                it->parentItem = -1;
                it->screenSlot = -1;
                it->sampleTick = NO_SAMPLE_TICK;
                it->previousSampleTick = NO_SAMPLE_TICK;
            }
        } else if (ch.op == RELEVANCE_REMOVE && s->inUse) {
            if (s->kind == SLOT_KIND_HUMAN) {
                humans[s->entity].inUse = 0;
            } else {
                // Its screen texture is free at once, for an item shown in
                // the same message.
                Item* it = &items[s->entity];
                if (it->screenSlot >= 0 && it->screenSlot < SCREEN_SLOT_COUNT)
                    screenSlots[it->screenSlot].inUse = 0;
                it->screenSlot = -1;
                it->inUse = 0;
            }
            std::memset(s, 0, sizeof *s);
        }
        rx.relevanceApply = (rx.relevanceApply + 1) & RELEVANCE_RING_MASK;
    }
}

bool ChangeValid(const RelevanceChange* ch)
{
    // Only an entry names an entity; the two kinds above a removal change
    // nothing.
    if (ch->op != RELEVANCE_ADD)
        return true;
    if (ch->kind == SLOT_KIND_HUMAN)
        return ch->entity < SNAPSHOT_HUMANS;
    if (ch->kind == SLOT_KIND_ITEM)
        return ch->entity < SNAPSHOT_ITEMS && ch->type < 256;
    return false;
}

// A received vehicle record into the vehicle table.
void ApplyVehicle(int v, int driver, int32_t revs, const VehicleSnapshot* cur)
{
    Vehicle* ve = &vehicles[v];
    ve->aiDriver = driver;
    ve->position = DequantizePosition(cur->position);
    UnpackRotation(&ve->rotation, &cur->rotation);
    ve->steerAngle = (float)((double)cur->steering * ANGLE_UNSCALE);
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

// A received traffic record into its AI driver (and the vehicle it drives).
void ApplyTrafficCar(int t, const TrafficHeader* th, const TrafficSnapshot* cur)
{
    AIDriver* a = &aiDrivers[t];
    rx.trafficHasVehicle[t] = (uint8_t)th->hasVehicle;
    // A record described anew with another type or paint holds another
    // car: its samples of the one before must not give it a speed.
    bool first = !rx.trafficSampled[t];
    if (th->described && rx.trafficDescribed[t] && (a->vehicleType != th->vehicleType || a->colour != th->colour))
        first = true;
    if (th->described) {
        a->vehicleType = th->vehicleType;
        a->colour = th->colour;
        rx.trafficDescribed[t] = 1;
    }
    if (!th->hasVehicle)
        a->vehicleIndex = -1;
    a->position = DequantizePosition(cur->position);
    a->heading = (float)((double)cur->heading * ANGLE_UNSCALE);
    ShiftTrafficSamples(a, first);
    rx.trafficSampled[t] = 1;
    // The vehicle this car has become (named by the vehicle back) wears
    // the car's type and paint.
    const int vi = a->vehicleIndex;
    if (rx.trafficDescribed[t] && vi >= 0 && vi < MAX_VEHICLES && vehicles[vi].inUse && vehicles[vi].aiDriver == t) {
        vehicles[vi].type = a->vehicleType;
        vehicles[vi].spawnKind = a->colour;
    }
}

} // namespace

// [SECTION] Sections
//
// The section is a fixed sequence of parts, each one function that both
// writes and reads it, walked in the order of SNAPSHOT_SECTIONS. Writing,
// the values come from the host's tables and the choice made for the
// client; reading, each part checks what arrived against the client's
// tables before it applies it, and a part that refuses ends the walk.

namespace {

// One walk over the section, for one client (writing) or by the client
// (reading).
struct SnapshotPass
{
    WireCoder* c;
    int client;                     // writing: the client the section is for
    int current;                    // the ring entry of the snapshot's tick
    const SnapshotChoice* choice;   // writing: what this snapshot carries
};

ClientState* PassClient(const SnapshotPass* p)
{
    VL_ASSERT_INDEX(p->client, CLIENT_STATE_COUNT);
    return &clientStates[p->client];
}

// The delta widths and the tick. This program always writes with its own
// widths; a reader takes them for its decoder's own parameters only.
bool CodeHeaderPart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    int32_t small = 0, medium = 0, reserved = 0, zeroFlag = 0, tick = 0;
    if (!c->reading) {
        small = deltaEncode.smallBits ? deltaEncode.smallBits : DELTA_SMALL_BITS;
        medium = deltaEncode.mediumBits ? deltaEncode.mediumBits : DELTA_MEDIUM_BITS;
        SetDeltaParameters(&deltaEncode, small, medium, 0);
        tick = snapshotTick;
    }
    if (c->reading) {
        CodeBits(c, &small, 4);
        CodeBits(c, &medium, 4);
        CodeBits(c, &reserved, 1);
        CodeBits(c, &zeroFlag, 1);
    } else {
        // The four widths and flags in one field, as the four would go.
        const int32_t field = (small & 15) | (medium & 15) << 4 | (reserved & 1) << 8 | (zeroFlag & 1) << 9;
        WriteBits(&field, 10);
    }
    CodeRaw(c, &tick, 4);
    p->current = tick & SNAPSHOT_RING_MASK;
    if (!c->reading)
        return true;
    if (WireFailed(c))
        return false;
    if (!SetDeltaParameters(&deltaDecode, small, medium, zeroFlag)) {
        RefuseWire(c, "snapshot delta widths");
        return false;
    }
    snapshotTick = tick;
    rx.lastTick = tick;
    receivedSnapshots[p->current].tick = tick;
    return true;
}

// The relevance changes from the first one the client has not confirmed,
// as many as the budget allows; the reader files them in its ring and
// applies the new ones to its slot table.
bool CodeRelevancePart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    const ClientState* cs = c->reading ? nullptr : PassClient(p);
    int32_t count = 0, first = 0;
    if (cs) {
        count = (cs->relevanceWrite - cs->relevanceAck) & RELEVANCE_RING_MASK;
        if (count > SNAPSHOT_MAX_RELEVANCE_CHANGES)
            count = SNAPSHOT_MAX_RELEVANCE_CHANGES;
        first = cs->relevanceAck & RELEVANCE_RING_MASK;
    }
    CodeBits(c, &count, RELEVANCE_COUNT_BITS);
    CodeBits(c, &first, RELEVANCE_COUNT_BITS);
    for (int k = 0; k < count; k++) {
        const int32_t position = (first + k) & RELEVANCE_RING_MASK;
        RelevanceChange ch = cs ? cs->relevance[position] : RelevanceChange{};
        CodeRelevanceChange(c, &ch);
        if (cs)
            continue;
        if (WireFailed(c))
            return false;
        if (!ChangeValid(&ch)) {
            RefuseWire(c, "relevance change outside the tables");
            return false;
        }
        rx.relevance[position] = ch;
        if (position == rx.relevanceWrite)
            rx.relevanceWrite = (rx.relevanceWrite + 1) & RELEVANCE_RING_MASK;
    }
    if (c->reading)
        ApplyReceivedChanges();
    return true;
}

// Data-stream records from the confirmed queue position, within the byte
// budget (at least one); each one's index, then the record.
bool CodeStreamPart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    const ClientState* cs = c->reading ? nullptr : PassClient(p);
    int32_t count = 0, first = 0;
    if (cs) {
        first = cs->streamAck & STREAM_QUEUE_MASK;
        const int32_t queued = (cs->streamWrite - first) & STREAM_QUEUE_MASK;
        for (int bytes = 0; count < queued; count++) {
            bytes += StreamEntryBytes(cs->streamQueue[(first + count) & STREAM_QUEUE_MASK]);
            if (bytes > SNAPSHOT_STREAM_BYTE_BUDGET && count > 0)
                break;
        }
    }
    CodeBits(c, &count, STREAM_COUNT_BITS);
    CodeBits(c, &first, STREAM_COUNT_BITS);
    for (int k = 0; k < count; k++) {
        int32_t record = cs ? cs->streamQueue[(first + k) & STREAM_QUEUE_MASK] : 0;
        CodeBits(c, &record, STREAM_RECORD_BITS);
        if (cs) {
            WriteDataStream(record);
            continue;
        }
        if (WireFailed(c))
            return false;
        if (record >= MAX_DATA_STREAMS) {
            RefuseWire(c, "data stream record outside the table");
            return false;
        }
        if (!ReadDataStream(c, record))
            return false;
        if (((first + k) & STREAM_QUEUE_MASK) == rx.streamWrite)
            rx.streamWrite = (rx.streamWrite + 1) & STREAM_QUEUE_MASK;
    }
    return true;
}

// The set bits of a word, counted inline: the build targets the base
// instruction set, where std::popcount is a library call.
int CountSetBits(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (int)((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// Writes *count 0 bits, as many to a field as a field holds, and sets
// *count to 0.
void WriteZeroBits(WireCoder* c, int32_t* count)
{
    while (*count > 0) {
        const int n = *count < MAX_FIELD_BITS ? *count : MAX_FIELD_BITS;
        int32_t zero = 0;
        CodeBits(c, &zero, n);
        *count -= n;
    }
}

// The state of the entity in a chosen slot after its 1 bit: whether its
// description follows, the description, and its state record.
void WriteChosenSlot(SnapshotPass* p, ClientState* cs, const ReplicationSlot* s, int32_t leftOut)
{
    const int e = s->entity;
    const bool human = s->kind == SLOT_KIND_HUMAN;
    const int32_t described = human ? cs->humanAcks[e].version != humanChangeCounter[e]
                                    : cs->itemAcks[e].version != itemChangeCounter[e];
    // The 0 bits of the slots left out before it, its 1 bit and the
    // described bit, least significant first: one field when they fit.
    const int32_t marks = 1 | described << 1;
    if (leftOut + 2 <= MAX_FIELD_BITS) {
        const int32_t field = marks << leftOut;
        WriteBits(&field, leftOut + 2);
    } else {
        WriteZeroBits(p->c, &leftOut);
        WriteBits(&marks, 2);
    }
    SnapshotSentSet* sent = &cs->sentSets[p->current];
    if (human) {
        if (described)
            WriteHumanLooks(e);
        WriteHumanState(p->client, p->current, e);
        SetSentBit(sent->humans, e);
    } else {
        if (described)
            WriteItemLinks(e);
        WriteItemState(p->client, p->current, e);
        SetSentBit(sent->items, e);
    }
}

// One bit per slot in use, in the order of the slot table both sides keep
// alike; a chosen slot then says whether its description follows, and
// carries its entity's state.
// The acks of the chosen slots' entities, a few of hundreds scattered over
// kilobytes, asked for together before the records are written (as
// FetchChosenTraffic, always inlined).
__attribute__((always_inline)) inline void FetchChosenSlots(const ClientState* cs, const SnapshotChoice* choice)
{
    for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++)
        for (uint32_t bits = choice->slotChosenBits[word] & cs->slotsInUse[word]; bits != 0; bits &= bits - 1) {
            const ReplicationSlot* s = &cs->slots[word * 32 + std::countr_zero(bits)];
            if (s->kind == SLOT_KIND_HUMAN)
                __builtin_prefetch(&cs->humanAcks[s->entity]);
            else
                __builtin_prefetch(&cs->itemAcks[s->entity]);
        }
}

bool CodeSlotPart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    if (!c->reading) {
        // Writing, only the chosen slots are visited, in slot order: the
        // slots in use between two of them are counted from the bits of
        // the slots in use (UpdateAndChooseSnapshotEntities has just made
        // them true), and their 0 bits go out in a few wide fields.
        ClientState* cs = PassClient(p);
        FetchChosenSlots(cs, p->choice);
        int32_t leftOut = 0;
        for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++) {
            uint32_t rest = cs->slotsInUse[word];
            for (uint32_t chosen = p->choice->slotChosenBits[word] & rest; chosen != 0; chosen &= chosen - 1) {
                const int bit = std::countr_zero(chosen);
                const uint32_t before = rest & ((1u << bit) - 1);
                leftOut += CountSetBits(before);
                rest &= ~before & ~(1u << bit);
                WriteChosenSlot(p, cs, &cs->slots[word * 32 + bit], leftOut);
                leftOut = 0;
            }
            leftOut += CountSetBits(rest);
        }
        WriteZeroBits(c, &leftOut);
        return true;
    }
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
        const ReplicationSlot* s = &rx.slots[i];
        if (!s->inUse)
            continue;
        const int e = s->entity;
        int32_t isSent = 0;
        CodeBits(c, &isSent, 1);
        if (isSent) {
            int32_t described = 0;
            CodeBits(c, &described, 1);
            if (s->kind == SLOT_KIND_HUMAN) {
                if (described)
                    ReadHumanLooks(c, e);
                ReadHumanState(c, p->current, e);
                if (!WireFailed(c)) {
                    // The record says only alive or not: full health or none.
                    humans[e].health *= 100;
                    ShiftHumanSamples(&humans[e]);
                    PlaceReceivedBones(&humans[e]);
                }
            } else {
                if (described)
                    ReadItemLinks(c, e);
                ReadItemState(c, p->current, e);
            }
        }
        if (WireFailed(c))
            return false;
    }
    return true;
}

static_assert(VEHICLE_INDEX_BITS + 2 + VEHICLE_DRIVER_BITS + BASELINE_BYTE_BITS <= MAX_FIELD_BITS &&
              1 + TRAFFIC_RUN_BITS <= MAX_FIELD_BITS && INTERSECTION_BITS + 8 <= MAX_FIELD_BITS);

// The chosen vehicles: index, detail level, AI driver and baseline tick,
// the record against that baseline, and the engine revs.
bool CodeVehiclePart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    ClientState* cs = c->reading ? nullptr : PassClient(p);
    int32_t count = cs ? p->choice->vehicleCount : 0;
    CodeBits(c, &count, VEHICLE_COUNT_BITS);
    for (int k = 0; k < count; k++) {
        int32_t v = 0, level = 0, driver = -1, baseline = 0, revs = 0;
        int allowed = 1;
        if (cs) {
            v = p->choice->vehicles[k];
            level = p->choice->vehicleLevels[k];
            const Vehicle* ve = &vehicles[v];
            driver = (ve->aiDriver >= 0 && ve->aiDriver < MAX_AI_DRIVERS) ? ve->aiDriver : -1;
            const VehicleAck& ack = cs->vehicleAcks[v];
            baseline = ack.tick & SNAPSHOT_RING_MASK;
            allowed = BaselineUsable(ack.tick, snapshotTick);
            revs = Clamp(ve->engineRevs, 0, (1 << ENGINE_REVS_BITS) - 1);
        }
        if (cs) {
            // Index, level, driver and baseline in one field, as the four
            // would have been written.
            const int32_t head = (v & ((1 << VEHICLE_INDEX_BITS) - 1)) | (level & 3) << VEHICLE_INDEX_BITS |
                                 (driver & ((1 << VEHICLE_DRIVER_BITS) - 1)) << (VEHICLE_INDEX_BITS + 2) |
                                 (baseline & ((1 << BASELINE_BYTE_BITS) - 1)) << (VEHICLE_INDEX_BITS + 2 + VEHICLE_DRIVER_BITS);
            WriteBits(&head, VEHICLE_INDEX_BITS + 2 + VEHICLE_DRIVER_BITS + BASELINE_BYTE_BITS);
            // The record depends on the baseline's values, not on its tick:
            // a parked vehicle has one record for every baseline (the revs
            // are the step's).
            const VehicleSnapshot* reference = &worldSnapshots[baseline].vehicles[v];
            const int32_t run = (int32_t)reference->restRun;
            if (!WriteReusedState(REUSED_VEHICLE, v, p->current, run, allowed)) {
                const uint32_t from = StateBitCursor();
                VehicleSnapshot cur = worldSnapshots[p->current].vehicles[v];
                CodeVehicleState(c, &cur, reference, allowed);
                CodeBits(c, &revs, ENGINE_REVS_BITS);
                KeepReusedState(REUSED_VEHICLE, v, p->current, run, allowed, from);
            }
            SetSentBit(cs->sentSets[p->current].vehicles, v);
            continue;
        }
        CodeBits(c, &v, VEHICLE_INDEX_BITS);
        CodeBits(c, &level, 2);
        CodeIndex(c, &driver, VEHICLE_DRIVER_BITS);
        CodeBits(c, &baseline, BASELINE_BYTE_BITS);
        if (WireFailed(c))
            return false;
        if (v >= SNAPSHOT_VEHICLES || driver >= MAX_AI_DRIVERS) {
            RefuseWire(c, "vehicle outside the tables");
            return false;
        }
        VehicleSnapshot* cur = &receivedSnapshots[p->current].vehicles[v];
        const VehicleSnapshot ref = receivedSnapshots[baseline].vehicles[v];
        *cur = ref;
        CodeVehicleState(c, cur, &ref, allowed);
        CodeBits(c, &revs, ENGINE_REVS_BITS);
        if (WireFailed(c))
            return false;
        ApplyVehicle(v, driver, revs, cur);
    }
    return true;
}

// A list that this program keeps empty: its count only.
bool CodeReservedPart(SnapshotPass* p)
{
    int32_t count = 0;
    CodeBits(p->c, &count, 8);
    return true;
}

// The first traffic record from `from` on (below count) that is chosen, or
// count: the runs between chosen cars are found a word of bits at a time.
static_assert(SNAPSHOT_TRAFFIC <= ACK_TRAFFIC);
int NextChosenTraffic(const uint32_t* chosen, int from, int count)
{
    for (int word = from >> 5; word * 32 < count; word++) {
        uint32_t bits = chosen[word];
        if (word == from >> 5)
            bits &= ~0u << (from & 31);
        if (bits != 0) {
            const int t = word * 32 + std::countr_zero(bits);
            return t < count ? t : count;
        }
    }
    return count;
}

// The traffic cars: their count, how many are sent, then in record order a
// 1 bit and the record of each sent car, a 0 bit and the length of each run
// of cars between them that are not.
// The chosen cars' acks and the baseline entries they name are far apart
// in memory and long out of the caches: asked for all at once, their
// misses overlap, where the walk below would wait for each in turn.
// Always inlined: a function that only prefetches counts as free of
// effects to the compiler, which then drops the call.
__attribute__((always_inline)) inline void FetchChosenTraffic(const ClientState* cs, const SnapshotChoice* choice)
{
    for (int word = 0; word < ACK_TRAFFIC / 32; word++)
        for (uint32_t bits = choice->trafficChosen[word]; bits != 0; bits &= bits - 1) {
            const int t = word * 32 + std::countr_zero(bits);
            const int32_t tick = cs->trafficAcks[t].tick;
            __builtin_prefetch(&worldSnapshots[tick & SNAPSHOT_RING_MASK].traffic[t]);
        }
}

bool CodeTrafficPart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    ClientState* cs = c->reading ? nullptr : PassClient(p);
    int32_t count = 0, sentCount = 0;
    if (cs) {
        count = Clamp(aiDriverCount, 0, SNAPSHOT_TRAFFIC);
        sentCount = p->choice->trafficCount;
        FetchChosenTraffic(cs, p->choice);
    }
    CodeBits(c, &count, TRAFFIC_COUNT_BITS);
    CodeBits(c, &sentCount, TRAFFIC_SENT_BITS);
    if (!cs) {
        if (WireFailed(c))
            return false;
        if (count > SNAPSHOT_TRAFFIC) {
            RefuseWire(c, "traffic count above the table");
            return false;
        }
        aiDriverCount = count;
    }
    // Writing, a run's field that a sent car follows waits to go out in one
    // field with that car's header.
    static_assert(1 + TRAFFIC_RUN_BITS + 1 + BASELINE_BYTE_BITS <= MAX_FIELD_BITS);
    int32_t lead = 0;
    int leadBits = 0;
    for (int t = 0; t < count;) {
        int32_t bit = 0, run = 0;
        if (cs) {
            run = NextChosenTraffic(p->choice->trafficChosen, t, count) - t;
            bit = run == 0;
        }
        // Writing, the bit and what follows it go out as one field.
        if (!cs)
            CodeBits(c, &bit, 1);
        if (bit == 0) {
            if (cs) {
                const int32_t field = (run & ((1 << TRAFFIC_RUN_BITS) - 1)) << 1;
                if (t + run < count) {
                    lead = field;
                    leadBits = 1 + TRAFFIC_RUN_BITS;
                } else {
                    WriteBits(&field, 1 + TRAFFIC_RUN_BITS);
                }
            } else {
                CodeBits(c, &run, TRAFFIC_RUN_BITS);
                if (WireFailed(c))
                    return false;
                if (run == 0 || run > count - t) {
                    RefuseWire(c, "traffic run past the table");
                    return false;
                }
            }
            t += run;
            continue;
        }
        TrafficHeader th = {0, 0, 0, 0, 0};
        if (cs) {
            const AIDriver* a = &aiDrivers[t];
            const TrafficAck& ack = cs->trafficAcks[t];
            th.baseline = ack.tick & SNAPSHOT_RING_MASK;
            th.hasVehicle = a->vehicleIndex != -1;
            th.described = ack.version != trafficChangeCounter[t];
            th.vehicleType = a->vehicleType & 63;
            th.colour = a->colour & 15;
            const int32_t field = lead | (1 | th.baseline << 1) << leadBits;
            WriteBits(&field, leadBits + 1 + BASELINE_BYTE_BITS);
            lead = 0;
            leadBits = 0;
            // By the baseline's values, as a vehicle's: a car standing still
            // has one record for every baseline.
            const TrafficSnapshot* reference = &worldSnapshots[th.baseline].traffic[t];
            const int32_t run = (int32_t)reference->restRun;
            const int allowed = BaselineUsable(ack.tick, snapshotTick);
            const int32_t variant = th.described | allowed << 1;
            if (!WriteReusedState(REUSED_TRAFFIC, t, p->current, run, variant)) {
                const uint32_t from = StateBitCursor();
                TrafficSnapshot cur = worldSnapshots[p->current].traffic[t];
                CodeTrafficRecord(c, &th, &cur, reference, allowed);
                KeepReusedState(REUSED_TRAFFIC, t, p->current, run, variant, from);
            }
            SetSentBit(cs->sentSets[p->current].traffic, t);
        } else {
            CodeBits(c, &th.baseline, BASELINE_BYTE_BITS);
            TrafficSnapshot* cur = &receivedSnapshots[p->current].traffic[t];
            const TrafficSnapshot ref = receivedSnapshots[th.baseline].traffic[t];
            *cur = ref;
            CodeTrafficRecord(c, &th, cur, &ref, 1);
            if (WireFailed(c))
                return false;
            if (th.described && th.vehicleType >= VEHICLE_TYPE_COUNT) {
                RefuseWire(c, "traffic car of an unknown vehicle type");
                return false;
            }
            ApplyTrafficCar(t, &th, cur);
        }
        t++;
    }
    return true;
}

// One traffic light: an intersection and its four sides. Successive
// snapshots of a client walk the intersections.
bool CodeLightPart(SnapshotPass* p)
{
    WireCoder* c = p->c;
    int32_t k = 0;
    int32_t lights[4] = {0, 0, 0, 0};
    if (!c->reading && intersectionCount > 0) {
        k = (int32_t)((uint32_t)PassClient(p)->snapshotAck % (uint32_t)intersectionCount);
        for (int side = 0; side < 4; side++)
            lights[side] = intersections[k].lights[side] & 3;
    }
    if (!c->reading) {
        // The intersection and its four sides in one field, as the five would go.
        int32_t field = k & ((1 << INTERSECTION_BITS) - 1);
        for (int side = 0; side < 4; side++)
            field |= (lights[side] & 3) << (INTERSECTION_BITS + 2 * side);
        WriteBits(&field, INTERSECTION_BITS + 8);
        return true;
    }
    CodeBits(c, &k, INTERSECTION_BITS);
    for (int side = 0; side < 4; side++)
        CodeBits(c, &lights[side], 2);
    if (WireFailed(c))
        return false;
    if (intersectionCount > 0) {
        if (k >= intersectionCount) {
            RefuseWire(c, "traffic light of an unknown intersection");
            return false;
        }
        for (int side = 0; side < 4; side++)
            intersections[k].lights[side] = lights[side];
    }
    return true;
}

// The parts in wire order. Each returns false when a reader refuses what
// arrived (the rest of the message cannot be read then); a writer's part
// always returns true.
using SnapshotPart = bool (*)(SnapshotPass* p);
const SnapshotPart SNAPSHOT_SECTIONS[] = {
    CodeHeaderPart,
    CodeRelevancePart,
    CodeStreamPart,
    CodeSlotPart,
    CodeVehiclePart,
    CodeReservedPart,
    CodeTrafficPart,
    CodeLightPart,
};

bool WalkSections(SnapshotPass* p)
{
    for (const SnapshotPart part : SNAPSHOT_SECTIONS)
        if (!part(p))
            return false;
    return true;
}

} // namespace

// [SECTION] Writer and reader

void WriteTrafficCars(int client, const SnapshotChoice* choice)
{
    WireCoder c = WireWriter();
    SnapshotPass p = {&c, client, snapshotTick & SNAPSHOT_RING_MASK, choice};
    CodeTrafficPart(&p);
}

void WriteWorldSnapshot(int client, int player)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];

    // The viewpoint: the client's own living human, else its camera.
    int own = -1;
    Vec3 viewpoint = cs->viewpoint;
    if (player >= 0 && player < MAX_PLAYERS) {
        const int h = players[player].humanIndex;
        if (h >= 0 && h < MAX_HUMANS && humans[h].inUse && humans[h].health >= 1) {
            own = h;
            viewpoint = humans[h].position;
        }
    }
    // What the client sees changes first; then what this snapshot carries
    // is chosen (which queues the data streams of nearby items), and this
    // tick's sent set starts empty for the parts to mark what they carry.
    static SnapshotChoice choice;
    UpdateAndChooseSnapshotEntities(client, own, &viewpoint, &choice);
    const int current = snapshotTick & SNAPSHOT_RING_MASK;
    std::memset(&cs->sentSets[current], 0, sizeof cs->sentSets[current]);

    WireCoder c = WireWriter();
    SnapshotPass p = {&c, client, current, &choice};
    WalkSections(&p);
    // The next snapshot shows the next traffic light.
    cs->snapshotAck += 1;
}

int ReadWorldSnapshot(WireCoder* c)
{
    SnapshotPass p = {c, -1, 0, nullptr};
    if (!WalkSections(&p))
        return 0;
    // Carry on what this snapshot did not bring; not while a replay runs
    // ahead to a later tick, whose next frames move everything anyway.
    if (!(replayPlaying && gameTick < replaySeekTick))
        ExtrapolateMovingObjects();
    return 1;
}
