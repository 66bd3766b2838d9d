#include "net/client_state.h"

#include <cstring>

ClientState clientStates[CLIENT_STATE_COUNT];

void ResetClientStates()
{
    std::memset(clientStates, 0, sizeof clientStates);
    for (int i = 0; i < CLIENT_STATE_COUNT; i++)
        clientStates[i].followedHuman = -1;
}
