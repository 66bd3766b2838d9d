// The datagram transport: the client's UDP sockets and the server it talks
// to.
#pragma once

#include <cstdint>

constexpr int CLIENT_SOCKET_SLOTS = 4;

extern int32_t currentConnection;                       // the socket slot in use
extern int clientSockets[CLIENT_SOCKET_SLOTS];          // descriptors, -1 none
extern int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];   // 1 while the slot's socket is open
extern uint32_t serverAddress;                          // IPv4 of the joined server, host order, 0 none
extern uint16_t serverPort;
extern uint64_t serverPeer;                             // the server's platform peer id, 0 none

// Opens the UDP socket of the slot on gamePort.
void OpenClientSocket(int slot);
// Closes the socket of the slot and marks it closed.
void CloseClientSocket(int slot);

// Every socket closed, no server (start-up state).
void ResetDatagramTransport();
