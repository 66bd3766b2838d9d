// The accounts of the host's roster as the game rules read and change them:
// every index is checked against the roster, so a player whose account is
// gone (or who has none, -1) reads zeros and changes nothing.
#include "rules/server_accounts.h"

#include <cstdint>

#include "records/server_roster.h"

namespace {

// The gate for the single-account reads and writes below. The second upper bound matters when
// serverAccountCount is larger than the table: the index still cannot pass the end of
// serverAccounts.
bool ValidAccount(int account)
{
    return account >= 0 && account < serverAccountCount && account < MAX_SERVER_ACCOUNTS;
}

}  // namespace

// Held to 0..MAX_SERVER_ACCOUNTS, so the loops below can index serverAccounts directly without
// calling ValidAccount.
int ServerAccountCount()
{
    return serverAccountCount < 0 ? 0 : serverAccountCount > MAX_SERVER_ACCOUNTS ? MAX_SERVER_ACCOUNTS
                                                                                 : serverAccountCount;
}

// Hands out the roster's own text without copying it; outside the roster the caller gets an empty
// string, not null.
const char* ServerAccountName(int account)
{
    return ValidAccount(account) ? serverAccounts[account].name : "";
}

int32_t ServerAccountMoney(int account)
{
    return ValidAccount(account) ? serverAccounts[account].money : 0;
}

int32_t ServerAccountBestRaceTime(int account)
{
    return ValidAccount(account) ? serverAccounts[account].bestRaceTime : 0;
}

void SetServerAccountBestRaceTime(int account, int32_t ticks)
{
    if (ValidAccount(account))
        serverAccounts[account].bestRaceTime = ticks;
}

int32_t ServerAccountPlayTime(int account)
{
    return ValidAccount(account) ? serverAccounts[account].playTime : 0;
}

int32_t ServerAccountId(int account)
{
    return ValidAccount(account) ? serverAccounts[account].accountId : 0;
}

int32_t ServerAccountBanCountdown(int account)
{
    return ValidAccount(account) ? serverAccounts[account].banCountdown : 0;
}

void SetServerAccountBan(int account, int countdown)
{
    if (ValidAccount(account))
        serverAccounts[account].banCountdown = countdown;
}

// The rating is stored in crimeRecord, the same field that SetServerAccountStanding fills with
// crime points and FadeServerAccountCrime lowers. The last writer wins.
void SetServerAccountRating(int account, int rating)
{
    if (ValidAccount(account))
        serverAccounts[account].crimeRecord = rating;
}

// Overwrites the four values together after a single check, so a standing is stored whole or not
// at all.
void SetServerAccountStanding(int account, int32_t money, int32_t score, int32_t crimePoints, int32_t respawnDelay)
{
    if (!ValidAccount(account))
        return;
    ServerAccount* a = &serverAccounts[account];
    a->money = money;
    a->score = score;
    a->crimeRecord = crimePoints;
    a->respawnDelay = respawnDelay;
}

void SetServerAccountMoney(int account, int32_t money)
{
    if (ValidAccount(account))
        serverAccounts[account].money = money;
}

void AddServerAccountMoney(int account, int32_t amount)
{
    if (!ValidAccount(account))
        return;
    // Held at the int32 range: a pay never wraps a rich account negative.
    const int64_t sum = (int64_t)serverAccounts[account].money + amount;
    // With 2147483000 stored and 1000 added, the 64-bit sum 2147484000 is above INT32_MAX, so
    // 2147483647 is kept.
    serverAccounts[account].money = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : (int32_t)sum;
}

void AddServerAccountPlayTime(int account, int32_t minutes)
{
    if (ValidAccount(account))
        serverAccounts[account].playTime += minutes;
}

// Takes one off each running name hold per call; a hold at 0 stays there.
void AgeServerAccounts()
{
    for (int a = 0; a < ServerAccountCount(); a++)
        if (serverAccounts[a].nameHold > 0)
            serverAccounts[a].nameHold--;
}

// Lowers positive crime records by amount and stops at 0: with amount 50, a record of 80 becomes
// 30 and one of 30 becomes 0. Comparing before subtracting keeps the result from going negative,
// and records at or below 0 are left alone.
void FadeServerAccountCrime(int32_t amount)
{
    for (int a = 0; a < ServerAccountCount(); a++) {
        ServerAccount* account = &serverAccounts[a];
        if (account->crimeRecord > 0)
            account->crimeRecord = account->crimeRecord > amount ? account->crimeRecord - amount : 0;
    }
}
