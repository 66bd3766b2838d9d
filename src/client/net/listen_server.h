// The listen server: this program hosting a game for other clients (the
// host settings, the heartbeat, the client messages and the snapshots).
#pragma once

#include <cstdint>

constexpr int LISTEN_SERVER_NAME_SIZE = 32;

extern int32_t maxPlayers;                                // players the host admits
extern char listenServerName[LISTEN_SERVER_NAME_SIZE];    // the name the server list shows
extern int32_t hostTakesPlayers;                          // 1 while other players may join
extern int32_t hostListed;                                // 1 while the master server lists the host

// Heartbeat to the master server.
void UpdateServerHeartbeat();
// Takes the datagrams of the clients.
void ReceiveClientMessages();
// Sends every client its state message.
void SendSnapshots();

// The host settings back to 0 (start-up state).
void ResetListenServer();
