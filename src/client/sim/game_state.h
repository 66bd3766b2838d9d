// Game-wide state words that the simulation reads. `gameTick` is advanced by
// the game tick; `isHost` belongs to the replication code and `gameMode` and
// `roundState` to the game rules, which set them; they are defined here so
// the simulation links before those subsystems exist.
#pragma once

#include <cstdint>

// Game modes the simulation tests by value.
constexpr int32_t GAME_MODE_ROUND = 3;

// roundState values: 0 no state yet, 1 waiting, 2 running, 3 over.
constexpr int32_t ROUND_STATE_WAITING = 1;
constexpr int32_t ROUND_STATE_RUNNING = 2;
constexpr int32_t ROUND_STATE_OVER = 3;

extern int32_t isHost;
extern int32_t gameTick;
extern int32_t gameMode;
extern int32_t roundState;

// Clears every table of the simulation core (players, rigid bodies, bot
// spawn slots, physics nodes, joints) and the state words above to the
// start-up state.
void ResetSimTables();
