#include "net/server_roster.h"

#include <cstring>

JoinTicket joinTickets[MAX_JOIN_TICKETS];
int32_t joinTicketCount;
ServerAccount serverAccounts[MAX_SERVER_ACCOUNTS];
int32_t serverAccountCount;

int32_t FindOrAddServerAccount(int32_t accountId, int32_t joinToken)
{
    const int tickets = joinTicketCount < 0 ? 0 : joinTicketCount > MAX_JOIN_TICKETS ? MAX_JOIN_TICKETS : joinTicketCount;
    const JoinTicket* ticket = nullptr;
    for (int i = 0; i < tickets && ticket == nullptr; i++)
        if (joinTickets[i].accountId == accountId && joinTickets[i].joinToken == joinToken)
            ticket = &joinTickets[i];
    if (ticket == nullptr)
        return ACCOUNT_NO_TICKET;
    for (int32_t a = 0; a < serverAccountCount && a < MAX_SERVER_ACCOUNTS; a++)
        if (serverAccounts[a].accountId == accountId)
            return a;
    if (serverAccountCount >= MAX_SERVER_ACCOUNTS)
        return ACCOUNT_ROSTER_FULL;
    const int32_t a = serverAccountCount++;
    ServerAccount* account = &serverAccounts[a];
    std::memset(account, 0, sizeof *account);
    account->accountId = accountId;
    account->phoneNumber = ticket->phoneNumber;
    std::memcpy(account->name, ticket->name, ACCOUNT_NAME_SIZE - 1);
    account->money = ACCOUNT_START_MONEY;
    return a;
}

void ResetServerRoster()
{
    std::memset(joinTickets, 0, sizeof joinTickets);
    joinTicketCount = 0;
    std::memset(serverAccounts, 0, sizeof serverAccounts);
    serverAccountCount = 0;
}
