#include "rules/rules_reset.h"

#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"

void ResetRulesState()
{
    ResetGameRules();
    ResetMuteList();
    ResetPlayerCommands();
}
