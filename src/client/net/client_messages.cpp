#include "net/client_messages.h"

#include <cstring>

int32_t pingMs;
int32_t receivedFlags[RECEIVED_FLAG_COUNT];

void ResetClientMessages()
{
    pingMs = 0;
    std::memset(receivedFlags, 0, sizeof receivedFlags);
}
