// The roster's two ways to an account: by a master-server ticket (every
// join) and by a client's key pair (registration with a unique name).
#include "net/server_roster.h"

#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "sim/game_state.h"
#include "sim/player.h"

JoinTicket joinTickets[MAX_JOIN_TICKETS];
int32_t joinTicketCount;
ServerAccount serverAccounts[MAX_SERVER_ACCOUNTS];
int32_t serverAccountCount;
uint32_t serverId;
int32_t adminPhones[MAX_ADMIN_PHONES];
int32_t adminPhoneCount;
uint64_t bannedPlatformIds[MAX_BANNED_IDS];
int32_t bannedPlatformIdCount;
int32_t worldStartCash = ACCOUNT_START_MONEY;

namespace {

int32_t ClampedCount(int32_t count, int32_t capacity)
{
    return count < 0 ? 0 : count > capacity ? capacity : count;
}

// A new account's money: the World start cash in World mode, else 1000.
int32_t NewAccountMoney()
{
    return gameMode == GAME_MODE_WORLD ? worldStartCash : ACCOUNT_START_MONEY;
}

// The three words drawn for every new account, in this order.
void DrawAccountRandoms(ServerAccount* a)
{
    a->randomA = vl_rand() % 3;
    a->randomB = vl_rand() & 7;
    a->randomC = vl_rand() & 3;
}

}  // namespace

int32_t AddJoinTicket(const JoinTicket* ticket)
{
    if (joinTicketCount < 0 || joinTicketCount >= MAX_JOIN_TICKETS)
        return -1;
    const int32_t i = joinTicketCount++;
    joinTickets[i] = *ticket;
    joinTickets[i].name[ACCOUNT_NAME_SIZE - 1] = 0;
    return i;
}

void RemoveJoinTicket(int32_t i)
{
    VL_ASSERT_INDEX(i, joinTicketCount);
    joinTicketCount--;
    joinTickets[i] = joinTickets[joinTicketCount];
}

int32_t FindJoinTicket(int32_t accountId, int32_t joinToken)
{
    const int32_t tickets = ClampedCount(joinTicketCount, MAX_JOIN_TICKETS);
    int32_t t = -1;
    for (int32_t i = 0; i < tickets; i++)
        if (joinTickets[i].accountId == accountId && joinTickets[i].joinToken == joinToken)
            t = i;
    return t;
}

int32_t FindOrAddServerAccount(int32_t accountId, int32_t joinToken)
{
    const int32_t t = FindJoinTicket(accountId, joinToken);
    if (t < 0)
        return ACCOUNT_NO_TICKET;
    const JoinTicket* ticket = &joinTickets[t];

    const int32_t accounts = ClampedCount(serverAccountCount, MAX_SERVER_ACCOUNTS);
    int32_t a = -1;
    for (int32_t i = 0; i < accounts; i++)
        if (serverAccounts[i].accountId == ticket->accountId)
            a = i;
    if (a < 0) {
        if (accounts >= MAX_SERVER_ACCOUNTS)
            return ACCOUNT_ROSTER_FULL;
        a = accounts;
        ServerAccount* fresh = &serverAccounts[a];
        std::memset(fresh, 0, sizeof *fresh);
        fresh->money = NewAccountMoney();
        fresh->score = ACCOUNT_START_SCORE;
        DrawAccountRandoms(fresh);
        serverAccountCount = a + 1;
    }

    ServerAccount* account = &serverAccounts[a];
    account->accountId = ticket->accountId;
    account->phoneNumber = ticket->phoneNumber;
    account->platformUserId = ticket->platformUserId;
    std::memcpy(account->name, ticket->name, ACCOUNT_NAME_SIZE);
    account->name[ACCOUNT_NAME_SIZE - 1] = 0;   // a master's name may come without its end

    const int32_t bans = ClampedCount(bannedPlatformIdCount, MAX_BANNED_IDS);
    for (int32_t i = 0; i < bans; i++)
        if (bannedPlatformIds[i] == account->platformUserId)
            account->banCountdown = BAN_LIST_COUNTDOWN;
    // The admin list wins over the ban list. Phone 0 is what an account
    // without a phone holds: it never makes an admin.
    const int32_t admins = ClampedCount(adminPhoneCount, MAX_ADMIN_PHONES);
    for (int32_t i = 0; i < admins; i++)
        if (adminPhones[i] == account->phoneNumber && account->phoneNumber != 0) {
            account->isAdmin = 1;
            account->banCountdown = 0;
        }

    RemoveJoinTicket(t);
    return a;
}

void ResetServerRoster()
{
    std::memset(joinTickets, 0, sizeof joinTickets);
    joinTicketCount = 0;
    ZDClearTable(serverAccounts, sizeof serverAccounts);
    serverAccountCount = 0;
    serverId = 0;
    std::memset(adminPhones, 0, sizeof adminPhones);
    adminPhoneCount = 0;
    ZDClearTable(bannedPlatformIds, sizeof bannedPlatformIds);
    bannedPlatformIdCount = 0;
    worldStartCash = ACCOUNT_START_MONEY;
}
