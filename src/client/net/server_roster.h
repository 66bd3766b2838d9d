// The host's account roster in memory: the join tickets the master server
// hands out for joining players (the host's own ticket is entry 0) and the
// accounts that keep a player's money, score and crime between visits.
#pragma once

#include <cstdint>

constexpr int MAX_JOIN_TICKETS = 256;
constexpr int MAX_SERVER_ACCOUNTS = 4096;
constexpr int ACCOUNT_NAME_SIZE = 32;
constexpr int32_t ACCOUNT_START_MONEY = 1000;
// FindOrAddServerAccount results that are not an index.
constexpr int32_t ACCOUNT_ROSTER_FULL = -1;
constexpr int32_t ACCOUNT_NO_TICKET = -2;

// The master server's word that a player may join with a token.
struct JoinTicket
{
    int32_t accountId;
    int32_t phoneNumber;
    uint64_t platformUserId;
    int32_t joinToken;
    char name[ACCOUNT_NAME_SIZE];
};

// What the host keeps of a player between visits.
struct ServerAccount
{
    int32_t accountId;
    int32_t phoneNumber;
    char name[ACCOUNT_NAME_SIZE];
    int32_t money;
    int32_t score;
    int32_t crimeRecord;
    int32_t respawnDelay;
    int32_t bestRaceTime;    // ticks, 0 none
    int32_t playTime;
    int32_t nameHold;
};

extern JoinTicket joinTickets[MAX_JOIN_TICKETS];
extern int32_t joinTicketCount;
extern ServerAccount serverAccounts[MAX_SERVER_ACCOUNTS];
extern int32_t serverAccountCount;

// The account of a player who holds a ticket for accountId and token: the
// existing account, or a new one (money 1000, the ticket's name and phone);
// ACCOUNT_NO_TICKET without such a ticket, ACCOUNT_ROSTER_FULL when full.
int32_t FindOrAddServerAccount(int32_t accountId, int32_t joinToken);

// No tickets, no accounts (start-up state).
void ResetServerRoster();
