// Snapshot scheduling.
//
// [SECTION] The step's view of the world
// [SECTION] Relevance
// [SECTION] Priorities and choice
// [SECTION] Acknowledgements
#include "net/snapshot_schedule.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "foundation/invariant.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "net/data_stream.h"
#include "net/rank_selection.h"
#include "net/state_records.h"
#include "records/vehicle_type_names.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"

namespace {

// Items enter strictly inside 256 units and leave strictly beyond 264,
// measured as squared distances in single precision (no root to round).
constexpr float RELEVANCE_ADD_SQUARED = RELEVANCE_ADD_RANGE * RELEVANCE_ADD_RANGE;
constexpr float RELEVANCE_REMOVE_SQUARED = RELEVANCE_REMOVE_RANGE * RELEVANCE_REMOVE_RANGE;
constexpr float MAX_COUNTED_SPEED = 1.0f / 60.0f;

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

// [SECTION] The step's view of the world
//
// What the relevance and the choice of every client read of the entity
// tables, gathered once a step into small arrays: a Human or an Item record
// is kilobytes long, so reading a few of its fields for each of 255 clients
// walked hundreds of scattered cache lines per client. The view also holds
// what does not depend on the client (a vehicle's steering and speed
// divisors), computed with the very same single-precision operations.

// What the relevance and the choice read of an item for every client, in
// one record of 16 bytes (one load of four lanes): the distance rule folded
// into an owner to match and a fixed increment.
enum ItemLookBits
{
    ITEM_LOOK_VISIBLE = 1,   // in use and not concealed
    ITEM_LOOK_STREAMS = 2,   // some data-stream slot filled
};
struct ItemLook
{
    Vec3 position;
    // The human whose own item it is while in the hands, else -2 (matches
    // no one). A client's own human is a human index (or -1), so a holder
    // past the humans' table matches no one either.
    int16_t ownMatch;
    uint8_t fixedIncrement;  // 16 for an item asleep or pocketed, 0 by distance
    uint8_t bits;            // ItemLookBits
};
static_assert(sizeof(ItemLook) == 16 && offsetof(ItemLook, ownMatch) == 12 && offsetof(ItemLook, fixedIncrement) == 14 &&
              offsetof(ItemLook, bits) == 15);

struct ScheduleView
{
    uint8_t humanLive[MAX_HUMANS];
    // Where each human stands, and 2 in a vehicle (counts twice as far) else
    // 1, by coordinate: every client's increments are worked out four
    // humans at a time (HumanIncrements).
    alignas(16) float humanX[MAX_HUMANS];
    alignas(16) float humanY[MAX_HUMANS];
    alignas(16) float humanZ[MAX_HUMANS];
    alignas(16) float humanDistanceScales[MAX_HUMANS];
    alignas(16) int32_t humanLiveMasks[MAX_HUMANS];   // all ones for a live human, else 0
    int32_t liveHumans[MAX_HUMANS];          // in use, ascending
    int32_t liveHumanCount;
    int32_t humanSpan;                       // past the last live human, a multiple of 4
    uint32_t liveHumanBits[MAX_HUMANS / 32];

    alignas(16) ItemLook itemLooks[MAX_ITEMS];
    int32_t itemTypes[MAX_ITEMS];
    int32_t visibleItems[MAX_ITEMS];         // ascending
    int32_t visibleItemCount;
    uint32_t visibleItemBits[MAX_ITEMS / 32];

    // The vehicle records that compete, ascending; by coordinate, as the
    // humans' (VehicleIncrements).
    int32_t vehicleCount;
    int32_t vehicleRecords[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) float vehicleX[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) float vehicleY[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) float vehicleZ[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) float vehicleSteerDivisors[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) float vehicleSpeedDivisors[SNAPSHOT_VEHICLE_RECORDS];
    alignas(16) int32_t vehicleWideMasks[SNAPSHOT_VEHICLE_RECORDS];   // all ones for type 13: near within 12 units

    int32_t trafficCount;
    // By coordinate, as the humans' (TrafficIncrements).
    alignas(16) float trafficX[ACK_TRAFFIC];
    alignas(16) float trafficY[ACK_TRAFFIC];
    alignas(16) float trafficZ[ACK_TRAFFIC];
    alignas(16) float trafficSteerDivisors[ACK_TRAFFIC];
    alignas(16) float trafficSpeedDivisors[ACK_TRAFFIC];
};

ScheduleView view;

// The lists a choice ranks. Each client keeps a floor per list from its
// last choice: the priorities of the entities left out change little from
// one tick to the next, so a floor a little under the best one left out
// lets through few more than are kept. Any floor gives the same choice;
// a floor too high only costs the partition of all the ranks.
enum RankList
{
    RANK_HUMANS = 0,
    RANK_ITEMS = 1,
    RANK_VEHICLES = 2,
    RANK_TRAFFIC = 3,
    RANK_LIST_COUNT = 4,
};

// What a client's last walk in a step left for the fetches ahead of its
// next one: where its slots in use ended and the first few items they
// showed (whose acks each item slot's rank reads). Read a client ahead,
// where the record's own bits are not in the caches yet; a little stale,
// which only makes a fetch miss its mark.
constexpr int WALK_HINT_ITEMS = 14;
struct WalkHint
{
    int16_t slotEnd;       // one past the last slot in use
    int16_t itemCount;
    int16_t items[WALK_HINT_ITEMS];
};

// A client's own state of the schedule in one cache line, which the
// choice ahead of its own asks for.
struct ClientSchedule
{
    uint64_t rankFloors[RANK_LIST_COUNT];
    WalkHint hint;
};
static_assert(sizeof(ClientSchedule) == 64);

alignas(64) ClientSchedule clientSchedules[CLIENT_STATE_COUNT];

int32_t stepOpen;
// Counts the steps begun; not reset, so that a number never comes back.
uint32_t stepSerial;

void GatherView(ScheduleView* w)
{
    w->liveHumanCount = 0;
    std::memset(w->liveHumanBits, 0, sizeof w->liveHumanBits);
    std::memset(w->visibleItemBits, 0, sizeof w->visibleItemBits);
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human* hu = &humans[h];
        w->humanLive[h] = hu->inUse != 0;
        // A distance times 1 is the distance itself, bit for bit.
        w->humanX[h] = hu->position.x;
        w->humanY[h] = hu->position.y;
        w->humanZ[h] = hu->position.z;
        w->humanDistanceScales[h] = hu->vehicleIndex >= 0 ? 2.0f : 1.0f;
        w->humanLiveMasks[h] = hu->inUse ? -1 : 0;
        if (hu->inUse) {
            w->liveHumans[w->liveHumanCount++] = h;
            SetSentBit(w->liveHumanBits, h);
        }
    }
    w->humanSpan = w->liveHumanCount > 0 ? (w->liveHumans[w->liveHumanCount - 1] + 4) & ~3 : 0;
    w->visibleItemCount = 0;
    for (int n = 0; n < MAX_ITEMS; n++) {
        const Item* it = &items[n];
        const bool visible = it->inUse != 0 && !it->concealed;
        // Held in a slot past the hands: 16 always. In the hands: its
        // holder's own. Asleep: 16 unless its holder's own. Else by distance.
        const bool held = it->holderHuman >= 0;
        const bool pocketed = held && it->slot > 2;
        ItemLook* look = &w->itemLooks[n];
        look->position = it->position;
        look->ownMatch = (int16_t)(held && !pocketed && it->holderHuman < MAX_HUMANS ? it->holderHuman : -2);
        look->fixedIncrement = pocketed || it->asleep ? 16 : 0;
        look->bits = (uint8_t)((visible ? ITEM_LOOK_VISIBLE : 0) |
                               ((it->streamBits[0] | it->streamBits[1]) != 0 ? ITEM_LOOK_STREAMS : 0));
        w->itemTypes[n] = it->type;
        if (visible) {
            w->visibleItems[w->visibleItemCount++] = n;
            SetSentBit(w->visibleItemBits, n);
        }
    }
    w->vehicleCount = 0;
    for (int v = 0; v < SNAPSHOT_VEHICLE_RECORDS; v++) {
        const Vehicle* ve = &vehicles[v];
        if (!ve->inUse || ve->vehicleClass == 3)
            continue;
        const int k = w->vehicleCount++;
        float s = Length(&ve->velocity);
        if (s > MAX_COUNTED_SPEED)
            s = MAX_COUNTED_SPEED;
        w->vehicleRecords[k] = v;
        w->vehicleX[k] = ve->position.x;
        w->vehicleY[k] = ve->position.y;
        w->vehicleZ[k] = ve->position.z;
        w->vehicleSteerDivisors[k] = std::fabs(ve->steer) * 4.0f + 1.0f;
        w->vehicleSpeedDivisors[k] = 240.0f * s + 1.0f;
        w->vehicleWideMasks[k] = ve->type == VEHICLE_TRAIN ? -1 : 0;
    }
    // The lanes past the last vehicle, which the increments four at a time
    // work out and nobody reads, hold numbers that raise no flag.
    for (int k = w->vehicleCount; k < SNAPSHOT_VEHICLE_RECORDS && k % 4 != 0; k++) {
        w->vehicleX[k] = w->vehicleY[k] = w->vehicleZ[k] = 0.0f;
        w->vehicleSteerDivisors[k] = w->vehicleSpeedDivisors[k] = 1.0f;
        w->vehicleWideMasks[k] = 0;
    }
    w->trafficCount = aiDriverCount < 0 ? 0 : (aiDriverCount > ACK_TRAFFIC ? ACK_TRAFFIC : aiDriverCount);
    for (int t = 0; t < w->trafficCount; t++) {
        const AIDriver* a = &aiDrivers[t];
        float s = Length(&a->velocity);
        if (s > MAX_COUNTED_SPEED)
            s = MAX_COUNTED_SPEED;
        w->trafficX[t] = a->position.x;
        w->trafficY[t] = a->position.y;
        w->trafficZ[t] = a->position.z;
        w->trafficSteerDivisors[t] = std::fabs(a->steer) * 4.0f + 1.0f;
        w->trafficSpeedDivisors[t] = 240.0f * s + 1.0f;
    }
}

// The open step's view, or a fresh one for a call outside a step.
const ScheduleView* CurrentView()
{
    if (!stepOpen)
        GatherView(&view);
    return &view;
}

} // namespace

uint32_t openSnapshotStep;

void BeginSnapshotStep()
{
    VL_ASSERT(!stepOpen);
    GatherView(&view);
    stepOpen = 1;
    stepSerial += 1;
    if (stepSerial == 0)
        stepSerial = 1;
    openSnapshotStep = stepSerial;
}

void EndSnapshotStep()
{
    VL_ASSERT(stepOpen);
    stepOpen = 0;
    openSnapshotStep = 0;
}

void ResetSnapshotSchedule()
{
    stepOpen = 0;
    openSnapshotStep = 0;
    std::memset(clientSchedules, 0, sizeof clientSchedules);
}

// [SECTION] Relevance

namespace {

static_assert(MAX_HUMANS == ACK_HUMANS && MAX_ITEMS == ACK_ITEMS);

// Outside a step the slot table may have been filled by other means than
// relevance changes: its bits are built again from it.
void SyncSlotsInUse(ClientState* cs)
{
    if (stepOpen)
        return;
    std::memset(cs->slotsInUse, 0, sizeof cs->slotsInUse);
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++)
        if (cs->slots[i].inUse)
            SetSentBit(cs->slotsInUse, i);
}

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
            SetSentBit(cs->slotsInUse, ch.slot);
        } else {
            std::memset(s, 0, sizeof *s);
            cs->slotsInUse[ch.slot >> 5] &= ~(1u << (ch.slot & 31));
        }
        cs->relevanceApply = (cs->relevanceApply + 1) & RELEVANCE_RING_MASK;
    }
}

// The first slot from `from` on that is not in use, or -1.
int FreeSlot(const ClientState* cs, int from)
{
    for (int word = from >> 5; word < REPLICATION_SLOT_COUNT / 32; word++) {
        uint32_t free = ~cs->slotsInUse[word];
        if (word == from >> 5)
            free &= ~0u << (from & 31);
        if (free != 0)
            return word * 32 + std::countr_zero(free);
    }
    return -1;
}

} // namespace

void UpdateClientRelevance(int client, const Vec3* viewpoint)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    const ScheduleView* w = CurrentView();
    const bool recorder = client == REPLAY_RECORDER_CLIENT;
    SyncSlotsInUse(cs);
    ApplyQueuedChanges(cs);

    // The entities this client's slots go on showing after the removals.
    uint32_t humanShown[MAX_HUMANS / 32] = {};
    uint32_t itemShown[MAX_ITEMS / 32] = {};

    for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++)
        for (uint32_t bits = cs->slotsInUse[word]; bits != 0; bits &= bits - 1) {
            const int i = word * 32 + std::countr_zero(bits);
            ReplicationSlot* s = &cs->slots[i];
            bool keep;
            if (s->kind == SLOT_KIND_HUMAN) {
                keep = w->humanLive[s->entity] != 0;
            } else {
                // A concealed item is out of sight wherever it is.
                const ItemLook* look = &w->itemLooks[s->entity];
                keep = (look->bits & ITEM_LOOK_VISIBLE) != 0 &&
                       (recorder || SquaredDistance(&look->position, viewpoint) <= RELEVANCE_REMOVE_SQUARED);
            }
            if (keep) {
                SetSentBit(s->kind == SLOT_KIND_HUMAN ? humanShown : itemShown, s->entity);
                continue;
            }
            const RelevanceChange change = {i, RELEVANCE_REMOVE, s->kind, 0, s->entity};
            if (QueueChange(cs, &change))
                ApplyQueuedChanges(cs);
            else
                SetSentBit(s->kind == SLOT_KIND_HUMAN ? humanShown : itemShown, s->entity);
        }

    // The live humans and visible items not shown yet, in ascending order
    // while free slots last.
    int slot = FreeSlot(cs, 0);
    for (int word = 0; word < MAX_HUMANS / 32; word++)
        for (uint32_t bits = w->liveHumanBits[word] & ~humanShown[word]; bits != 0 && slot >= 0; bits &= bits - 1) {
            const int h = word * 32 + std::countr_zero(bits);
            const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_HUMAN, 0, h};
            if (!QueueChange(cs, &change))
                return;
            ApplyQueuedChanges(cs);
            slot = FreeSlot(cs, slot + 1);
        }
    for (int word = 0; word < MAX_ITEMS / 32; word++)
        for (uint32_t bits = w->visibleItemBits[word] & ~itemShown[word]; bits != 0 && slot >= 0; bits &= bits - 1) {
            const int n = word * 32 + std::countr_zero(bits);
            if (!recorder && !(SquaredDistance(&w->itemLooks[n].position, viewpoint) < RELEVANCE_ADD_SQUARED))
                continue;
            const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_ITEM, w->itemTypes[n], n};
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

// The rank of an entry: its priority (as an unsigned key) above, its index
// below, so that of equal priorities the later entry ranks first. Every
// rank is distinct, so the highest few are one set whatever way they are
// found.
uint64_t Rank(int32_t priority, int index)
{
    return ((uint64_t)(uint32_t)priority << 32) | (uint32_t)index;
}

int RankIndex(uint64_t rank)
{
    return (int)(uint32_t)rank;
}

// The ranks offered, of which the highest `keep` are kept: all are
// gathered, then one partition finds the highest (a heap of the highest
// so far cost a few steps down it for most offers, as the priorities that
// grow every tick keep passing its lowest). The partition's compares go
// either way at random, so its cost is mostly mispredicted branches, and
// it grows with the ranks it is given: those at or above a floor are
// also gathered apart (near), and when they are at least `keep`, the
// highest of all are among them and only they are partitioned.
struct TopRanks
{
    int32_t count;
    int32_t keep;
    int32_t nearCount;
    uint64_t floor;
    uint64_t ranks[REPLICATION_SLOT_COUNT];
    uint64_t near[REPLICATION_SLOT_COUNT];
};

static_assert(SNAPSHOT_VEHICLE_RECORDS <= REPLICATION_SLOT_COUNT && ACK_TRAFFIC <= REPLICATION_SLOT_COUNT);

void StartRanks(TopRanks* top, int keep, uint64_t floor)
{
    VL_ASSERT(keep >= 1 && keep <= SNAPSHOT_VEHICLE_RECORDS);
    // A floor is a whole priority (NextRankFloor), which the offers of
    // four ranks at once compare by priority alone.
    VL_ASSERT((uint32_t)floor == 0);
    top->count = 0;
    top->keep = keep;
    top->nearCount = 0;
    top->floor = floor;
}

// Offers rank r at *count of top, and at *nearCount of its near ranks
// when it reaches the floor (stored either way, counted only then: no
// branch). The counts are the caller's locals.
__attribute__((always_inline)) inline void OfferRank(TopRanks* top, int32_t* count, int32_t* nearCount, uint64_t r)
{
    top->ranks[(*count)++] = r;
    top->near[*nearCount] = r;
    *nearCount += r >= top->floor;
}

// The floor of a list as four lanes for OfferRanks: its priority, with
// the sign bit flipped for a signed compare that orders as unsigned.
inline __m128i BiasedFloor(const TopRanks* top)
{
    return _mm_set1_epi32((int32_t)((uint32_t)(top->floor >> 32) ^ 0x80000000u));
}

// For the lanes of four ranks that reach a floor (bit k for lane k):
// the place of each lane among the near ranks, and how many they are.
struct NearPlaces
{
    uint8_t at[4];
    uint8_t count;
};

constexpr NearPlaces NearPlacesOf(int reach)
{
    NearPlaces p = {};
    for (int k = 0; k < 4; k++) {
        p.at[k] = p.count;
        p.count = (uint8_t)(p.count + ((reach >> k) & 1));
    }
    return p;
}

constexpr NearPlaces NEAR_PLACES[16] = {
    NearPlacesOf(0),  NearPlacesOf(1),  NearPlacesOf(2),  NearPlacesOf(3),  NearPlacesOf(4),  NearPlacesOf(5),
    NearPlacesOf(6),  NearPlacesOf(7),  NearPlacesOf(8),  NearPlacesOf(9),  NearPlacesOf(10), NearPlacesOf(11),
    NearPlacesOf(12), NearPlacesOf(13), NearPlacesOf(14), NearPlacesOf(15),
};

// OfferRank of four entries at once: the ranks of priorities[k] at index
// + k, all stored at *count, those at or above the floor (biasedFloor,
// BiasedFloor of top) also at *nearCount, in lane order, without a branch.
__attribute__((always_inline)) inline void OfferRanks(TopRanks* top, int32_t* count, int32_t* nearCount,
                                                      __m128i priorities, int index, __m128i biasedFloor)
{
    const __m128i indices = _mm_add_epi32(_mm_set1_epi32(index), _mm_setr_epi32(0, 1, 2, 3));
    // Index in the low half, priority in the high half of each 64-bit lane: Rank.
    const __m128i low = _mm_unpacklo_epi32(indices, priorities);
    const __m128i high = _mm_unpackhi_epi32(indices, priorities);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&top->ranks[*count]), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&top->ranks[*count + 2]), high);
    *count += 4;
    const __m128i below = _mm_cmpgt_epi32(biasedFloor, _mm_xor_si128(priorities, _mm_set1_epi32(INT32_MIN)));
    // Each lane goes after the lanes before it that reach the floor; one
    // that does not is written over by the next (or left past the count).
    const NearPlaces* places = &NEAR_PLACES[~_mm_movemask_ps(_mm_castsi128_ps(below)) & 0xF];
    uint64_t* near = &top->near[*nearCount];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(near), low);
    _mm_storeh_pd(reinterpret_cast<double*>(&near[places->at[1]]), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&near[places->at[2]]), high);
    _mm_storeh_pd(reinterpret_cast<double*>(&near[places->at[3]]), _mm_castsi128_pd(high));
    *nearCount += places->count;
}

// AddPriority of four lanes, each increment at least 0 (and so the top
// less it no overflow): the top where the priority is above the top less
// the increment, else the sum, which then cannot overflow.
inline __m128i AddPriorities(__m128i priorities, __m128i increments)
{
    const __m128i top = _mm_set1_epi32(0x3FFFFFFF);
    const __m128i over = _mm_cmpgt_epi32(priorities, _mm_sub_epi32(top, increments));
    return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, _mm_add_epi32(priorities, increments)));
}

// The floor of the next choice from the best rank left out now: an
// eighth of its priority under it.
uint64_t NextRankFloor(uint64_t bestLeftOut)
{
    const uint32_t priority = (uint32_t)(bestLeftOut >> 32);
    return (uint64_t)(priority - priority / 8) << 32;
}

// Leaves the highest `keep` of the offered ranks, in no order, and sets
// *floor for the next choice of the list.
void KeepTopRanks(TopRanks* top, uint64_t* floor)
{
    if (top->count <= top->keep)
        return;
    uint64_t* ranks = top->ranks;
    int32_t count = top->count;
    if (top->nearCount >= top->keep) {
        ranks = top->near;
        count = top->nearCount;
    }
    if (count > top->keep) {
        SelectHighestRanks(ranks, count, top->keep);
        uint64_t best = 0;
        for (int32_t k = top->keep; k < count; k++)
            best = std::max(best, ranks[k]);
        *floor = NextRankFloor(best);
    }
    if (ranks != top->ranks)
        std::memcpy(top->ranks, ranks, sizeof ranks[0] * (size_t)top->keep);
    top->count = top->keep;
}

// The kept ranks highest first.
void SortRanks(TopRanks* top)
{
    std::sort(top->ranks, top->ranks + top->count, std::greater<uint64_t>());
}

static_assert(MAX_HUMANS % 4 == 0 && ACK_TRAFFIC % 4 == 0);

// Four squared distances from the viewpoint (vx, vy, vz), summed in the
// order SquaredDistance sums them; each lane's operations are the single
// precision ones of the one-at-a-time form, so the bits are the same.
inline __m128 SquaredDistances(__m128 x, __m128 y, __m128 z, __m128 vx, __m128 vy, __m128 vz)
{
    const __m128 dx = _mm_sub_ps(x, vx), dy = _mm_sub_ps(y, vy), dz = _mm_sub_ps(z, vz);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
}

// (int32_t)(256 - x) of four lanes, at least floor: the conversion
// truncates as the cast does, and a lane outside the integers (or not a
// number) comes out as the lowest integer, as the cast's instruction gives.
inline __m128i IncrementsAtLeast(__m128 x, int32_t floor)
{
    const __m128i increment = _mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(256.0f), x));
    const __m128i least = _mm_set1_epi32(floor);
    const __m128i under = _mm_cmplt_epi32(increment, least);
    return _mm_or_si128(_mm_and_si128(under, least), _mm_andnot_si128(under, increment));
}

// Every human's increment (of those from `from` to `to`, multiples of 4)
// for a client at viewpoint whose own human is own (-1 none): 256 less its
// distance (twice that in a vehicle), at least 16; the own human's is
// OWN_PRIORITY.
// liveIncrements, when not null, gets the same for the live humans and -1
// for the others: the walk's test of four human slots at once.
void HumanIncrements(const ScheduleView* w, int own, const Vec3* viewpoint, int32_t* increments,
                     int32_t* liveIncrements = nullptr, int from = 0, int to = MAX_HUMANS)
{
    const __m128 vx = _mm_set1_ps(viewpoint->x), vy = _mm_set1_ps(viewpoint->y), vz = _mm_set1_ps(viewpoint->z);
    for (int h = from; h < to; h += 4) {
        const __m128 d2 = SquaredDistances(_mm_load_ps(&w->humanX[h]), _mm_load_ps(&w->humanY[h]),
                                           _mm_load_ps(&w->humanZ[h]), vx, vy, vz);
        const __m128 d = _mm_mul_ps(_mm_sqrt_ps(d2), _mm_load_ps(&w->humanDistanceScales[h]));
        const __m128i increment = IncrementsAtLeast(d, 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&increments[h]), increment);
        if (liveIncrements != nullptr) {
            const __m128i live = _mm_load_si128(reinterpret_cast<const __m128i*>(&w->humanLiveMasks[h]));
            _mm_store_si128(reinterpret_cast<__m128i*>(&liveIncrements[h]),
                            _mm_or_si128(_mm_and_si128(live, increment), _mm_andnot_si128(live, _mm_set1_epi32(-1))));
        }
    }
    if (own >= from && own < to) {
        increments[own] = OWN_PRIORITY;
        if (liveIncrements != nullptr && w->humanLive[own])
            liveIncrements[own] = OWN_PRIORITY;
    }
}

// Every traffic car's increment (of the first w->trafficCount, rounded up
// to four) for a client at viewpoint: 256 less half its distance, the
// distance shortened by its steering and its speed, at least 16.
void TrafficIncrements(const ScheduleView* w, const Vec3* viewpoint, int32_t* increments)
{
    const __m128 vx = _mm_set1_ps(viewpoint->x), vy = _mm_set1_ps(viewpoint->y), vz = _mm_set1_ps(viewpoint->z);
    const __m128 half = _mm_set1_ps(0.5f);
    for (int t = 0; t < w->trafficCount; t += 4) {
        const __m128 d2 = SquaredDistances(_mm_load_ps(&w->trafficX[t]), _mm_load_ps(&w->trafficY[t]),
                                           _mm_load_ps(&w->trafficZ[t]), vx, vy, vz);
        const __m128 d = _mm_div_ps(_mm_sqrt_ps(d2), _mm_load_ps(&w->trafficSteerDivisors[t]));
        const __m128 x = _mm_div_ps(_mm_mul_ps(half, d), _mm_load_ps(&w->trafficSpeedDivisors[t]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&increments[t]), IncrementsAtLeast(x, 16));
    }
}

// Every vehicle's increment (of the first w->vehicleCount, rounded up to
// four) for a client at viewpoint: 256 less its distance shortened by its
// steering and then its speed, at least 32; 1024 within 4 units (a train
// within 12).
void VehicleIncrements(const ScheduleView* w, const Vec3* viewpoint, int32_t* increments)
{
    static_assert(SNAPSHOT_VEHICLE_RECORDS % 4 == 0);
    const __m128 vx = _mm_set1_ps(viewpoint->x), vy = _mm_set1_ps(viewpoint->y), vz = _mm_set1_ps(viewpoint->z);
    for (int k = 0; k < w->vehicleCount; k += 4) {
        const __m128 d2 = SquaredDistances(_mm_load_ps(&w->vehicleX[k]), _mm_load_ps(&w->vehicleY[k]),
                                           _mm_load_ps(&w->vehicleZ[k]), vx, vy, vz);
        const __m128 d = _mm_div_ps(_mm_sqrt_ps(d2), _mm_load_ps(&w->vehicleSteerDivisors[k]));
        const __m128i far = IncrementsAtLeast(_mm_div_ps(d, _mm_load_ps(&w->vehicleSpeedDivisors[k])), 32);
        const __m128i wide = _mm_load_si128(reinterpret_cast<const __m128i*>(&w->vehicleWideMasks[k]));
        const __m128i near = _mm_or_si128(
            _mm_castps_si128(_mm_cmplt_ps(d2, _mm_set1_ps(16.0f))),
            _mm_and_si128(wide, _mm_castps_si128(_mm_cmplt_ps(d2, _mm_set1_ps(144.0f)))));
        _mm_store_si128(reinterpret_cast<__m128i*>(&increments[k]),
                        _mm_or_si128(_mm_and_si128(near, _mm_set1_epi32(1024)), _mm_andnot_si128(near, far)));
    }
}

int32_t ItemIncrement(const ItemLook* look, int own, float d)
{
    if (look->ownMatch == own)
        return OWN_PRIORITY;
    if (look->fixedIncrement != 0)
        return look->fixedIncrement;
    const int32_t increment = (int32_t)(256.0f - d);
    return increment < 16 ? 16 : increment;
}

TopRanks humanTop, itemTop, vehicleTop, trafficTop;

// A client's walk of its slots in use (not the recorder's): each slot's
// priority grows and its rank is offered; the items whose data streams are
// due are listed by slot, for the caller to queue in slot order. The walk
// is a local of its caller, and its counts stay in registers: counts in
// memory were loaded again after every priority stored.
struct ClientChoice
{
    ClientState* cs;
    const ScheduleView* w;
    int own;
    const Vec3* viewpoint;
    int16_t* streamSlots;
    const int32_t* humanIncrements;   // HumanIncrements of this client
    const int32_t* liveHumanIncrements;   // the same for the live humans, -1 for the others
    int32_t humanCount;    // ranks offered to humanTop
    int32_t itemCount;     // ranks offered to itemTop
    int32_t streamCount;
    int32_t humanNear;     // of them, at or above the list's floor
    int32_t itemNear;
    int32_t humanSpan;     // the humans below it have their increments worked out
};

int16_t dueStreamSlots[REPLICATION_SLOT_COUNT];
alignas(16) int32_t humanIncrements[MAX_HUMANS];
alignas(16) int32_t liveHumanIncrements[MAX_HUMANS];
// The step whose humans past the last live one have -1 in liveHumanIncrements.
uint32_t liveSpanStep;

// The counts of a finished walk into the rank lists.
void EndClientWalk(const ClientChoice* cc)
{
    humanTop.count = cc->humanCount;
    itemTop.count = cc->itemCount;
    humanTop.nearCount = cc->humanNear;
    itemTop.nearCount = cc->itemNear;
}

// Slot i, in use; d2 is its item's squared distance from the viewpoint
// (SquaredDistance; unused for a human). Inlined in the walks: a call
// for each of a few hundred slots a client cost a tenth of the walk.
__attribute__((always_inline)) inline void OfferClientSlot(ClientChoice* cc, int i, float d2)
{
    ReplicationSlot* s = &cc->cs->slots[i];
    const int e = s->entity;
    if (s->kind == SLOT_KIND_HUMAN) {
        s->priority = AddPriority(s->priority, cc->humanIncrements[e]);
        OfferRank(&humanTop, &cc->humanCount, &cc->humanNear, Rank(s->priority, i));
        return;
    }
    const ItemLook* look = &cc->w->itemLooks[e];
    const float d = std::sqrt(d2);
    if ((look->bits & ITEM_LOOK_STREAMS) != 0 && d < STREAM_QUEUE_RANGE)
        cc->streamSlots[cc->streamCount++] = (int16_t)i;
    int32_t increment = ItemIncrement(look, cc->own, d);
    if (cc->cs->itemAcks[e].version != itemChangeCounter[e])
        increment += 256;
    s->priority = AddPriority(s->priority, increment);
    OfferRank(&itemTop, &cc->itemCount, &cc->itemNear, Rank(s->priority, i));
}

static_assert(offsetof(ReplicationSlot, kind) == 1 && offsetof(ReplicationSlot, entity) == 2 &&
              offsetof(ReplicationSlot, priority) == 4);

// OfferClientSlot of the four slots in use from slots[i] on (live: the
// client's liveHumanIncrements; count, nearCount: humanTop's), at once,
// when all four show live humans (kept by the relevance: the most of a
// client's walk); true then. False, with nothing changed, when some does
// not. biasedFloor: BiasedFloor(&humanTop).
__attribute__((always_inline)) inline bool OfferHumanSlots(ReplicationSlot* slots, int i, const int32_t* live,
                                                           int32_t* count, int32_t* nearCount, __m128i biasedFloor)
{
    ReplicationSlot* s = &slots[i];
    // Each slot as one 64-bit lane: its header (in use, kind, entity) in
    // the low half, its priority in the high half.
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[0])));
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[2])));
    const __m128i headers = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i priorities = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    // An item's entity may pass the humans' table: the index is cut to it,
    // and such a slot fails the test of kinds below.
    const __m128i increments =
        _mm_setr_epi32(live[s[0].entity & (MAX_HUMANS - 1)], live[s[1].entity & (MAX_HUMANS - 1)],
                       live[s[2].entity & (MAX_HUMANS - 1)], live[s[3].entity & (MAX_HUMANS - 1)]);
    const __m128i kinds = _mm_and_si128(headers, _mm_set1_epi32(0xFF00));
    const int humanSlots = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(kinds, _mm_setzero_si128())));
    // A human gone has the increment -1: its sign bit.
    if ((humanSlots ^ 0xF) | _mm_movemask_ps(_mm_castsi128_ps(increments)))
        return false;
    const __m128i grown = AddPriorities(priorities, increments);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&s[0]), _mm_unpacklo_epi32(headers, grown));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&s[2]), _mm_unpackhi_epi32(headers, grown));
    OfferRanks(&humanTop, count, nearCount, grown, i, biasedFloor);
    return true;
}

// OfferHumanSlots of slots [i, i + n), all in use (n a multiple of 4),
// four by four up to the first four that are not all live humans; the
// slots done. A function of its own, whose few values all stay in
// registers (the walk around it has too many).
__attribute__((noinline)) int OfferHumanRun(ClientChoice* cc, int i, int n, __m128i biasedFloor)
{
    ReplicationSlot* slots = cc->cs->slots;
    const int32_t* live = cc->liveHumanIncrements;
    int32_t count = cc->humanCount, nearCount = cc->humanNear;
    int done = 0;
    while (done < n && OfferHumanSlots(slots, i + done, live, &count, &nearCount, biasedFloor))
        done += 4;
    cc->humanCount = count;
    cc->humanNear = nearCount;
    return done;
}

// The walk of the slots in use from slots[i] on (n of them, all in use, n
// a multiple of 4), four by four while all four show items that stay (in
// sight and within the remove range): each slot as OfferClientSlot does
// it, the item marked in itemShown and listed in the walk hint (hintItems
// of it so far) as the one-by-one walk marks a kept item. Stops, with
// nothing of the four changed, at the first four that are not all such;
// the slots done. Of its own, as OfferHumanRun.
__attribute__((noinline)) int OfferItemRun(ClientChoice* cc, int i, int n, uint32_t* itemShown, WalkHint* hint,
                                           int32_t* hintItems)
{
    ClientState* cs = cc->cs;
    const ItemLook* looks = cc->w->itemLooks;
    const __m128 vx = _mm_set1_ps(cc->viewpoint->x), vy = _mm_set1_ps(cc->viewpoint->y),
                 vz = _mm_set1_ps(cc->viewpoint->z);
    const __m128 removeSquared = _mm_set1_ps(RELEVANCE_REMOVE_SQUARED);
    const __m128 streamRange = _mm_set1_ps(STREAM_QUEUE_RANGE);
    const __m128i own = _mm_set1_epi32(cc->own);
    const __m128i zero = _mm_setzero_si128();
    const __m128i biasedFloor = BiasedFloor(&itemTop);
    int32_t count = cc->itemCount, nearCount = cc->itemNear, hints = *hintItems;
    int done = 0;
    for (; done < n; done += 4) {
        ReplicationSlot* s = &cs->slots[i + done];
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[0])));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[2])));
        const __m128i headers = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i priorities = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        // Any kind but a human's is an item's, as in OfferClientSlot.
        const __m128i kinds = _mm_and_si128(headers, _mm_set1_epi32(0xFF00));
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(kinds, zero))) != 0)
            break;
        const int e0 = s[0].entity, e1 = s[1].entity, e2 = s[2].entity, e3 = s[3].entity;
        const ItemLook *l0 = &looks[e0], *l1 = &looks[e1], *l2 = &looks[e2], *l3 = &looks[e3];
        // Each look as a row, turned into one coordinate (and the rest of
        // the looks) a lane each.
        __m128 x = _mm_load_ps(&l0->position.x), y = _mm_load_ps(&l1->position.x), z = _mm_load_ps(&l2->position.x),
               rest = _mm_load_ps(&l3->position.x);
        _MM_TRANSPOSE4_PS(x, y, z, rest);
        // The rest: the owner to match in the low half, the fixed increment
        // in the third byte, the bits in the top one.
        const __m128i lookRest = _mm_castps_si128(rest);
        const __m128 d2 = SquaredDistances(x, y, z, vx, vy, vz);
        // Not kept: out of sight, or not within the remove range (a
        // distance that is not a number is not within it either).
        const __m128i hidden =
            _mm_cmpeq_epi32(_mm_and_si128(lookRest, _mm_set1_epi32(ITEM_LOOK_VISIBLE << 24)), zero);
        const __m128 far = _mm_cmpnle_ps(d2, removeSquared);
        if (_mm_movemask_ps(_mm_or_ps(_mm_castsi128_ps(hidden), far)) != 0)
            break;
        // The four are kept: marked at once, which frees their entities
        // for the work below.
        SetSentBit(itemShown, e0);
        SetSentBit(itemShown, e1);
        SetSentBit(itemShown, e2);
        SetSentBit(itemShown, e3);
        if (hints < WALK_HINT_ITEMS)
            for (const int e : {e0, e1, e2, e3})
                if (hints < WALK_HINT_ITEMS)
                    hint->items[hints++] = (int16_t)e;
        const __m128 d = _mm_sqrt_ps(d2);
        const __m128i noStreams =
            _mm_cmpeq_epi32(_mm_and_si128(lookRest, _mm_set1_epi32(ITEM_LOOK_STREAMS << 24)), zero);
        const int due = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(noStreams), _mm_cmplt_ps(d, streamRange)));
        // ItemIncrement: by distance, else the fixed one, else the own item's.
        const __m128i fixed = _mm_and_si128(_mm_srli_epi32(lookRest, 16), _mm_set1_epi32(0xFF));
        const __m128i byDistance = _mm_cmpeq_epi32(fixed, zero);
        __m128i increments = _mm_or_si128(_mm_and_si128(byDistance, IncrementsAtLeast(d, 16)),
                                          _mm_andnot_si128(byDistance, fixed));
        const __m128i owned = _mm_cmpeq_epi32(_mm_srai_epi32(_mm_slli_epi32(lookRest, 16), 16), own);
        increments = _mm_or_si128(_mm_and_si128(owned, _mm_set1_epi32(OWN_PRIORITY)),
                                  _mm_andnot_si128(owned, increments));
        const __m128i versions = _mm_setr_epi32(cs->itemAcks[e0].version, cs->itemAcks[e1].version,
                                                cs->itemAcks[e2].version, cs->itemAcks[e3].version);
        const __m128i counters = _mm_setr_epi32(itemChangeCounter[e0], itemChangeCounter[e1], itemChangeCounter[e2],
                                                itemChangeCounter[e3]);
        increments = _mm_add_epi32(increments, _mm_andnot_si128(_mm_cmpeq_epi32(versions, counters),
                                                                _mm_set1_epi32(256)));
        const __m128i grown = AddPriorities(priorities, increments);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&s[0]), _mm_unpacklo_epi32(headers, grown));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&s[2]), _mm_unpackhi_epi32(headers, grown));
        OfferRanks(&itemTop, &count, &nearCount, grown, i + done, biasedFloor);
        // The slots whose streams are due, in slot order.
        for (int bits = due; bits != 0; bits &= bits - 1)
            cc->streamSlots[cc->streamCount++] = (int16_t)(i + done + std::countr_zero((unsigned)bits));
    }
    cc->itemCount = count;
    cc->itemNear = nearCount;
    *hintItems = hints;
    return done;
}

// The rest of a choice once the slots in use have offered their ranks:
// the chosen slots marked, then the vehicles and the traffic cars.
// floors: the client's floors of its rank lists.
void FinishChoice(ClientState* cs, const ScheduleView* w, bool recorder, const Vec3* viewpoint, SnapshotChoice* choice,
                  uint64_t* floors)
{
    KeepTopRanks(&humanTop, &floors[RANK_HUMANS]);
    KeepTopRanks(&itemTop, &floors[RANK_ITEMS]);
    if (recorder) {
        std::memcpy(choice->slotChosenBits, cs->slotsInUse, sizeof choice->slotChosenBits);
    } else {
        for (int k = 0; k < humanTop.count; k++) {
            const int i = RankIndex(humanTop.ranks[k]);
            choice->slotChosen[i] = 1;
            SetSentBit(choice->slotChosenBits, i);
            cs->slots[i].priority = 0;
        }
        for (int k = 0; k < itemTop.count; k++) {
            const int i = RankIndex(itemTop.ranks[k]);
            choice->slotChosen[i] = 1;
            SetSentBit(choice->slotChosenBits, i);
            cs->slots[i].priority = 0;
        }
    }

    // Vehicles: the highest 16 in order of rank (the recorder all of them),
    // the first two in full detail, the next six in medium.
    // The counts are locals, as in the slot walk.
    StartRanks(&vehicleTop, recorder ? SNAPSHOT_VEHICLE_RECORDS : SNAPSHOT_MAX_VEHICLES, floors[RANK_VEHICLES]);
    const int vehicleCount = w->vehicleCount;
    alignas(16) static int32_t vehicleIncrements[SNAPSHOT_VEHICLE_RECORDS];
    if (!recorder)
        VehicleIncrements(w, viewpoint, vehicleIncrements);
    int32_t offered = 0, near = 0;
    int k = 0;
    if (!recorder) {
        // Four records in a row at a time (their increments are at least
        // 32), others one by one.
        const __m128i floor = BiasedFloor(&vehicleTop);
        while (k + 4 <= vehicleCount) {
            const int v = w->vehicleRecords[k];
            if (w->vehicleRecords[k + 3] == v + 3) {
                __m128i* at = reinterpret_cast<__m128i*>(&cs->vehiclePriorities[v]);
                const __m128i grown = AddPriorities(
                    _mm_loadu_si128(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vehicleIncrements[k])));
                _mm_storeu_si128(at, grown);
                OfferRanks(&vehicleTop, &offered, &near, grown, v, floor);
                k += 4;
                continue;
            }
            int32_t* priority = &cs->vehiclePriorities[v];
            *priority = AddPriority(*priority, vehicleIncrements[k]);
            OfferRank(&vehicleTop, &offered, &near, Rank(*priority, v));
            k++;
        }
    }
    for (; k < vehicleCount; k++) {
        const int v = w->vehicleRecords[k];
        int32_t* priority = &cs->vehiclePriorities[v];
        *priority = AddPriority(*priority, recorder ? 1 : vehicleIncrements[k]);
        OfferRank(&vehicleTop, &offered, &near, Rank(*priority, v));
    }
    vehicleTop.count = offered;
    vehicleTop.nearCount = near;
    KeepTopRanks(&vehicleTop, &floors[RANK_VEHICLES]);
    SortRanks(&vehicleTop);
    for (int k = 0; k < vehicleTop.count; k++) {
        const int v = RankIndex(vehicleTop.ranks[k]);
        const int level = recorder || k < 2 ? 0 : (k < 8 ? 1 : 2);
        if (level < 2)
            cs->vehiclePriorities[v] = 0;
        choice->vehicles[choice->vehicleCount] = v;
        choice->vehicleLevels[choice->vehicleCount++] = level;
    }
    if (!recorder && ((gameEventWrite - cs->eventAck) & GAME_EVENT_INDEX_MASK) > EVENT_BACKLOG_LIMIT &&
        choice->vehicleCount > 2)
        choice->vehicleCount = 2;

    // Traffic cars.
    StartRanks(&trafficTop, recorder ? RECORDER_MAX_TRAFFIC : SNAPSHOT_MAX_TRAFFIC, floors[RANK_TRAFFIC]);
    // The recorder's cars grow by 1; a client's loop has no other test.
    const int trafficCount = w->trafficCount;
    alignas(16) static int32_t trafficIncrements[ACK_TRAFFIC];
    if (!recorder)
        TrafficIncrements(w, viewpoint, trafficIncrements);
    offered = 0;
    near = 0;
    for (int t = 0; t < trafficCount && recorder; t++) {
        int32_t* priority = &cs->trafficPriorities[t];
        *priority = AddPriority(*priority, 1);
        OfferRank(&trafficTop, &offered, &near, Rank(*priority, t));
    }
    if (!recorder) {
        // Four cars at a time (their increments are at least 16), the last
        // few one by one.
        const __m128i floor = BiasedFloor(&trafficTop);
        int t = 0;
        for (; t + 4 <= trafficCount; t += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(&cs->trafficPriorities[t]);
            const __m128i grown = AddPriorities(_mm_loadu_si128(at),
                                                _mm_load_si128(reinterpret_cast<const __m128i*>(&trafficIncrements[t])));
            _mm_storeu_si128(at, grown);
            OfferRanks(&trafficTop, &offered, &near, grown, t, floor);
        }
        for (; t < trafficCount; t++) {
            int32_t* priority = &cs->trafficPriorities[t];
            *priority = AddPriority(*priority, trafficIncrements[t]);
            OfferRank(&trafficTop, &offered, &near, Rank(*priority, t));
        }
    }
    trafficTop.count = offered;
    trafficTop.nearCount = near;
    KeepTopRanks(&trafficTop, &floors[RANK_TRAFFIC]);
    for (int k = 0; k < trafficTop.count; k++) {
        const int t = RankIndex(trafficTop.ranks[k]);
        cs->trafficPriorities[t] = 0;
        SetSentBit(choice->trafficChosen, t);
    }
    choice->trafficCount = trafficTop.count;
}

} // namespace

void ChooseSnapshotEntities(int client, int own, const Vec3* viewpoint, SnapshotChoice* choice)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* cs = &clientStates[client];
    const ScheduleView* w = CurrentView();
    const bool recorder = client == REPLAY_RECORDER_CLIENT;
    std::memset(choice, 0, sizeof *choice);

    StartRanks(&humanTop, SNAPSHOT_MAX_HUMANS, clientSchedules[client].rankFloors[RANK_HUMANS]);
    StartRanks(&itemTop, SNAPSHOT_MAX_ITEMS, clientSchedules[client].rankFloors[RANK_ITEMS]);

    // Humans and items, in one walk of the slots in use: the recorder takes
    // every one of them, a client the highest few of each kind.
    SyncSlotsInUse(cs);
    if (recorder) {
        for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++)
            for (uint32_t bits = cs->slotsInUse[word]; bits != 0; bits &= bits - 1) {
                const int i = word * 32 + std::countr_zero(bits);
                ReplicationSlot* s = &cs->slots[i];
                const int e = s->entity;
                if (s->kind != SLOT_KIND_HUMAN && (w->itemLooks[e].bits & ITEM_LOOK_STREAMS) != 0)
                    QueueItemStreams(cs, e);
                choice->slotChosen[i] = 1;
                s->priority = 0;
            }
    } else {
        HumanIncrements(w, own, viewpoint, humanIncrements);
        ClientChoice cc = {cs, w, own, viewpoint, dueStreamSlots, humanIncrements, liveHumanIncrements, 0, 0, 0, 0, 0,
                           MAX_HUMANS};
        for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++)
            for (uint32_t bits = cs->slotsInUse[word]; bits != 0; bits &= bits - 1) {
                const int i = word * 32 + std::countr_zero(bits);
                const ReplicationSlot* s = &cs->slots[i];
                const float d2 = s->kind == SLOT_KIND_HUMAN
                                     ? 0.0f
                                     : SquaredDistance(&w->itemLooks[s->entity].position, viewpoint);
                OfferClientSlot(&cc, i, d2);
                // The walk is in slot order: a due stream is queued at once.
                if (cc.streamCount > 0)
                    QueueItemStreams(cs, cs->slots[cc.streamSlots[--cc.streamCount]].entity);
            }
        EndClientWalk(&cc);
    }
    FinishChoice(cs, w, recorder, viewpoint, choice, clientSchedules[client].rankFloors);
}

namespace {

// The live humans and visible items in range that cc->cs does not show
// yet go into its free slots, in ascending order while free slots last, as
// in UpdateClientRelevance; each new slot then offers its rank.
__attribute__((always_inline)) inline void AddNewSlots(ClientChoice* cc, const uint32_t* humanShown, const uint32_t* itemShown)
{
    ClientState* cs = cc->cs;
    const ScheduleView* w = cc->w;
    int slot = FreeSlot(cs, 0);
    for (int word = 0; word < MAX_HUMANS / 32; word++)
        for (uint32_t bits = w->liveHumanBits[word] & ~humanShown[word]; bits != 0 && slot >= 0; bits &= bits - 1) {
            const int h = word * 32 + std::countr_zero(bits);
            const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_HUMAN, 0, h};
            if (!QueueChange(cs, &change))
                return;
            ApplyQueuedChanges(cs);
            OfferClientSlot(cc, slot, 0.0f);
            slot = FreeSlot(cs, slot + 1);
        }
    for (int word = 0; word < MAX_ITEMS / 32; word++)
        for (uint32_t bits = w->visibleItemBits[word] & ~itemShown[word]; bits != 0 && slot >= 0; bits &= bits - 1) {
            const int n = word * 32 + std::countr_zero(bits);
            const float d2 = SquaredDistance(&w->itemLooks[n].position, cc->viewpoint);
            if (!(d2 < RELEVANCE_ADD_SQUARED))
                continue;
            const RelevanceChange change = {slot, RELEVANCE_ADD, SLOT_KIND_ITEM, w->itemTypes[n], n};
            if (!QueueChange(cs, &change))
                return;
            cs->itemAcks[n].version = -1;
            ApplyQueuedChanges(cs);
            OfferClientSlot(cc, slot, d2);
            slot = FreeSlot(cs, slot + 1);
        }
}

// The humans that cs's slots in use show, as bits.
void MarkShownHumans(const ClientState* cs, uint32_t* humanShown)
{
    for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++)
        for (uint32_t bits = cs->slotsInUse[word]; bits != 0; bits &= bits - 1) {
            const ReplicationSlot* s = &cs->slots[word * 32 + std::countr_zero(bits)];
            if (s->kind == SLOT_KIND_HUMAN)
                SetSentBit(humanShown, s->entity);
        }
}

// Asks the memory for the bytes [at, at + bytes) ahead of their use: every
// cache line they touch, the last one too when they do not start a line.
// Always inlined, as are the fetches built on it: a function that only
// prefetches counts as free of effects to the compiler, which then drops
// the calls to it.
__attribute__((always_inline)) inline void FetchAhead(const void* at, size_t bytes)
{
    if (bytes == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~(uintptr_t)63;
    const uintptr_t last = reinterpret_cast<uintptr_t>(at) + bytes - 1;
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 2);
}

// The parts of a client's record that its choice and its snapshot read and
// write, by its walk hint: its slots, the acks of its items (which each
// item slot's rank reads), its vehicles' and traffic cars' priorities.
__attribute__((always_inline)) inline void FetchClientAhead(const ClientState* cs, const WalkHint* hint,
                                                            const ScheduleView* w)
{
    // The slot bits and the ring's counters lie just before the slots.
    FetchAhead(cs->slotsInUse, (size_t)(reinterpret_cast<const char*>(&cs->slots[hint->slotEnd]) -
                                        reinterpret_cast<const char*>(cs->slotsInUse)));
    for (int k = 0; k < hint->itemCount; k++)
        FetchAhead(&cs->itemAcks[hint->items[k]].version, sizeof cs->itemAcks[0].version);
    if (w->vehicleCount > 0)
        FetchAhead(cs->vehiclePriorities,
                   sizeof cs->vehiclePriorities[0] * (size_t)(w->vehicleRecords[w->vehicleCount - 1] + 1));
    FetchAhead(cs->trafficPriorities, sizeof cs->trafficPriorities[0] * (size_t)w->trafficCount);
    // The traffic cars' acks that the chosen cars' records read, and the
    // sent set the snapshot clears and marks, last written a lap of the
    // ring ago.
    FetchAhead(cs->trafficAcks, sizeof cs->trafficAcks[0] * (size_t)w->trafficCount);
    FetchAhead(&cs->sentSets[snapshotTick & SNAPSHOT_RING_MASK], sizeof cs->sentSets[0]);
}

} // namespace

void UpdateAndChooseSnapshotEntities(int client, int own, const Vec3* viewpoint, SnapshotChoice* choice)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    if (!stepOpen || client == REPLAY_RECORDER_CLIENT) {
        UpdateClientRelevance(client, viewpoint);
        ChooseSnapshotEntities(client, own, viewpoint, choice);
        return;
    }
    ClientState* cs = &clientStates[client];
    const ScheduleView* w = &view;
    // The next client's record, and the hint of the one after it.
    if (client + 1 < clientCount && client + 1 < REPLAY_RECORDER_CLIENT)
        FetchClientAhead(&clientStates[client + 1], &clientSchedules[client + 1].hint, w);
    if (client + 2 < clientCount && client + 2 < REPLAY_RECORDER_CLIENT)
        FetchAhead(&clientSchedules[client + 2], sizeof clientSchedules[0]);
    WalkHint* hint = &clientSchedules[client].hint;
    int32_t hintItems = 0;
    ApplyQueuedChanges(cs);
    std::memset(choice, 0, sizeof *choice);
    StartRanks(&humanTop, SNAPSHOT_MAX_HUMANS, clientSchedules[client].rankFloors[RANK_HUMANS]);
    StartRanks(&itemTop, SNAPSHOT_MAX_ITEMS, clientSchedules[client].rankFloors[RANK_ITEMS]);
    // A copy of the viewpoint that no store can reach stays in registers.
    const Vec3 at = *viewpoint;
    viewpoint = &at;
    // The humans past the last live one are worked out only when a slot
    // shows one of them (one gone whose removal the ring refused); their
    // live increments are -1 for the whole step.
    if (liveSpanStep != stepSerial) {
        std::fill(liveHumanIncrements + w->humanSpan, liveHumanIncrements + MAX_HUMANS, -1);
        liveSpanStep = stepSerial;
    }
    HumanIncrements(w, own, viewpoint, humanIncrements, liveHumanIncrements, 0, w->humanSpan);
    ClientChoice cc = {cs, w, own, viewpoint, dueStreamSlots, humanIncrements, liveHumanIncrements, 0, 0, 0, 0, 0,
                       w->humanSpan};

    // The slots in use: a slot whose entity is gone or out of range is
    // removed; every slot that stays offers its rank, its item's distance
    // worked out once for both. The live humans kept are only counted: a
    // client's slots show an entity at most once (a slot is added only for
    // one not shown), so as many as are live means every live human is
    // shown, as nearly always; only when some is not are the human slots
    // walked again for their bits.
    uint32_t humanShown[MAX_HUMANS / 32] = {};
    uint32_t itemShown[MAX_ITEMS / 32] = {};
    int32_t liveHumansKept = 0;
    const __m128i humanFloor = BiasedFloor(&humanTop);
    for (int word = 0; word < REPLICATION_SLOT_COUNT / 32; word++) {
        uint32_t bits = cs->slotsInUse[word];
        // Words of slots all in use, as most of a client's are, are tried
        // four by four at once, by runs of humans and runs of items.
        if (bits == ~0u) {
            int words = 1;
            while (word + words < REPLICATION_SLOT_COUNT / 32 && cs->slotsInUse[word + words] == ~0u)
                words++;
            const int n = 32 * words;
            int done = 0;
            while (done < n) {
                int run;
                if (cs->slots[word * 32 + done].kind == SLOT_KIND_HUMAN) {
                    run = OfferHumanRun(&cc, word * 32 + done, n - done, humanFloor);
                    liveHumansKept += run;
                } else {
                    run = OfferItemRun(&cc, word * 32 + done, n - done, itemShown, hint, &hintItems);
                }
                if (run == 0)
                    break;
                done += run;
            }
            if (done == n) {
                word += words - 1;
                continue;
            }
            // The rest of the word where the runs stopped, one group at a
            // time below.
            word += done / 32;
            bits = ~0u << (done % 32);
        }
        while (bits != 0) {
            const int first = std::countr_zero(bits);
            const int i = word * 32 + first;
            // Four slots in use in a row are tried at once, as humans or
            // as items by the first; when some of them is not a live human
            // (or not an item kept), they are walked one by one.
            int run = 1;
            if (first <= 28 && ((bits >> first) & 0xFu) == 0xFu) {
                bits &= ~(0xFu << first);
                if (cs->slots[i].kind == SLOT_KIND_HUMAN) {
                    if (OfferHumanSlots(cs->slots, i, liveHumanIncrements, &cc.humanCount, &cc.humanNear, humanFloor)) {
                        liveHumansKept += 4;
                        continue;
                    }
                } else if (OfferItemRun(&cc, i, 4, itemShown, hint, &hintItems) == 4) {
                    continue;
                }
                run = 4;
            } else {
                bits &= bits - 1;
            }
            for (int k = i; k < i + run; k++) {
                const ReplicationSlot* s = &cs->slots[k];
                const bool human = s->kind == SLOT_KIND_HUMAN;
                float d2 = 0.0f;
                bool keep;
                if (human) {
                    keep = w->humanLive[s->entity] != 0;
                } else {
                    const ItemLook* look = &w->itemLooks[s->entity];
                    d2 = SquaredDistance(&look->position, viewpoint);
                    keep = (look->bits & ITEM_LOOK_VISIBLE) != 0 && d2 <= RELEVANCE_REMOVE_SQUARED;
                }
                if (!keep) {
                    const RelevanceChange change = {k, RELEVANCE_REMOVE, s->kind, 0, s->entity};
                    if (QueueChange(cs, &change)) {
                        ApplyQueuedChanges(cs);
                        continue;
                    }
                }
                if (human) {
                    liveHumansKept += keep;
                    if (s->entity >= cc.humanSpan) {
                        HumanIncrements(w, own, viewpoint, humanIncrements, nullptr, cc.humanSpan, MAX_HUMANS);
                        cc.humanSpan = MAX_HUMANS;
                    }
                } else {
                    SetSentBit(itemShown, s->entity);
                    if (hintItems < WALK_HINT_ITEMS)
                        hint->items[hintItems++] = s->entity;
                }
                OfferClientSlot(&cc, k, d2);
            }
        }
    }
    if (liveHumansKept == w->liveHumanCount)
        std::memcpy(humanShown, w->liveHumanBits, sizeof humanShown);
    else
        MarkShownHumans(cs, humanShown);
    const int kept = cc.streamCount;
    AddNewSlots(&cc, humanShown, itemShown);
    hint->itemCount = (int16_t)hintItems;
    int slotEnd = 0;
    for (int word = REPLICATION_SLOT_COUNT / 32 - 1; word >= 0 && slotEnd == 0; word--)
        if (cs->slotsInUse[word] != 0)
            slotEnd = word * 32 + 32 - std::countl_zero(cs->slotsInUse[word]);
    hint->slotEnd = (int16_t)slotEnd;

    // The due data streams in slot order: the kept slots' list and the new
    // slots' list are each ascending.
    for (int a = 0, b = kept; a < kept || b < cc.streamCount;) {
        const bool takeKept = b == cc.streamCount || (a < kept && cc.streamSlots[a] < cc.streamSlots[b]);
        const int slot = takeKept ? cc.streamSlots[a++] : cc.streamSlots[b++];
        QueueItemStreams(cs, cs->slots[slot].entity);
    }
    EndClientWalk(&cc);
    FinishChoice(cs, w, false, viewpoint, choice, clientSchedules[client].rankFloors);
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
    // The set was written a few ticks ago and has left the caches: its
    // lines are asked for together, not one by one as each walk reaches
    // its list.
    FetchAhead(&sent, sizeof sent);
    // A snapshot carries a few dozen of the thousands of entities: walk the
    // set bits only.
    for (int word = 0; word < ACK_HUMANS / 32; word++)
        for (uint32_t bits = sent.humans[word]; bits != 0; bits &= bits - 1) {
            const int h = word * 32 + std::countr_zero(bits);
            cs->humanAcks[h].tick = t;
            cs->humanAcks[h].version = entry.humans[h].version;
        }
    for (int word = 0; word < ACK_ITEMS / 32; word++)
        for (uint32_t bits = sent.items[word]; bits != 0; bits &= bits - 1) {
            const int i = word * 32 + std::countr_zero(bits);
            cs->itemAcks[i].tick = t;
            cs->itemAcks[i].version = entry.items[i].version;
        }
    for (int word = 0; word < ACK_VEHICLES / 32; word++)
        for (uint32_t bits = sent.vehicles[word]; bits != 0; bits &= bits - 1)
            cs->vehicleAcks[word * 32 + std::countr_zero(bits)].tick = t;
    for (int word = 0; word < ACK_TRAFFIC / 32; word++)
        for (uint32_t bits = sent.traffic[word]; bits != 0; bits &= bits - 1) {
            const int k = word * 32 + std::countr_zero(bits);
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
    VL_ASSERT_INDEX(slot, ITEM_STREAM_SLOTS);
    // The records past clientCount are cleared whole when a client leaves
    // (ResetClientRecord), so only the connected clients and the recorder
    // can hold a sent bit.
    const int32_t connected = clientCount < REPLAY_RECORDER_CLIENT ? clientCount : REPLAY_RECORDER_CLIENT;
    const uint32_t keep = ~(1u << (slot & 31));
    for (int32_t client = 0; client < connected; client++)
        clientStates[client].itemAcks[item].streamSent[slot >> 5] &= keep;
    clientStates[REPLAY_RECORDER_CLIENT].itemAcks[item].streamSent[slot >> 5] &= keep;
}

void StoreItemDataStream(int item, int record, int slot)
{
    // The slot the record went into, not the first slot that holds the same
    // record: a record stored twice would otherwise clear the earlier slot's
    // bits, and the new slot would never be sent.
    const int stored = SetItemDataStream(item, record, slot);
    if (stored < 0)
        return;
    ClearItemStreamSent(item, stored);
}

void RaiseNewVehiclePriority(int vehicle)
{
    if (!isHost || vehicle < 0 || vehicle >= ACK_VEHICLES)
        return;
    for (int client = 0; client < CLIENT_STATE_COUNT; client++) {
        int32_t* priority = &clientStates[client].vehiclePriorities[vehicle];
        if (*priority < NEW_SLOT_PRIORITY)
            *priority = NEW_SLOT_PRIORITY;
    }
}
