// The game's own lines in the diagnostics log. Names come from players and
// are cut to the player name's size; nothing here changes the game.
#include "rules/game_log.h"

#include <cstdio>

#include "foundation/debug_console.h"
#include "records/corporation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

// Turns game events into single lines of the diagnostics log, reading the current player, mode and
// round globals at the moment of the call. The functions are therefore called once the change they
// report has been made, with the old value passed in where it matters. Player lines are dropped
// for an index outside the table. The one piece of state kept here is the reason for a hand-set
// counter, which NoteRoundCounterSet stores and the next LogNewGame prints and clears.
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

// Guards the index into players but does not ask whether the slot is in use.
bool Named(int player)
{
    return player >= 0 && player < MAX_PLAYERS;
}

// Only the pointer is kept, so the string has to stay valid until the next LogNewGame.
const char* roundCounterSetBy = nullptr;

bool WeeklyGame()
{
    return gameMode == GAME_MODE_VERSUS || (gameMode == GAME_MODE_ROUND && weeklyRounds == 1);
}

// What the round counter is in this game, for a line of the log.
void DescribeCounter(char* out, size_t size)
{
    // The day name is added only when roundNumber lies inside dayNames; beyond it the line still
    // gives the number.
    if (!WeeklyGame())
        std::snprintf(out, size, "game counter %d", (int)roundNumber);
    else if (roundNumber >= 0 && roundNumber < DAY_NAME_COUNT)
        std::snprintf(out, size, "round %d of the week, %s", (int)roundNumber, dayNames[roundNumber]);
    else
        std::snprintf(out, size, "round %d of the week", (int)roundNumber);
}

}  // namespace

void LogPlayerJoined(int player, uint32_t address, uint16_t port, uint64_t peer)
{
    if (!Named(player))
        return;
    const Player* p = &players[player];
    // A nonzero address selects the IP form, otherwise the peer id is printed. The top byte comes
    // first, so address is a number in host order. The precision in %.*s stops at PLAYER_NAME_SIZE
    // even if the name has no NUL.
    if (address != 0)
        vl_debug_log("game: %.*s joined (player %d, account %d, from %u.%u.%u.%u:%u)", PLAYER_NAME_SIZE, p->name,
                     player, (int)p->accountId, address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                     address & 255, (unsigned)port);
    else
        vl_debug_log("game: %.*s joined (player %d, account %d, platform peer %llu)", PLAYER_NAME_SIZE, p->name,
                     player, (int)p->accountId, (unsigned long long)peer);
}

// The name is read from the slot here, so call this before the slot is cleared or given to someone
// else.
void LogPlayerLeft(int player, const char* why)
{
    if (!Named(player))
        return;
    vl_debug_log("game: %.*s left (%s)", PLAYER_NAME_SIZE, players[player].name, why);
}

// Compares the stored corporation with before, so it must run after the change. A direct move
// between teams logs only the new one.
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

// Only the change to running or to over gives a line; other states pass silently.
void LogRoundChange(int32_t before, int32_t after)
{
    if (after == before)
        return;
    char counter[64];
    DescribeCounter(counter, sizeof counter);
    if (after == ROUND_STATE_RUNNING)
        vl_debug_log("game: round started (%s mode, %s)", ModeName(gameMode), counter);
    else if (after == ROUND_STATE_OVER)
        vl_debug_log("game: round is over (%s mode, %s)", ModeName(gameMode), counter);
}

void NoteRoundCounterSet(const char* why)
{
    roundCounterSetBy = why;
}

// In a weekly game the reset counts 5 up to 6, restarts the week at 1 and passes newWeek as true,
// so the line reads "round 1 of the week" with the note on what starts again.
void LogNewGame(bool newWeek)
{
    char counter[64];
    DescribeCounter(counter, sizeof counter);
    const char* week = "";
    if (newWeek && gameMode == GAME_MODE_VERSUS)
        week = ": a new week, money and scores start again";
    else if (newWeek)
        week = ": a new week, money, shares and share prices start again";
    if (roundCounterSetBy != nullptr)
        vl_debug_log("game: new game (%s mode, %s%s; the counter was set to 5 before this reset: %s)",
                     ModeName(gameMode), counter, week, roundCounterSetBy);
    else
        vl_debug_log("game: new game (%s mode, %s%s)", ModeName(gameMode), counter, week);
    // Cleared so that the reason appears for one reset only.
    roundCounterSetBy = nullptr;
}
