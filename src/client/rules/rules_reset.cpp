// Every table of the game rules back to its start-up state.
#include "rules/rules_reset.h"

#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/escort_mode.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"
#include "rules/intel.h"
#include "rules/mission_spawns.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "rules/race_mode.h"
#include "rules/round_mode.h"
#include "rules/world_mode.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/escort_spawn.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/mute_list.h"
#include "rules/settlement.h"
#include "rules/shops.h"
#include "rules/player_commands.h"
#include "rules/inventory_save.h"
#include "rules/random_traffic.h"

// Keeps no state itself and calls the reset of each topic in turn. A topic that gains state of its
// own needs its reset called from here, or its old values survive. The calls run strictly in this
// sequence, so a reset that reads another topic's state finds it already cleared only if that
// topic's call stands above its own.
void ResetRulesState()
{
    ResetGameRules();
    ResetMuteList();
    ResetPlayerCommands();
    ResetCorporations();
    ResetMapChoice();
    ResetGameResetState();
    ResetGameSpawn();
    ResetModeSettings();
    ResetRaceMode();
    ResetEscortMode();
    ResetEliminatorMode();
    ResetWorldMode();
    ResetOfficesSetup();
    ResetFileContents();
    ResetFileTrades();
    ResetIntel();
    ResetMissionSpawns();
    ResetMissions();
    ResetEscortSpawn();
    ResetMoneyRules();
    ResetShops();
    ResetRandomTraffic();
    ResetInventorySave();
}
