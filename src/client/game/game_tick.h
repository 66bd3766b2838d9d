// The game tick: the one entry from the client main loop into the
// simulation. The simulation runs in fixed steps of 16 ms of real time (100
// ms in slow motion; in a replay 16 ms, 3 ms while F is held and no wait
// while G is held); each call of RunGameTick performs at most one step, and
// the main loop calls it again to catch up after a slow frame. A clock that
// has fallen 250 ms or more behind is resynchronised and the missed steps are
// dropped.
//
// A due call runs one of three paths: the host path (advance gameTick, bots,
// client messages, players, physics, rules, snapshots), the replay path
// (feed recorded frames, seek), or the online path of a joined client (send
// input, decode the server's messages). A common tail follows: event effects,
// bullets, particles, the tick-state store, the local human's screen effects
// and the item he could pick up. The tick also handles the debug and viewer
// keys F1, F3, F4, F11 (toggles), F5 (reset, solo rebuild, replay restart),
// F and G (replay speed) and R, T, Y (replay seek back 5, 15, 30 seconds).
//
// Time comes from vl_GetTicks (foundation/clock.h) and is compared in
// unsigned 32-bit arithmetic, so the clock's wrap is harmless.
#pragma once

#include "sim/game_tick.h"

// The stages the tick calls, in the folders below it. Every entry points at
// the real function (statically, and again after ResetGameTickStages, which
// the program's start-up calls with the other tables); tests replace entries
// to record the order of the stages or to script their effects (a replay that
// advances the tick).
struct GameTickStages
{
    void (*moveFreeCamera)(int view);
    void (*stepReplayPlayback)();
    void (*resetGame)();
    void (*controlBotPlayer)(int player);
    void (*updateServerHeartbeat)();
    void (*receiveClientMessages)();
    void (*updatePlayers)();
    void (*stepPhysics)();
    void (*updateGameRules)();
    void (*sendSnapshots)();
    void (*sendClientInput)();
    void (*receiveServerMessages)();
    void (*updateBullets)();
    void (*playEventEffects)();
    void (*applyDataStreams)();
    void (*placeSeatedHumans)();
    void (*placeCarriedItems)();
    void (*updateParticles)();
    void (*updateDebris)();
    void (*expireBullets)();
    void (*storeTickState)();
    void (*rebuildSoloBuilding)();
};

extern GameTickStages gameTickStages;

// Points every stage at its real function.
void ResetGameTickStages();

// One call of the game tick. handleInput non-zero lets it move the free
// cameras and act on the replay seek keys and F5 (the main loop passes 1).
// Returns 0 when no step was due (only the toggle keys were looked at), 1
// when a step was due, whether or not the simulation advanced.
int RunGameTick(int handleInput);

// Reads the loaded replay through to where its playback stops (the frame
// that ends the round, or the end of the data) without playing any effect,
// notes the ticks it took in replayLengthTicks, and goes back to its start
// as F5 does. A long recording reads for as long as a rewind to its end
// takes: after REPLAY_LENGTH_BUDGET_MS the length is estimated from the
// ticks a byte of what was read (replayLengthCounted 0). Call once the
// replay's session has started.
// A quit asked meanwhile (replayLoadStopRequested, asked every
// REPLAY_STOP_POLL_MS) ends the reading as the budget does.
constexpr uint32_t REPLAY_LENGTH_BUDGET_MS = 3000;
constexpr uint32_t REPLAY_STOP_POLL_MS = 100;
void MeasureReplayLength();

// One step of the dedicated server: the bans' countdown, then the same host
// step and tail as the program's host, without the work that only a player's
// screen needs (particles, debris, data streams, the tick-state store, the
// screen effects). The server counts the tick after the snapshots, which
// carry the tick they were made in, and keeps the world clock still.
void RunDedicatedStep();
