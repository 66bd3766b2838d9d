// The mute list: the players whose voice and chat this player does not hear.
#pragma once

#include <cstdint>

constexpr int MUTE_PLAYER_COUNT = 256;

extern int32_t playerMuted[MUTE_PLAYER_COUNT];   // by player: 1 muted

// Flips the player's muted flag (players outside 0..255 are ignored).
void ToggleMutePlayer(int player);

// Nobody muted (start-up state).
void ResetMuteList();
