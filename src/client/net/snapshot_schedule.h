// Snapshot scheduling on the host: which entities a client is shown (the
// relevance changes), which of them a snapshot carries (per-client priority
// accumulators with caps per kind), which data-stream records it is given,
// and the baselines its acknowledgements confirm.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "net/client_state.h"

constexpr int SNAPSHOT_MAX_HUMANS = 10;
constexpr int SNAPSHOT_MAX_ITEMS = 32;
constexpr int SNAPSHOT_MAX_VEHICLES = 16;
constexpr int SNAPSHOT_MAX_TRAFFIC = 16;
constexpr int RECORDER_MAX_TRAFFIC = 32;
// Only the first vehicle records compete for snapshots.
constexpr int SNAPSHOT_VEHICLE_RECORDS = 128;
// With more unconfirmed events than this, a client gets only 2 vehicles.
constexpr int32_t EVENT_BACKLOG_LIMIT = 22;
// Items are added within this distance of the viewpoint, removed beyond the other.
constexpr float RELEVANCE_ADD_RANGE = 256.0f;
constexpr float RELEVANCE_REMOVE_RANGE = 264.0f;
// An item's data streams are queued to a client this close to it.
constexpr float STREAM_QUEUE_RANGE = 4.0f;
constexpr int32_t OWN_PRIORITY = 65536;

// The entities one snapshot carries for one client.
struct SnapshotChoice
{
    uint8_t slotChosen[REPLICATION_SLOT_COUNT];
    uint32_t slotChosenBits[REPLICATION_SLOT_COUNT / 32];   // the same, one bit a slot
    int32_t vehicleCount;
    int32_t vehicles[SNAPSHOT_VEHICLE_RECORDS];
    int32_t vehicleLevels[SNAPSHOT_VEHICLE_RECORDS];   // detail level 0, 1 or 2
    int32_t trafficCount;
    uint32_t trafficChosen[ACK_TRAFFIC / 32];
};

// The step of SendSnapshots: between BeginSnapshotStep and EndSnapshotStep
// every client's relevance and choice read one view of the humans, items,
// vehicles and traffic cars gathered at the begin, so the world tables must
// not change in between. A call outside such a pair gathers its own view.
void BeginSnapshotStep();
void EndSnapshotStep();
// The open step's number (steps are counted for the life of the process,
// never 0), or 0 outside a step: what is worked out once for a step is
// known to be for this one. Inline: the reuse of state records asks it
// for every record it writes.
extern uint32_t openSnapshotStep;   // written by the calls above and ResetSnapshotSchedule only
inline uint32_t OpenSnapshotStep()
{
    return openSnapshotStep;
}
// No step open (start-up state).
void ResetSnapshotSchedule();

// Inside a step a client's slotsInUse bits are trusted as its relevance
// changes left them; a call outside a step first builds them again from
// the slot table, which may have been filled by other means.
//
// Queues the relevance changes of this tick for client and applies them to
// its slot table: humans in use are added, items within range; slots whose
// entity is gone (or, for items, out of range) are removed. A change is
// refused while the ring is full.
void UpdateClientRelevance(int client, const Vec3* viewpoint);
// Accumulates priorities and fills choice; queues the data streams of items
// near the viewpoint. own is the client's own living human or -1.
void ChooseSnapshotEntities(int client, int own, const Vec3* viewpoint, SnapshotChoice* choice);
// UpdateClientRelevance then ChooseSnapshotEntities, with the very same
// effects; inside a step, for a client other than the recorder, in one
// walk of the slots in use.
void UpdateAndChooseSnapshotEntities(int client, int own, const Vec3* viewpoint, SnapshotChoice* choice);
// Confirms the snapshot tick in ClientState.snapshotAck: the entities it
// carried take it as baseline (humans, items and traffic also its versions).
// An acknowledgement older than 191 ticks changes nothing.
void ApplySnapshotAck(int client);
// What the replay recorder confirms right after its snapshot: the snapshot
// tick, its stream queue and also its relevance changes (unconfirmed, every
// frame would repeat all changes since the reset, and the ring would refuse
// new ones once 2047 were pending).
void AcknowledgeReplayRecorder();
// Clears an item's stream-sent bit of slot for the connected clients
// (records 0..clientCount-1) and the replay recorder (record 255), so a new
// record in that slot is queued again.
void ClearItemStreamSent(int item, int slot);
// SetItemDataStream, then the stream-sent bit of the slot it filled cleared
// (ClearItemStreamSent): the simulation's hook for storing a record in an
// item. Nothing is cleared when no slot was filled.
void StoreItemDataStream(int item, int record, int slot);
// The vehicles' creation hook on the host: a new vehicle goes to the top of
// every client's vehicle order, so its first state follows its creation event.
void RaiseNewVehiclePriority(int vehicle);
