#include "net/client_state.h"

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

ClientState clientStates[CLIENT_STATE_COUNT];

void ResetClientRecord(int client)
{
    VL_ASSERT_INDEX(client, CLIENT_STATE_COUNT);
    ClientState* c = &clientStates[client];
    ZDClearTable(c, sizeof *c);
    c->followedHuman = -1;
    c->playerIndex = -1;
    c->snapshotAck = -1;
    for (HumanAck& a : c->humanAcks)
        a.tick = NO_BASELINE;
    for (ItemAck& a : c->itemAcks)
        a.tick = NO_BASELINE;
    for (VehicleAck& a : c->vehicleAcks)
        a.tick = NO_BASELINE;
    for (TrafficAck& a : c->trafficAcks)
        a.tick = NO_BASELINE;
}

void ResetClientStates()
{
    for (int i = 0; i < CLIENT_STATE_COUNT; i++)
        ResetClientRecord(i);
}
