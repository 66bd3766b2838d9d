// The host's per-step update of every player.
#pragma once

#include <cstdint>

// Hand-slot word bits of the inventory summary.
constexpr int32_t SUMMARY_LOADED = 0x100;
constexpr int32_t SUMMARY_EMPTY_MAGAZINE = 0x300;

// The host's per-step player update: respawn delay, controls to the human,
// health and carried items back to the player record, net worth.
void UpdatePlayers();
// The word the summary shows for an item held in a hand (type and state).
int32_t HandSummaryWord(int item);
// Cash plus shares at the corporation's price times factor, truncated.
int32_t PlayerNetWorth(int player, double factor);
// Gives the player a new human: beside his corporation's office, or at a
// random place of the city's spawn area; nothing at or above the crime limit.
int RespawnPlayer(int player);
// Sells all the player's shares and adds the value of every sound car whose
// key his human carries.
void CashOutPlayer(int player);
// Buys n shares of the player's own corporation; a holding never passes
// 10000 and nothing is bought without more cash than the cost.
void BuyShares(int player, int n);
