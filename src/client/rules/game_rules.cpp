// The per-step rules every mode shares, then the running mode's update.
#include "rules/game_rules.h"

#include "rules/corporation.h"
#include "rules/game_log.h"
#include "rules/game_reset.h"
#include "rules/phone_menus.h"
#include "rules/player_commands.h"
#include "sim/player.h"
#include "vehicles/bots.h"
#include "vehicles/traffic.h"

// Runs one step of the game rules, then hands over to the running mode. UpdateGameRules takes
// traffic and bot slots, player rules, menus and member counts in that order, and next carries out
// a pending reset. The reset comes before the mode is chosen, so a newly requested mode gets its
// first update in the same step. The round state and clock here are shared with the mode updates.
int32_t roundLength;
int32_t warmupPreset;
int32_t roundEndTime;
int32_t roundTimer;
int32_t roundNumber;
// Sunday stands at index 0 and again at 7, so a round number is used without an offset: round 1
// reads Monday, round 5 Friday.
const char* const dayNames[DAY_NAME_COUNT] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                              "Thursday", "Friday", "Saturday", "Sunday"};
int32_t weeklyRounds;
int32_t teamDamagePercent;
int32_t requestedGameMode;
int32_t resetRequested;
int32_t selectedAccount = -1;

bool IsTeamChoiceMode(int mode)
{
    return mode == GAME_MODE_RACE || mode == GAME_MODE_ROUND || mode == GAME_MODE_ELIMINATOR ||
           mode == GAME_MODE_ESCORT || mode == GAME_MODE_VERSUS;
}

namespace {

void UpdateMenus()
{
    for (int p = 0; p < MAX_PLAYERS; p++) {
        Player* player = &players[p];
        if (!player->inUse)
            continue;
        if (player->humanIndex != -1) {
            BuildPhoneMenu(p);
            continue;
        }
        // Only players without a human get here. Outside the team-choice modes their menu is left
        // as it is.
        if (IsTeamChoiceMode(gameMode))
            player->menu = roundState == ROUND_STATE_WAITING ? PLAYER_MENU_TEAM_CHOICE : 0;
    }
}

void CountMembers()
{
    for (Corporation& c : corporations)
        c.memberCount = 0;
    for (int p = 0; p < MAX_PLAYERS; p++) {
        Player* player = &players[p];
        if (!player->inUse)
            continue;
        // The index test keeps CORPORATION_NONE from being used as an array index. Outside Round a
        // player without a human is not counted.
        if (IsCorporationIndex(player->corporation) && (player->humanIndex != -1 || gameMode == GAME_MODE_ROUND))
            corporations[player->corporation].memberCount += 1;
        if (player->commandDelay > 0)
            player->commandDelay -= 1;
    }
}

void RunRequestedReset()
{
    if (!resetRequested)
        return;
    // Only Round and Eliminator can be switched to; with another requested mode the reset restarts
    // the current one. Corporations are cleared on a switch alone, so a restart in the same mode
    // keeps them here.
    if ((requestedGameMode == GAME_MODE_ROUND || requestedGameMode == GAME_MODE_ELIMINATOR) &&
        requestedGameMode != gameMode) {
        for (Player& player : players)
            if (player.inUse)
                player.corporation = CORPORATION_NONE;
        gameMode = requestedGameMode;
    }
    vl_ResetGame();
    resetRequested = 0;
}

} // namespace

void UpdateGameRules()
{
    // Traffic first: the bot slots measure nearness against this tick's cars.
    if (roundState == ROUND_STATE_RUNNING) {
        UpdateTraffic();
        UpdateBotSpawnSlots();
    }
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (players[p].inUse)
            UpdatePlayerRules(p);
    UpdateMenus();
    CountMembers();
    // Taken before the reset, so the log call sees a change made by the reset as well as one made
    // by the mode's update.
    const int32_t stateBefore = roundState;
    RunRequestedReset();
    if (gameMode == GAME_MODE_RACE)
        UpdateRaceMode();
    else if (gameMode == GAME_MODE_ROUND)
        UpdateRoundMode();
    else if (gameMode == GAME_MODE_WORLD)
        UpdateWorldMode();
    else if (gameMode == GAME_MODE_ELIMINATOR)
        UpdateEliminatorMode();
    else if (gameMode == GAME_MODE_ESCORT)
        UpdateEscortMode();
    else if (gameMode == GAME_MODE_VERSUS)
        UpdateVersusMode();
    LogRoundChange(stateBefore, roundState);
}

void ResetGameRules()
{
    roundLength = 0;
    warmupPreset = 0;
    roundEndTime = 0;
    roundTimer = 0;
    roundNumber = 0;
    weeklyRounds = 0;
    teamDamagePercent = 0;
    requestedGameMode = 0;
    resetRequested = 0;
    selectedAccount = -1;
    NoteRoundCounterSet(nullptr);
}
