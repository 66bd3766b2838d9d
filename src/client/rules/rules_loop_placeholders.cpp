/*
 * Keeps three tick counts and a mute flag per player as plain globals; the toggle flips one flag
 * and the reset zeroes everything.
 */
#include "rules/rules_loop_placeholders.h"

#include <cstring>

int32_t roundLength;
int32_t warmupPreset;
int32_t roundEndTime;
int32_t playerMuted[MUTE_PLAYER_COUNT];

void ToggleMutePlayer(int player)
{
    if (player < 0 || player >= MUTE_PLAYER_COUNT)
        return;
    playerMuted[player] = !playerMuted[player];
}

void ResetRulesLoopState()
{
    roundLength = 0;
    warmupPreset = 0;
    roundEndTime = 0;
    std::memset(playerMuted, 0, sizeof playerMuted);
}
