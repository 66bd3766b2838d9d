// Calls of the simulation core into the game rules. Stand-ins until the
// rules land; each is replaced by the real function of the same name.
#pragma once

#include <cstdint>

// Resets the running game (tables, level, spawns); on the host gameSerial
// advances, on a client it takes serverGameSerial.
void vl_ResetGame();
// Chooses a computer-controlled player's inputs for this step.
void ControlBotPlayer(int player);
// The host's per-step player update and rules.
void UpdatePlayers();
void UpdateGameRules();

// Newspaper items (type 29) in the world; the World rules spawn them while
// it is below 7 and the item delete lowers it.
extern int32_t newspaperCount;

// Corporation data that the event posting packs. A mission record is
// MISSION_RECORD_WORDS int32 words with its text from word
// MISSION_TEXT_WORD; null when the rules hold no such record.
int32_t* CorporationMissionWords(int corporation, int slot);
// The corporation's share price, and where the price in tenths is kept.
float CorporationSharePrice(int corporation);
void SetCorporationPriceTenths(int corporation, int32_t tenths);
