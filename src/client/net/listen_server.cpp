#include "net/listen_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/debug_console.h"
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
int32_t hostPortTaken;

namespace {
// 1 while the current connection's socket is the one BindHostSocket bound.
int32_t hostSocketBound;
}  // namespace

int BindHostSocket()
{
    hostPortTaken = 0;
    const int error = OpenServerSocket(currentConnection);
    if (error == 0) {
        hostSocketBound = 1;
        vl_debug_log("Hosting on UDP port %d", (int)socketPort);
        return 1;
    }
    hostSocketBound = 0;
    hostPortTaken = gamePort;
    char line[LISTEN_SERVER_PROBLEM_SIZE];
    HostPortProblemText(line, sizeof line);
    vl_debug_log("%s (%s)", line, error == EADDRINUSE ? "another program uses it" : std::strerror(error));
    // The game still runs for this player, and the master and the
    // browser still work through an unbound socket.
    OpenClientSocket(currentConnection);
    return 0;
}

void ReleaseHostSocket()
{
    hostPortTaken = 0;
    if (!hostSocketBound)
        return;
    hostSocketBound = 0;
    OpenClientSocket(currentConnection);
}

int HostPortProblemText(char* out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    if (hostPortTaken == 0)
        return 0;
    const int n = std::snprintf(out, (size_t)size, "Port %d is taken: other players cannot join this game",
                                (int)hostPortTaken);
    return n < 0 ? 0 : n < size ? n : size - 1;
}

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
    hostPortTaken = 0;
    hostSocketBound = 0;
}
