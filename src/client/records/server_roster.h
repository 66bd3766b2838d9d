// The host's account roster: the join tickets the master server hands out
// and the accounts that keep a player's money, score and crime between
// visits, with the operator's admin and ban lists.
#pragma once

#include <cstdint>

constexpr int MAX_JOIN_TICKETS = 1024;
constexpr int MAX_SERVER_ACCOUNTS = 32767;
constexpr int MAX_ADMIN_PHONES = 1024;
constexpr int MAX_BANNED_IDS = 32768;
constexpr int ACCOUNT_NAME_SIZE = 32;
constexpr int32_t ACCOUNT_START_MONEY = 1000;
constexpr int32_t ACCOUNT_START_SCORE = 1000;
// The ban count-down of an account whose platform id is on the ban list.
constexpr int32_t BAN_LIST_COUNTDOWN = 100000000;
// nameHold after RegisterPlayerAccount stores a name, and after a drop.
constexpr int32_t NAME_HOLD_REGISTERED = 5;
constexpr int32_t NAME_HOLD_DROPPED = 2;
// A ticket is forgotten once it has aged past this many receive calls.
constexpr int32_t JOIN_TICKET_MAX_AGE = 1799;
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
    int32_t age;             // receive calls since it arrived or was refreshed
};

// What the host keeps of a player between visits.
struct ServerAccount
{
    int32_t keyPair[2];      // the player's key words for this server (registration only)
    int32_t accountId;
    int32_t phoneNumber;
    uint64_t platformUserId;
    char name[ACCOUNT_NAME_SIZE];
    int32_t nameHold;        // while non-zero a registration keeps the stored name
    int32_t money;
    int32_t score;
    int32_t crimeRecord;
    int32_t respawnDelay;
    int32_t playTime;
    int32_t bestRaceTime;    // ticks, 0 none
    int32_t randomA;
    int32_t randomB;
    int32_t randomC;
    int32_t reserved[2];
    int32_t banCountdown;    // banned while above 0
    int32_t isAdmin;         // the phone number is on the admin list
};

extern JoinTicket joinTickets[MAX_JOIN_TICKETS];
extern int32_t joinTicketCount;
extern ServerAccount serverAccounts[MAX_SERVER_ACCOUNTS];
extern int32_t serverAccountCount;
extern uint32_t serverId;                        // this server's random identity
extern int32_t adminPhones[MAX_ADMIN_PHONES];    // the operator's admin list
extern int32_t adminPhoneCount;
extern uint64_t bannedPlatformIds[MAX_BANNED_IDS];   // the operator's ban list
extern int32_t bannedPlatformIdCount;
// A new account's money in World mode (the World setting startcash, copied
// in by the program's settings code; 1000 until then).
extern int32_t worldStartCash;
