#include "net/master_server.h"

uint32_t masterAddress;
uint16_t masterPort;
int32_t loginState;
uint32_t loginTimer;
int32_t loginTicketReady;
int32_t phoneNumber;

void ResetMasterServer()
{
    masterAddress = 0;
    masterPort = 0;
    loginState = 0;
    loginTimer = 0;
    loginTicketReady = 0;
    phoneNumber = 0;
}
