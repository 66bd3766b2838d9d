#include "net/listen_server.h"

#include <cstring>

int32_t maxPlayers;
char listenServerName[LISTEN_SERVER_NAME_SIZE];
int32_t hostTakesPlayers;
int32_t hostListed;

void ResetListenServer()
{
    maxPlayers = 0;
    std::memset(listenServerName, 0, sizeof listenServerName);
    hostTakesPlayers = 0;
    hostListed = 0;
}
