// The host's receive loop: once per host step it counts the players, ages
// the join tickets, drops silent, leaving, banned or taken-over clients,
// and then takes every waiting datagram: server-list queries, join
// requests, client input, leaves and the master server's messages.
#pragma once

#include <cstdint>

constexpr int MAX_KICKED_SENDERS = 1024;
// The host's largest client count: record 255 belongs to the replay recorder.
constexpr int MAX_CLIENTS = 255;
// Receive calls without a join or input message before a client is dropped.
constexpr int32_t CLIENT_SILENCE_LIMIT = 1799;
// Test switch: receive calls of silence before a client that has loaded the
// game is dropped, in place of CLIENT_SILENCE_LIMIT + 1 (1 up to that), so
// that the slow joiner's test sees the host's answer to his silence soon on
// a loaded machine. A loading client keeps its own limit.
inline constexpr const char* SILENCE_CALLS_ENV = "VELMORA_TEST_SILENCE_CALLS";
// The same for a client still loading the current game (it has not yet
// confirmed it with an input message): its level generation blocks its
// loop, and on a busy machine that took over half the silence limit. It is
// given this many receive calls (two minutes) before it is dropped.
constexpr int32_t CLIENT_LOADING_LIMIT = 7199;
// The time-out a leave message sets: the next call drops the client,
// whether or not it was still loading.
constexpr int32_t CLIENT_LEAVE_TIMEOUT = CLIENT_LOADING_LIMIT + 1;
// Query reply fields follow only when the asker's version exceeds these.
constexpr int32_t QUERY_VERSION_SERVER_ID = 6;
constexpr int32_t QUERY_VERSION_PUBLIC_ADDRESS = 26;
constexpr int32_t QUERY_VERSION_PASSWORD = 29;
constexpr int32_t QUERY_VERSION_LETTERS = 33;
// Query answers are counted in windows of QUERY_WINDOW_CALLS receive calls
// (a second). All askers together get at most QUERY_ANSWER_BUDGET answers a
// window, each asker (an address and port, or a platform peer) its even
// share of that budget (by the askers of this window and the last), never
// more than QUERY_ANSWERS_PER_WINDOW, and all the ports of one address
// together at most QUERY_ANSWERS_PER_ADDRESS; the table remembers
// QUERY_ASKERS askers a window. Up to QUERY_SEATS_PER_ADDRESS ports of an
// address answered in the window before keep their share out of what the
// address's other ports may take.
constexpr int32_t QUERY_ANSWERS_PER_WINDOW = 32;
constexpr int32_t QUERY_ANSWERS_PER_ADDRESS = 4 * QUERY_ANSWERS_PER_WINDOW;
constexpr int QUERY_SEATS_PER_ADDRESS = 4;
constexpr int32_t QUERY_ANSWER_BUDGET = 3072;
constexpr int64_t QUERY_WINDOW_CALLS = 60;
constexpr int QUERY_ASKERS = 4096;

extern int32_t humanPlayerCount;           // players in use that are not bots
extern uint32_t hostPublicAddress;         // this host as the master server sees it
extern uint16_t hostPublicPort;
extern uint32_t kickedAddresses[MAX_KICKED_SENDERS];   // datagrams from these are dropped
extern uint64_t kickedPeers[MAX_KICKED_SENDERS];       // platform peer of an address-0 entry
extern int32_t kickedAddressCount;

// The record of the sender of the current datagram, or -1.
int FindClientRecord(uint32_t address, uint16_t port, uint64_t peer);
// Removes record i: the last record moves into its place.
void RemoveClientRecord(int i);
// Adds a sender to the kick list (its peer id counts for platform peers);
// 0 when the list is full.
int AddKickedSender(uint32_t address, uint64_t peer);
// 1 when the sender's datagrams are dropped.
int SenderKicked(uint32_t address, uint64_t peer);
// Applies the client input message at the read cursor (after the type byte).
void ApplyClientInput();
// Host player count (non-bot players in use).
int32_t CountHumanPlayers();
// 1 when a query from this sender may be answered now, and counts the
// answer; 0 when the sender (its address and port, or its platform peer
// id) has had its share of this window, or its address all it may have,
// or the window's budget is spent, or the asker table is full.
int QueryAnswerAllowed(uint32_t address, uint16_t port, uint64_t peer);
// Handles the message in receiveStream (reader at the type byte) from the
// sender in senderAddress, senderPort and senderPeer: what the receive loop
// does with each datagram it takes.
void TakeHostMessage();

// No clients, no kicks, no public address (start-up state).
void ResetHostReceive();
