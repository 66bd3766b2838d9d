// What the game modes call in the rest of the game rules, the roster and the
// traffic: the rounds' missions, settlement, inventories, shops, the
// corporation pool, traffic drivers and the server roster. Each function is
// declared here once for the modes; its body lives with its own topic.
#pragma once

#include <cstdint>

#include "rules/inventory_save.h"
#include "rules/mode_settings.h"
#include "rules/random_traffic.h"
#include "rules/shops.h"
#include "vehicles/nav_graph.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"

// ---- Missions, settlement and the top-ten list ----------------------------
// Picks and starts the corporations' missions of a new Round.
void StartRoundMissions();
// Settles a finished Round: scores, pay, share prices, events.
void SettleRoundScores();
// Posts the top-ten heading (n -1) or line n (0..9).
void AnnounceTopTenLine(int n);
// Pays a finished Versus round.
void ScoreVersusRound();
// Makes the escort and fills escortCrew, escortHostiles; escortResult 0.
void SpawnEscort();
// Closes mission slot of the corporation (success 0 failed).
void FinishCorporationMission(int corporation, int slot, int success, int bonus);
// Pays the corporation's World pool out to its members and clears it.
void PayOutCorporationPool(int corporation);

// ---- Inventories, shops and traffic: their own headers ----------------------
// World mode's list of vehicles kept over the night is the inventory
// save's (savedVehicleCount); traffic drivers and trains are the vehicles'.

// ---- Server roster ------------------------------------------------------------
// Money stored in a roster account, 0 for none.
int32_t ServerAccountMoney(int account);
// Best race time of an account (0 none); storing ignores a missing account.
int32_t ServerAccountBestRaceTime(int account);
void SetServerAccountBestRaceTime(int account, int32_t ticks);
// The World day's roster upkeep: +5 minutes of play, name holds, crime fade.
void AddServerAccountPlayTime(int account, int32_t minutes);
void AgeServerAccounts();
void FadeServerAccountCrime(int32_t amount);
void SaveServerRoster();
void WriteServerStats();

// ---- Computer files ---------------------------------------------------------
// Gives an item the text (cut to 1023 characters) its screen shows.
void SetDiskText(int item, const char* text);

// ---- The game reset ------------------------------------------------------------
// What every new game clears of the modes' tables: file contents (record 0
// stays reserved), the file-trade projects, the intel file numbers and the
// mission targets. The game reset calls it before the level is set up.
void ResetModeTablesForNewGame();
