#include "net/client_state.h"

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

ClientState clientStates[CLIENT_STATE_COUNT];
int32_t clientCount;

namespace {

// The fields of a cleared record that mean "none" with -1.
void SetClientRecordDefaults(ClientState* c)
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
    SetClientRecordDefaults(c);
}

void ResetClientStates()
{
    // One clear over the whole table: a record alone is too small for the
    // clear to skip its untouched pages, and the table is tens of megabytes.
    ZDClearTable(clientStates, sizeof clientStates);
    for (int i = 0; i < CLIENT_STATE_COUNT; i++)
        SetClientRecordDefaults(&clientStates[i]);
    clientCount = 0;
}
