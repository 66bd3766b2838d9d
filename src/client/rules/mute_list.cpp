#include "rules/mute_list.h"

#include <cstring>

int32_t playerMuted[MUTE_PLAYER_COUNT];

void ToggleMutePlayer(int player)
{
    if (player < 0 || player >= MUTE_PLAYER_COUNT)
        return;
    playerMuted[player] = !playerMuted[player];
}

void ResetMuteList()
{
    std::memset(playerMuted, 0, sizeof playerMuted);
}
