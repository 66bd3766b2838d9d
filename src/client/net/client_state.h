// The host's record of each client: the eight voice slots it hears, the
// human its player follows as a spectator, and the replication bookkeeping
// of its snapshots: the entities it is shown (replication slots and the
// ordered relevance changes that fill them), per-entity baselines and
// priorities, the sets of what each snapshot carried, and its data-stream
// queue. Record 255 is the host's own listener and the replay recorder.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int CLIENT_STATE_COUNT = 256;      // record 255 is the host's own listener
constexpr int HOST_CLIENT_RECORD = 255;
constexpr int REPLAY_RECORDER_CLIENT = 255;
constexpr int VOICE_SLOTS_PER_CLIENT = 8;
// Wire widths of a voice slot's speaker and relay: wide enough for every
// index of the player (256), human (256) and item (1024) tables with the
// all-ones value left for none.
constexpr int VOICE_SPEAKER_PLAYER_BITS = 9;
constexpr int VOICE_SPEAKER_HUMAN_BITS = 10;
constexpr int VOICE_RELAY_ITEM_BITS = 11;

constexpr int REPLICATION_SLOT_COUNT = 1024;
constexpr int RELEVANCE_RING_SIZE = 2048;
constexpr int32_t RELEVANCE_RING_MASK = RELEVANCE_RING_SIZE - 1;
constexpr int STREAM_QUEUE_SIZE = 256;
constexpr int32_t STREAM_QUEUE_MASK = STREAM_QUEUE_SIZE - 1;
constexpr int SNAPSHOT_RING_SIZE = 256;
constexpr int32_t SNAPSHOT_RING_MASK = SNAPSHOT_RING_SIZE - 1;
// A baseline is used only while the snapshot tick is at most this far past it.
constexpr int32_t BASELINE_MAX_AGE = 191;
// The baseline tick of an entity the client has never confirmed. Snapshot
// ticks start at 1, so 0 never names a real snapshot, and a cleared record
// needs no further set-up.
constexpr int32_t NO_BASELINE = 0;

// Per-client capacities that mirror the entity tables.
constexpr int ACK_HUMANS = 256;
constexpr int ACK_ITEMS = 1024;
constexpr int ACK_VEHICLES = 512;
constexpr int ACK_TRAFFIC = 1024;

// ReplicationSlot.kind and RelevanceChange.kind values.
constexpr int32_t SLOT_KIND_HUMAN = 0;
constexpr int32_t SLOT_KIND_ITEM = 1;
// RelevanceChange.op values.
constexpr int32_t RELEVANCE_ADD = 0;
constexpr int32_t RELEVANCE_REMOVE = 1;
// Priority of a slot that has just been filled: sent in the same snapshot.
constexpr int32_t NEW_SLOT_PRIORITY = 65536;

// One voice a client hears.
struct VoiceSlot
{
    int32_t active;
    int32_t speakerPlayer;
    int32_t speakerHuman;
    int32_t relayItem;       // -1 heard directly
    float distance;
    float gain;
    int32_t secondItem;      // the speaker's own phone or walkie-talkie, -1 direct
    int32_t spare[3];
};

// An entity a client is shown. Eight bytes: every snapshot of every client
// walks the few hundred slots in use, and the narrow fields halve the
// cache lines the walk reads.
struct ReplicationSlot
{
    uint8_t inUse;
    uint8_t kind;            // SLOT_KIND_HUMAN or SLOT_KIND_ITEM
    int16_t entity;          // Human or Item index
    int32_t priority;        // accumulator, emptied when sent
};
static_assert(sizeof(ReplicationSlot) == 8);

// One ordered change of a client's slot table.
struct RelevanceChange
{
    int32_t slot;
    int32_t op;              // RELEVANCE_ADD or RELEVANCE_REMOVE
    int32_t kind;
    int32_t type;            // the item's type for an added item, else 0
    int32_t entity;
};

struct HumanAck
{
    int32_t version;         // humanChangeCounter last confirmed
    int32_t tick;            // baseline tick, NO_BASELINE none
};

struct ItemAck
{
    int32_t version;
    int32_t tick;
    uint32_t streamSent[2];  // one bit per data-stream slot of the item
};

// A vehicle's and a traffic car's priority accumulators are kept apart
// (ClientState's vehiclePriorities, trafficPriorities).
struct VehicleAck
{
    int32_t tick;
};

struct TrafficAck
{
    int32_t version;
    int32_t tick;
};

// What one snapshot carried, one bit per entity.
struct SnapshotSentSet
{
    uint32_t humans[ACK_HUMANS / 32];
    uint32_t vehicles[ACK_VEHICLES / 32];
    uint32_t items[ACK_ITEMS / 32];
    uint32_t traffic[ACK_TRAFFIC / 32];
};

struct ClientState
{
    VoiceSlot voiceSlots[VOICE_SLOTS_PER_CLIENT];
    int32_t followedHuman;
    int32_t isAdmin;
    int32_t playerIndex;                 // -1 none
    Vec3 viewpoint;                      // camera position from the last input message
    int32_t snapshotAck;                 // echoed tick, plus one per snapshot written since
    int32_t eventAck;                    // GameEvent index the client has events up to
    // One bit per slot in use, changed with the slot table by its relevance
    // changes: the send step walks the few hundred slots in use by these
    // bits instead of all 1024 slots three times a client. The bits, the
    // ring's counters and the slots lie together, in the order of the walk
    // that reads them every snapshot.
    uint32_t slotsInUse[REPLICATION_SLOT_COUNT / 32];
    int32_t relevanceWrite;
    int32_t relevanceApply;
    int32_t relevanceAck;
    ReplicationSlot slots[REPLICATION_SLOT_COUNT];
    // Each vehicle's and traffic car's priority accumulator, emptied when
    // sent: every choice walks all of them, so they are packed apart from
    // their acks.
    int32_t vehiclePriorities[ACK_VEHICLES];
    int32_t trafficPriorities[ACK_TRAFFIC];
    RelevanceChange relevance[RELEVANCE_RING_SIZE];
    HumanAck humanAcks[ACK_HUMANS];
    ItemAck itemAcks[ACK_ITEMS];
    VehicleAck vehicleAcks[ACK_VEHICLES];
    TrafficAck trafficAcks[ACK_TRAFFIC];
    SnapshotSentSet sentSets[SNAPSHOT_RING_SIZE];
    int32_t streamQueue[STREAM_QUEUE_SIZE];   // DataStream record indices
    int32_t streamWrite;
    int32_t streamAck;
    // The host's connection words: who the client is (its datagrams'
    // sender), what it confirmed, its send budget, its silence and its
    // ping echo.
    uint32_t address;                    // IPv4, host order; 0 for a platform peer
    uint16_t port;
    uint64_t peerId;
    int32_t ackedGameSerial;             // -1 at the join
    int32_t sendCredit;                  // bytes sent beyond the budget so far
    int32_t budgetShare;                 // bytes per second
    int32_t timeout;                     // receive calls since the last join or input
    Vec3 cameraPosition;                 // from the last input message
    int32_t pingSequence;
    int32_t pingTime;
    int32_t stateSequence;               // state messages sent
    int32_t directorySlot;               // -1 none
    int32_t lastInputSequence;           // ping sequence of the last input applied
    int32_t inputApplied;                // 1 once an input of the current game was applied
};

extern ClientState clientStates[CLIENT_STATE_COUNT];   // by client record
extern int32_t clientCount;                            // records 0..clientCount-1 are connected clients

// Every record cleared, following no human (start-up state).
void ResetClientStates();
// One record back to a fresh join: no slots, no baselines, no player.
void ResetClientRecord(int client);

// Bit helpers of the sent sets.
inline void SetSentBit(uint32_t* words, int index)
{
    words[index >> 5] |= 1u << (index & 31);
}
inline int SentBit(const uint32_t* words, int index)
{
    return (words[index >> 5] >> (index & 31)) & 1u;
}
