// Every table of the game rules back to its start-up state.
#include "rules/rules_reset.h"

#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "rules/inventory_save.h"
#include "rules/random_traffic.h"

void ResetRulesState()
{
    ResetGameRules();
    ResetMuteList();
    ResetPlayerCommands();
    ResetCorporations();
    ResetMapChoice();
    ResetGameResetState();
    ResetGameSpawn();
    ResetRandomTraffic();
    ResetInventorySave();
}
