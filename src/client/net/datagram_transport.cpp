#include "net/datagram_transport.h"

int32_t currentConnection;
int clientSockets[CLIENT_SOCKET_SLOTS] = {-1, -1, -1, -1};
int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];
uint32_t serverAddress;
uint16_t serverPort;
uint64_t serverPeer;

void ResetDatagramTransport()
{
    currentConnection = 0;
    for (int i = 0; i < CLIENT_SOCKET_SLOTS; i++) {
        clientSockets[i] = -1;
        clientSocketOpen[i] = 0;
    }
    serverAddress = 0;
    serverPort = 0;
    serverPeer = 0;
}
