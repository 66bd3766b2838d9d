// The host's account roster in memory: the join tickets the master server
// hands out for joining players (the host's own ticket is entry 0 of a
// hosted game), the accounts that keep a player's money, score and crime
// between visits, and the operator's admin and ban lists that mark them.
#pragma once

#include <cstdint>
#include "records/server_roster.h"

// The account of a player who holds a ticket for accountId and token (the
// last such ticket, the last account with that id, or a new one), updated
// from the ticket and marked by the ban and admin lists; the ticket is used
// up. ACCOUNT_NO_TICKET without a ticket, ACCOUNT_ROSTER_FULL when a new
// account would not fit (the ticket then stays).
int32_t FindOrAddServerAccount(int32_t accountId, int32_t joinToken);
// The last ticket held for accountId and token, or -1; nothing is used up.
int32_t FindJoinTicket(int32_t accountId, int32_t joinToken);
// Appends a ticket (when there is room); its index or -1.
int32_t AddJoinTicket(const JoinTicket* ticket);
// Removes ticket i by moving the last one into its place.
void RemoveJoinTicket(int32_t i);

// No tickets, no accounts, empty lists (start-up state).
void ResetServerRoster();
