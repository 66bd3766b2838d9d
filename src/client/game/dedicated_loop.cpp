/*
 * Paces the dedicated server against the clock: an outer loop sleeps and runs passes until a stop
 * is requested, and a pass runs the steps that have come due. The dedicatedLoop record carries the
 * due time and the last human count from one pass to the next.
 */
#include "game/dedicated_loop.h"

#include "game/game_tick.h"
#include "net/account_roster.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/replays.h"
#include "net/session.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "net/dedicated_server.h"
#include "net/server_roster.h"
#include "sim/game_state.h"
#include "sim/player.h"

void RunDedicatedPass()
{
    const int32_t humansNow = CountHumanPlayers();
    if (humansNow > 0 && dedicatedLoop.previousHumans == 0) {
        roundNumber = DEDICATED_FIRST_PLAYER_ROUND;
        NoteRoundCounterSet("the first player joined an empty server");
        dedicatedCalls.resetGame();
    }
    // Stored on every pass, so the reset above fires only when the count leaves zero, not for
    // later joiners.
    dedicatedLoop.previousHumans = humansNow;
    for (int burst = 0;;) {
        const int64_t now = dedicatedCalls.clockMs();
        // With dueMs 1000 and the clock at 1035, two 16 ms steps run and 3 ms carry over.
        if (now - dedicatedLoop.dueMs < DEDICATED_STEP_MS || burst >= DEDICATED_BURST_LIMIT)
            return;
        // Past the catch-up count the due time jumps to the present, dropping the remaining
        // backlog.
        burst++;
        if (burst <= DEDICATED_BURST_CATCH_UP)
            dedicatedLoop.dueMs += DEDICATED_STEP_MS;
        else
            dedicatedLoop.dueMs = dedicatedCalls.clockMs();
        RunDedicatedStep();
    }
}

int RunDedicatedServer()
{
    if (!StartDedicatedServer())
        return 1;
    while (!dedicatedStopRequested) {
        dedicatedCalls.sleepMs(1);
        RunDedicatedPass();
    }
    // A normal stop keeps what the players did since the last save, and
    // the recording an admin asked to keep.
    WriteKeptReplayAtStop();
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (players[p].inUse)
            RemovePlayer(p);
    SaveServerRoster();
    CloseClientSocket(DEDICATED_SOCKET_SLOT);
    return 0;
}
