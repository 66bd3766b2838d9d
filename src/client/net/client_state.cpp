#include "net/client_state.h"

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

ClientState clientStates[CLIENT_STATE_COUNT];
int32_t clientCount;

namespace {

// The fields of a cleared record that are not zero.
void SetRecordDefaults(ClientState* c)
{
    c->followedHuman = -1;
    c->playerIndex = -1;
    c->snapshotAck = -1;
    c->ackedGameSerial = -1;
    c->directorySlot = -1;
    static_assert(NO_BASELINE == 0, "a cleared acknowledgement record has no baseline");
}

}  // namespace

void ResetClientRecord(int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* c = &clientStates[client];
    ZDClearTable(c, sizeof *c);
    SetRecordDefaults(c);
}

void ResetClientStates()
{
    // One call over the whole table skips the pages never touched (a single
    // record is below the size where that pays), so a reset costs the
    // records in use rather than all 47 MB.
    ZDClearTable(clientStates, sizeof clientStates);
    for (ClientState& c : clientStates)
        SetRecordDefaults(&c);
    clientCount = 0;
}
