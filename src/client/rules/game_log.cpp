// The game's own lines in the diagnostics log. Names come from players and
// are cut to the player name's size; nothing here changes the game.
#include "rules/game_log.h"

#include "foundation/debug_console.h"
#include "records/corporation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

const char* ModeName(int32_t mode)
{
    switch (mode) {
    case GAME_MODE_PRACTICE:
        return "practice";
    case GAME_MODE_SOLO:
        return "solo";
    case GAME_MODE_RACE:
        return "race";
    case GAME_MODE_ROUND:
        return "round";
    case GAME_MODE_WORLD:
        return "world";
    case GAME_MODE_ELIMINATOR:
        return "eliminator";
    case GAME_MODE_ESCORT:
        return "escort";
    case GAME_MODE_VERSUS:
        return "versus";
    case GAME_MODE_TEST_WORLD:
        return "test world";
    default:
        return "unknown";
    }
}

const char* TeamName(int corporation)
{
    if (corporation >= 0 && corporation < CORPORATION_NAME_COUNT)
        return corporationNames[corporation];
    return "no team";
}

bool Named(int player)
{
    return player >= 0 && player < MAX_PLAYERS;
}

}  // namespace

void LogPlayerJoined(int player, uint32_t address, uint16_t port, uint64_t peer)
{
    if (!Named(player))
        return;
    const Player* p = &players[player];
    if (address != 0)
        vl_debug_log("game: %.*s joined (player %d, account %d, from %u.%u.%u.%u:%u)", PLAYER_NAME_SIZE, p->name,
                     player, (int)p->accountId, address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                     address & 255, (unsigned)port);
    else
        vl_debug_log("game: %.*s joined (player %d, account %d, platform peer %llu)", PLAYER_NAME_SIZE, p->name,
                     player, (int)p->accountId, (unsigned long long)peer);
}

void LogPlayerLeft(int player, const char* why)
{
    if (!Named(player))
        return;
    vl_debug_log("game: %.*s left (%s)", PLAYER_NAME_SIZE, players[player].name, why);
}

void LogTeamChange(int player, int before)
{
    if (!Named(player))
        return;
    const Player* p = &players[player];
    if (p->corporation == before)
        return;
    if (p->corporation == CORPORATION_NONE && gameMode != GAME_MODE_WORLD)
        vl_debug_log("game: %.*s became an observer", PLAYER_NAME_SIZE, p->name);
    else if (p->corporation == CORPORATION_NONE)
        vl_debug_log("game: %.*s left %s", PLAYER_NAME_SIZE, p->name, TeamName(before));
    else
        vl_debug_log("game: %.*s joined %s", PLAYER_NAME_SIZE, p->name, TeamName(p->corporation));
}

void LogRoundChange(int32_t before, int32_t after)
{
    if (after == before)
        return;
    if (after == ROUND_STATE_RUNNING)
        vl_debug_log("game: round %d started (%s)", (int)roundNumber, ModeName(gameMode));
    else if (after == ROUND_STATE_OVER)
        vl_debug_log("game: round %d is over", (int)roundNumber);
}
