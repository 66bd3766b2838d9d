// The game rules driver: the game modes and the round lengths the host sets,
// and the per-step rules of the running mode.
#pragma once

#include <cstdint>

constexpr int32_t GAME_MODE_PRACTICE = 0;
constexpr int32_t GAME_MODE_ELIMINATOR = 5;
constexpr int32_t GAME_MODE_ESCORT = 6;
constexpr int32_t GAME_MODE_VERSUS = 7;

extern int32_t roundLength;      // ticks a Practice or World game runs
extern int32_t warmupPreset;     // ticks of the Round mode's warm-up
extern int32_t roundEndTime;     // ticks the Round mode's end state lasts

// The host's per-step rules of the running game mode.
void UpdateGameRules();

// The round lengths back to 0 (start-up state).
void ResetGameRules();
