#include "net/new_game_replication.h"

#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/event_bits_cache.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"

namespace {

// A client record as it stood before the reset, for the words that belong
// to the connection, not to the game: they outlive every reset. A table of
// one, since a record is too large for the stack.
ClientState keptRecord;

void PutBackConnectionWords(ClientState* c, const ClientState& w)
{
    c->followedHuman = w.followedHuman;
    c->isAdmin = w.isAdmin;
    c->playerIndex = w.playerIndex;
    c->viewpoint = w.viewpoint;
    c->address = w.address;
    c->port = w.port;
    c->peerId = w.peerId;
    c->ackedGameSerial = w.ackedGameSerial;
    c->sendCredit = w.sendCredit;
    c->budgetShare = w.budgetShare;
    c->timeout = w.timeout;
    c->cameraPosition = w.cameraPosition;
    c->pingSequence = w.pingSequence;
    c->pingTime = w.pingTime;
    c->stateSequence = w.stateSequence;
    c->directorySlot = w.directorySlot;
    c->lastInputSequence = w.lastInputSequence;
    c->inputApplied = w.inputApplied;
}

} // namespace

void ClearReplicationForNewGame()
{
    // The records past clientCount were cleared whole when their client
    // left; the recorder's starts its next recording from nothing.
    const int32_t connected = clientCount < REPLAY_RECORDER_CLIENT ? clientCount : REPLAY_RECORDER_CLIENT;
    for (int32_t client = 0; client < connected; client++) {
        keptRecord = clientStates[client];
        ResetClientRecord(client);
        PutBackConnectionWords(&clientStates[client], keptRecord);
    }
    ResetClientRecord(REPLAY_RECORDER_CLIENT);
    ResetSnapshotRings();

    // A queued record number of the last game, or a record a client still
    // held from it, would stand for another line of the next one: a
    // client's held record of a late tick would refuse the new game's
    // record of an early tick at the same number. The queues above and the
    // records go together.
    for (DataStream& d : dataStreams) {
        d.inUse = 0;
        d.applied = 0;
    }
    dataStreamsInUseEnd = 0;

    ResetSnapshotReceiver();
    for (int32_t& arrived : receivedFlags)
        arrived = 1;
    // The event ring starts again from its first slot: the last game's kept
    // event bits go with it (they could only ever match an equal event, but
    // nothing of the last game should outlive it).
    ResetEventBitsCache();
}
