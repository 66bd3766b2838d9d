// The game rules driver: the round clock every mode shares, the round
// lengths the host sets, and the per-step rules of the running mode.
#pragma once

#include <cstdint>

#include "sim/game_state.h"

constexpr int32_t GAME_MODE_RACE = 2;
constexpr int32_t GAME_MODE_TEST_WORLD = 8;
// Round clock loads of the reset.
constexpr int32_t ROUND_WARMUP_TICKS = 7200;
constexpr int32_t TEAM_MODE_WAIT_TICKS = 1800;
constexpr int32_t WORLD_START_CLOCK = 2376000;  // 11:00

extern int32_t roundLength;      // ticks a Practice or Solo game runs
extern int32_t warmupPreset;     // ticks of the Round mode's warm-up
extern int32_t roundEndTime;     // ticks the Round mode's end state lasts
extern int32_t roundTimer;       // ticks left in the current round state
extern int32_t roundNumber;      // the host's round counter; a week is 1..5
// The names the week's days have: a weekly game's round n is day n (1 is
// Monday, 5 Friday).
constexpr int DAY_NAME_COUNT = 8;
extern const char* const dayNames[DAY_NAME_COUNT];
extern int32_t weeklyRounds;     // 1 while Round plays weeks of five rounds
extern int32_t teamDamagePercent;
extern int32_t requestedGameMode;   // the mode a reset request asks for
extern int32_t resetRequested;      // set by the reset chat command
extern int32_t selectedAccount;     // roster account the host's commands picked, -1 none

// Whether the mode starts with every player choosing a side (Race, Round,
// Eliminator, Escort, Versus).
bool IsTeamChoiceMode(int mode);

// The host's per-step rules of the running game mode.
void UpdateGameRules();

// Mode updates the driver calls; each owns roundState and roundTimer while
// its mode runs.
void UpdateRaceMode();
void UpdateRoundMode();
void UpdateWorldMode();
void UpdateEliminatorMode();
void UpdateEscortMode();
void UpdateVersusMode();

// The round clock and lengths back to 0 (start-up state).
void ResetGameRules();
