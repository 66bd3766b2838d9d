// The game rules driver: the game modes and the round lengths the host sets,
// and the per-step rules of the running mode.
#pragma once

#include <cstdint>

#include "sim/game_state.h"


extern int32_t roundLength;      // ticks a Practice or World game runs
extern int32_t warmupPreset;     // ticks of the Round mode's warm-up
extern int32_t roundEndTime;     // ticks the Round mode's end state lasts

// The host's per-step rules of the running game mode.
void UpdateGameRules();

// The round lengths back to 0 (start-up state).
void ResetGameRules();
