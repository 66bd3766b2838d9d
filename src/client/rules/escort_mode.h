// Escort mode: the human players ride as the crew of an escorted vehicle
// while hostile bots attack it.
#pragma once

#include <cstdint>

constexpr int ESCORT_SLOTS = 8;
constexpr int32_t ESCORT_HOLD_TICKS = 1200;
constexpr int32_t ESCORT_READY_CUT = 60;
constexpr int32_t ESCORT_RUNNING_TICKS = 108000;
constexpr int32_t ESCORT_RESULT_TICKS = 300;
// escortResult values.
constexpr int32_t ESCORT_UNDECIDED = 0;
constexpr int32_t ESCORT_SUCCESS = 1;
constexpr int32_t ESCORT_FAILURE = 2;

extern int32_t escortHostiles[ESCORT_SLOTS];   // player indices, -1 empty
extern int32_t escortCrew[ESCORT_SLOTS];       // player indices, -1 empty
extern int32_t escortResult;

// One host tick of Escort mode.
void UpdateEscortMode();
// Empty lists, no result.
void ResetEscortMode();
