#include "rules/player_commands.h"

int32_t speechRange = 1;

void ResetPlayerCommands()
{
    speechRange = 1;
}
