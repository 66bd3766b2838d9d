// The world snapshot section: what one client is shown of the world in one
// tick. The host quantizes the live tables into its ring once per tick
// (BuildWorldSnapshot) and writes one section per client; the client reads
// it into its own ring, slot table and entity tables.
#pragma once

#include <cstdint>

#include "net/client_state.h"
#include "net/state_records.h"
#include "net/wire_coder.h"

// Bounds that keep a state message under the transport's size limit: a
// snapshot carries at most this many relevance changes and this many bytes
// of data-stream records; the rest follow in later snapshots.
constexpr int SNAPSHOT_MAX_RELEVANCE_CHANGES = 600;
constexpr int SNAPSHOT_STREAM_BYTE_BUDGET = 4096;

// Wire widths of the snapshot's own fields.
constexpr int RELEVANCE_COUNT_BITS = 11;
constexpr int STREAM_COUNT_BITS = 8;
constexpr int STREAM_RECORD_BITS = 16;
constexpr int VEHICLE_COUNT_BITS = 8;
constexpr int VEHICLE_INDEX_BITS = 10;
// Any of the 1024 AI drivers; all ones is none.
constexpr int VEHICLE_DRIVER_BITS = 11;
constexpr int ENGINE_REVS_BITS = 13;
// The traffic table holds 1024 records: counts and runs need 11 bits.
constexpr int TRAFFIC_COUNT_BITS = 11;
constexpr int TRAFFIC_RUN_BITS = 11;
constexpr int TRAFFIC_SENT_BITS = 8;
constexpr int INTERSECTION_BITS = 10;

// The client's side of the snapshots: its copy of the slot table and the
// relevance ring, its stream write index and the traffic description bits.
struct SnapshotReceiver
{
    ReplicationSlot slots[REPLICATION_SLOT_COUNT];
    RelevanceChange relevance[RELEVANCE_RING_SIZE];
    int32_t relevanceWrite;
    int32_t relevanceApply;
    int32_t streamWrite;
    int32_t lastTick;                       // snapshot tick of the last snapshot read
    uint8_t trafficHasVehicle[SNAPSHOT_TRAFFIC];
    uint8_t trafficDescribed[SNAPSHOT_TRAFFIC];  // type and colour received at least once
    uint8_t trafficSampled[SNAPSHOT_TRAFFIC];    // a position received at least once
};

extern SnapshotReceiver snapshotReceiver;
// Per traffic record: bumped while hosting when its description (vehicle
// type, colour) changes, so the snapshot sends the description again.
// BuildWorldSnapshot bumps it for a record whose car changed.
extern int32_t trafficChangeCounter[SNAPSHOT_TRAFFIC];

// Quantizes the live humans, items, vehicles and traffic cars into
// worldSnapshots[snapshotTick & 255].
void BuildWorldSnapshot();
// Appends the snapshot section for client and its player (-1 none).
void WriteWorldSnapshot(int client, int player);
// Appends the traffic section for the records choice marks (counts, then
// runs of unsent records between the sent ones) and marks them sent.
struct SnapshotChoice;
void WriteTrafficCars(int client, const SnapshotChoice* choice);
// Reads a snapshot section into the client's tables, keeping the last two
// positions of each object it carries, then carries the others on to
// gameTick (not while a replay runs ahead to its seek tick). 0 when it was
// refused or cut short (the rest of the message cannot be read then).
int ReadWorldSnapshot(WireCoder* c);

// The client's slot table, relevance ring and rings empty (a fresh join),
// and the traffic change counters cleared.
void ResetSnapshotReceiver();
