#include "net/listen_server.h"

#include <cstring>

#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "sim/game_state.h"

int32_t maxPlayers;
char listenServerName[LISTEN_SERVER_NAME_SIZE];
int32_t hostTakesPlayers;
int32_t hostListed;
int32_t hostWorldMinCash;
int32_t hostShowJoinExit;

void UpdateServerHeartbeat()
{
    if (hostTakesPlayers && hostListed && (gameTick & HEARTBEAT_TICK_MASK) == 0) {
        BeginMessage(MSG_MASTER_LISTING);
        SendPacket(masterAddress, masterPort, 0);
    }
    if (clientCount <= 0)
        return;
    // Each tick a client earns a sixtieth of its share per second and may
    // save at most one tick's earnings; a budget too small to earn a byte a
    // tick still earns one, so that no client is starved for good.
    const int32_t share = serverMaxBytesPerSecond / clientCount;
    int32_t earned = share / BUDGET_PARTS_PER_SECOND;
    if (earned < 1)
        earned = 1;
    for (int i = 0; i < clientCount; i++) {
        ClientState* c = &clientStates[i];
        c->budgetShare = share;
        c->sendCredit -= earned;
        if (c->sendCredit < -earned)
            c->sendCredit = -earned;
    }
}

void ResetListenServer()
{
    maxPlayers = 0;
    std::memset(listenServerName, 0, sizeof listenServerName);
    hostTakesPlayers = 0;
    hostListed = 0;
    hostWorldMinCash = DEFAULT_WORLD_MIN_CASH;
    hostShowJoinExit = 1;
}
