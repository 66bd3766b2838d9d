// Team settlement at the end of Round and Versus rounds, the Round payday,
// corporation dividends and the top-ten announcement of the richest server
// accounts.
#pragma once

#include <cstdint>

// What the money rules need of the server's account roster, which lives with
// the listen server (above the rules); the program's start-up points them at
// the roster's functions (app/call_tables.cpp).
struct RosterCalls
{
    int (*accountCount)();
    const char* (*accountName)(int account);
    int32_t (*accountMoney)(int account);
    void (*addAccountMoney)(int account, int32_t amount);
};
extern RosterCalls rosterCalls;

constexpr float ROUND_PRICE_FLOOR = 50.0f;
constexpr int32_t SETTLEMENT_BASE_PAY = 250;
constexpr int32_t PAYDAY_BASE_PAY = 150;

// Values what each Round team (0..2) brought into its base (mission balance,
// cash items, delivered mission disks), pays every member his share plus
// 250, moves the team's price (floor 50; a split above 500 outside weekly
// series). Returns 0.
int SettleRoundTeams();
// The same for the two Versus teams: cash items in each team's inner room,
// with fixed divisors and no price change. Returns 0.
int SettleVersusTeams();
// The mode rules' names for the two settlements.
void SettleRoundScores();
void ScoreVersusRound();
// Pays the Round teams' members their pay, moves the prices and picks each
// team's richest member as the next round's manager; carried items are
// saved for the next round.
void RunPayday();
// Spreads amount over corporation's price and its members (members holding
// many shares get less); nothing is paid when the corporation has no
// shares.
void PayCorporationDividend(int corporation, int32_t amount);
// A score of a corporation's mission record from the cash stacks and the
// target disk inside its inner room, or the mission's secret file on one of
// its office drives; -10000 while an open mission with nothing delivered
// has not expired.
int32_t EstimateMissionValue(int corporation, int record);
// Announces a death ("%s has died") and, while the round timer is at most
// 50400, adds 18000 / (players / 3) ticks to it, capped at 50400.
void AnnounceDeath(int player);
// Line n of the top-ten announcement: -1 the header, 0..9 the account in
// place n + 1 with its money; nothing past the roster's end.
void AnnounceTopTenLine(int n);
