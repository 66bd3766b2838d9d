// Escort mode. Success is tested before failure, so a tick on which the
// last hostile and a crew member die counts as a success.
#include "rules/escort_mode.h"

#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "sim/game_state.h"
#include "sim/player.h"

// Holds the start until a player has joined a corporation and all humans are ready, then spawns
// the scene and watches the two lists of player indices that the spawn fills. The round is a
// success once no hostile is alive and a failure once one listed crew member is not. A decided
// round cuts roundTimer short, and the game is reset when that runs out.
int32_t escortHostiles[ESCORT_SLOTS];
int32_t escortCrew[ESCORT_SLOTS];
int32_t escortResult;

namespace {

void UpdateWaiting()
{
    bool teamPlayer = false;
    bool allReady = true;
    for (const Player& p : players) {
        if (!p.inUse || p.isBot)
            continue;
        if (p.corporation >= 0 && p.corporation <= 2)
            teamPlayer = true;
        if (!p.ready)
            allReady = false;
    }
    roundTimer--;
    if (!teamPlayer || !allReady) {
        if (roundTimer <= ESCORT_HOLD_TICKS - 1)
            roundTimer = ESCORT_HOLD_TICKS;
        return;
    }
    if (roundTimer > ESCORT_READY_CUT)
        roundTimer = ESCORT_READY_CUT;
    if (roundTimer > 0)
        return;
    // Must run before SpawnEscort, which gives the van's bots a corporation of their own that this
    // loop would overwrite.
    for (Player& p : players)
        if (p.inUse)
            p.corporation = 0;
    SpawnEscort();
    roundState = ROUND_STATE_RUNNING;
    roundTimer = ESCORT_RUNNING_TICKS;
}

void UpdateRunning()
{
    roundTimer--;
    bool hostileAlive = false;
    for (int32_t h : escortHostiles)
        if (PlayerAlive(h))
            hostileAlive = true;
    // The first result stands: with the timer set to 300, this test and the crew test below, which
    // both ask for more than 300, fail from then on.
    if (!hostileAlive && roundTimer > ESCORT_RESULT_TICKS) {
        escortResult = ESCORT_SUCCESS;
        roundTimer = ESCORT_RESULT_TICKS;
    }
    bool crewLost = false;
    for (int32_t c : escortCrew)
        if (c != -1 && !PlayerAlive(c))
            crewLost = true;
    if (crewLost && roundTimer > ESCORT_RESULT_TICKS) {
        escortResult = ESCORT_FAILURE;
        roundTimer = ESCORT_RESULT_TICKS;
    }
    if (roundTimer <= 0)
        vl_ResetGame();
}

}  // namespace

void UpdateEscortMode()
{
    if (roundState == ROUND_STATE_WAITING) {
        UpdateWaiting();
        // The escort's first running tick is the tick it starts on.
        if (roundState != ROUND_STATE_RUNNING)
            return;
    }
    if (roundState == ROUND_STATE_RUNNING)
        UpdateRunning();
}

void ResetEscortMode()
{
    for (int i = 0; i < ESCORT_SLOTS; i++) {
        escortHostiles[i] = -1;
        escortCrew[i] = -1;
    }
    escortResult = ESCORT_UNDECIDED;
}
