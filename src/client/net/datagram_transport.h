// The datagram transport: the client's UDP sockets and the server it talks
// to.
#pragma once

#include <cstdint>

constexpr int CLIENT_SOCKET_SLOTS = 4;

extern int32_t currentConnection;
extern int clientSockets[CLIENT_SOCKET_SLOTS];
extern int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];
extern uint32_t serverAddress;
extern uint16_t serverPort;
extern uint64_t serverPeer;

// Opens the UDP socket of the slot on gamePort.
void OpenClientSocket(int slot);
// Closes the socket of the slot and marks it closed.
void CloseClientSocket(int slot);

// Every socket closed, no server (start-up state).
void ResetDatagramTransport();
