// The mode settings and the server's info text as the modes read them.
#include "rules/mode_services.h"

#include "rules/file_contents.h"
#include "rules/file_trades.h"
#include "rules/intel.h"
#include "rules/mission_spawns.h"

ModeSettings modeSettings;
char serverInfoText[1024];

void ResetModeSettings()
{
    modeSettings.roundMinutes = 10;
    modeSettings.versusMinutes = 5;
    modeSettings.versusAllowRespawn = 0;
    modeSettings.worldTraffic = 128;
    modeSettings.worldCrimeNoBuy = 200;
    modeSettings.worldRespawnTeam = 0;
    serverInfoText[0] = 0;
}

void ResetModeTablesForNewGame()
{
    ResetFileContents();
    ResetFileTrades();
    ResetIntel();
    ResetMissionSpawns();
}
