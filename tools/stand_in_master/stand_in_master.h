// The stand-in master server: the master of a game over a LAN, and of the
// tests. It speaks the master's messages: the ticket login with
// local-identity tickets ('H'), the key login ('I'), the server list ('J')
// and the game servers' listing heartbeats (64), which put their sender on
// the list, and join tokens ('K'): a logged-in player asks for a token for a
// server, listed or not, and the master tells that server (66, the join
// authorisation) before it answers the player. It listens on 127.0.0.1 (the
// tests, and copies on one computer) or on every address of the computer
// (a LAN). It names as servers only addresses on loopback, and in the LAN
// mode also on the private and link-local networks, so that it never sends
// to a host on the internet on a player's word. It is a separate program's
// logic: it keeps its own socket and tables and shares nothing with the
// client's transport.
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
    int32_t lan;             // 1: listens on every address, and LAN servers get tokens
};

// Join authorisation (master to game server, type 66) after the type byte:
// int32 account id, int32 phone, u64 platform id, int32 token, 32-byte name.
constexpr int STAND_IN_AUTHORISATION_SIZE = 5 + 4 + 4 + 8 + 4 + 32;

// Opens the master on 127.0.0.1:port (0: any free port, read back into
// master->port); 0 on success.
int OpenStandInMaster(StandInMaster* master, uint16_t port);
// The same on every address of the computer, for a game over a LAN.
int OpenStandInMasterForLan(StandInMaster* master, uint16_t port);
// Whether the master hands out tokens for a server at address (host order).
bool StandInServerAllowed(const StandInMaster* master, uint32_t address);
// Answers every datagram waiting; the number handled.
int StepStandInMaster(StandInMaster* master);
// Closes the socket.
void CloseStandInMaster(StandInMaster* master);
