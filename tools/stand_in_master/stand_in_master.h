// A stand-in master server for tests. It listens on 127.0.0.1 only and
// speaks the master's messages: the ticket login with local-identity tickets
// ('H'), the key login ('I'), the server list ('J') and the game servers'
// listing heartbeats (64), which put their sender on the list, and join
// tokens ('K'): a logged-in player asks for a token for a loopback server,
// listed or not, and the master tells that server (66, the join
// authorisation) before it answers the player. It is a
// separate program's logic: it keeps its own socket and tables and shares
// nothing with the client's transport.
#pragma once

#include <cstdint>

constexpr int STAND_IN_MAX_ACCOUNTS = 64;
constexpr int STAND_IN_MAX_SERVERS = 512;
constexpr int STAND_IN_LIST_CHUNK = 128;   // list entries per answer datagram

struct StandInAccount
{
    int32_t inUse;
    uint64_t identity;    // the local identity id from the ticket
    int32_t accountId;
    int32_t key;
    int32_t phone;
    char name[32];        // the name the player logged in with
};

struct StandInServer
{
    uint32_t address;     // host order
    uint16_t port;
};

struct StandInMaster
{
    int fd;
    uint16_t port;
    StandInAccount accounts[STAND_IN_MAX_ACCOUNTS];
    StandInServer servers[STAND_IN_MAX_SERVERS];
    int32_t serverCount;
    int32_t refuseTickets;   // 1: every ticket login is answered with key 0
    int32_t tokensIssued;    // join tokens handed out so far
};

// Join authorisation (master to game server, type 66) after the type byte:
// int32 account id, int32 phone, u64 platform id, int32 token, 32-byte name.
constexpr int STAND_IN_AUTHORISATION_SIZE = 5 + 4 + 4 + 8 + 4 + 32;

// Opens the master on 127.0.0.1:port (0: any free port, read back into
// master->port); 0 on success.
int OpenStandInMaster(StandInMaster* master, uint16_t port);
// Answers every datagram waiting; the number handled.
int StepStandInMaster(StandInMaster* master);
// Closes the socket.
void CloseStandInMaster(StandInMaster* master);
