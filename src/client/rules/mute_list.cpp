#include "rules/mute_list.h"

#include <cstring>

int32_t playerMuted[MUTE_PLAYER_COUNT];

void ResetMuteList()
{
    std::memset(playerMuted, 0, sizeof playerMuted);
}
