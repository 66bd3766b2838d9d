// Functions the player rules call in other topics: the traffic and bot
// targeting of the vehicles and the office, shop, share and mission rules
// (their own headers), and the few that live in folders above this one,
// declared here because the rules may not include those folders' headers:
// the chat commands and roster of the listen server (net/chat_filter.cpp,
// net/account_roster.cpp), the computer's keyboard (computer/shell.cpp) and
// the keypad tones (audio/game_sounds.cpp).
#pragma once

#include <cstdint>

#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/offices.h"
#include "rules/round_shop.h"
#include "rules/shops.h"
#include "vehicles/ai_driver.h"
#include "vehicles/bots.h"
#include "vehicles/traffic.h"

// [SECTION] Server and computer

// Filters the player's chat line in place and runs it as a command where it
// is one; non-zero when the line must not be broadcast.
int RunChatCommand(int player, char* text);
// A key typed into a held computer.
void ComputerKeyInput(int item, int key);

// [SECTION] Sounds

// The sound slot of the keypad tone of each digit 0..9, -1 none loaded.
extern int32_t keypadToneSounds[10];

// [SECTION] Server roster

// Accounts in the listen server's roster.
int ServerAccountCount();
// The account's name ("" outside the roster).
const char* ServerAccountName(int account);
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
// The account's play time (tenths of the statistics' minutes), 0 outside the roster.
int32_t ServerAccountPlayTime(int account);
// The account's master-server id, 0 outside the roster.
int32_t ServerAccountId(int account);
// The account's ban count-down (0 not banned).
int32_t ServerAccountBanCountdown(int account);
