// Game-rules state that the front end and the main loop write or read.
// Defined here until the game rules land (each is replaced by the real one
// of the same name).
#pragma once

#include <cstdint>

constexpr int MUTE_PLAYER_COUNT = 256;
constexpr int32_t GAME_MODE_PRACTICE = 0;
constexpr int32_t GAME_MODE_ELIMINATOR = 5;
constexpr int32_t GAME_MODE_ESCORT = 6;
constexpr int32_t GAME_MODE_VERSUS = 7;

extern int32_t roundLength;      // ticks a Practice or World game runs
extern int32_t warmupPreset;     // ticks of the Round mode's warm-up
extern int32_t roundEndTime;     // ticks the Round mode's end state lasts
extern int32_t playerMuted[MUTE_PLAYER_COUNT];

// Flips the player's muted flag (players outside 0..255 are ignored).
void ToggleMutePlayer(int player);

void ResetRulesLoopState();
