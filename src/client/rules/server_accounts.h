// The host's roster accounts (records/server_roster.h) as the game rules
// read and change them: money, score, crime, bans, play time and race
// times. The roster file and the join tickets stay with the listen server.
#pragma once

#include <cstdint>

// Accounts in the roster.
int ServerAccountCount();
// The account's name ("" outside the roster).
const char* ServerAccountName(int account);
// Money stored in the account, 0 outside the roster.
int32_t ServerAccountMoney(int account);
// Best race time of an account (0 none); storing ignores a missing account.
int32_t ServerAccountBestRaceTime(int account);
void SetServerAccountBestRaceTime(int account, int32_t ticks);
// The account's play time (tenths of the statistics' minutes), 0 outside the roster.
int32_t ServerAccountPlayTime(int account);
// The account's master-server id, 0 outside the roster.
int32_t ServerAccountId(int account);
// The account's ban count-down (0 not banned).
int32_t ServerAccountBanCountdown(int account);
// Sets the account's ban count-down.
void SetServerAccountBan(int account, int countdown);
// Sets the account's rating.
void SetServerAccountRating(int account, int rating);
// Keeps a World player's standing in his account: money, score, crime points
// and respawn delay (nothing outside the roster).
void SetServerAccountStanding(int account, int32_t money, int32_t score, int32_t crimePoints, int32_t respawnDelay);
// Sets the account's money (nothing outside the roster).
void SetServerAccountMoney(int account, int32_t money);
// Adds amount to the account's money, held at the int32 range (nothing
// outside the roster).
void AddServerAccountMoney(int account, int32_t amount);
// The World day's roster upkeep: minutes of play, name holds, crime fade.
void AddServerAccountPlayTime(int account, int32_t minutes);
void AgeServerAccounts();
void FadeServerAccountCrime(int32_t amount);
