// The listen server: this program hosting a game for other clients (the
// host settings, the heartbeat and the send budget).
#pragma once

#include <cstdint>

constexpr int LISTEN_SERVER_NAME_SIZE = 32;
// Ticks between two heartbeats to the master server (a power of two).
constexpr int32_t HEARTBEAT_TICK_MASK = 1023;
// A client earns its share of the budget per second in this many ticks' parts.
constexpr int32_t BUDGET_PARTS_PER_SECOND = 60;
constexpr int32_t DEFAULT_WORLD_MIN_CASH = 500;
constexpr int LISTEN_SERVER_PROBLEM_SIZE = 96;   // the port problem's line, NUL included

extern int32_t maxPlayers;                                // players the host admits
extern char listenServerName[LISTEN_SERVER_NAME_SIZE];    // the name the server list shows
extern int32_t hostTakesPlayers;                          // 1 while other players may join
extern int32_t hostListed;                                // 1 while the master server lists the host
// The World settings the host's join handling reads (copied in by the
// program's settings code): the least money of a returning player without
// a body, and whether joins and exits are announced.
extern int32_t hostWorldMinCash;
extern int32_t hostShowJoinExit;

// The game port a game hosted from the menu could not bind (another program
// has it), 0 while there is no such problem.
extern int32_t hostPortTaken;

// Binds the socket of the current connection to the game port, so that the
// LAN query (sent to the configured port) and the joiners reach this host.
// When that fails, the socket goes back to an unbound one, the game goes on
// without being reachable, hostPortTaken is set and the log says so. 1 when
// bound.
int BindHostSocket();
// After a hosted game: an unbound socket again, so that the port is free for
// another program.
void ReleaseHostSocket();
// The one line that tells the player the game port was taken ("" when it
// was not); its length.
int HostPortProblemText(char* out, int size);

// Heartbeat to the master server (every 1024 ticks while listed) and each
// client's share of the send budget for this tick.
void UpdateServerHeartbeat();
// Takes the datagrams of the clients.
void ReceiveClientMessages();
// Sends every client its state message.
void SendSnapshots();

// The host settings back to 0 (start-up state).
void ResetListenServer();
