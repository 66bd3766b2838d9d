#include "net/client_state.h"

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

ClientState clientStates[CLIENT_STATE_COUNT];
int32_t clientCount;

void ResetClientRecord(int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* c = &clientStates[client];
    ZDClearTable(c, sizeof *c);
    c->followedHuman = -1;
    c->playerIndex = -1;
    c->snapshotAck = -1;
    c->ackedGameSerial = -1;
    c->directorySlot = -1;
    static_assert(NO_BASELINE == 0, "a cleared acknowledgement record has no baseline");
}

void ResetClientStates()
{
    for (int i = 0; i < CLIENT_STATE_COUNT; i++)
        ResetClientRecord(i);
    clientCount = 0;
}
