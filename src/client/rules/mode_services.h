// What the game modes call in the rest of the game rules, the roster and the
// traffic: the rounds' missions, settlement, inventories, shops, the
// corporation pool, traffic drivers and the server roster. Each function is
// declared here once for the modes; its body lives with its own topic.
#pragma once

#include <cstdint>

#include "rules/inventory_save.h"
#include "rules/mode_settings.h"
#include "rules/random_traffic.h"
#include "rules/rules_calls.h"
#include "rules/server_accounts.h"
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
// The accounts are in rules/server_accounts.h; the roster file is saved
// through rulesCalls.saveServerRoster.
// The server's statistics page (rules/server_texts.cpp).
void WriteServerStats();

// ---- The game reset ------------------------------------------------------------
// What every new game clears of the modes' tables: file contents (record 0
// stays reserved), the file-trade projects, the intel file numbers and the
// mission targets. The game reset calls it before the level is set up.
void ResetModeTablesForNewGame();
