// Game-wide state words that the simulation reads. `gameTick` is advanced by
// the game tick; `isHost` is set by the replication code and `gameMode`,
// `roundState` and `newspaperCount` by the game rules. They live here, below
// those subsystems, because the simulation core reads them.
#pragma once

#include <cstdint>

// The game modes (values of gameMode).
constexpr int32_t GAME_MODE_PRACTICE = 0;
constexpr int32_t GAME_MODE_SOLO = 1;       // one test building instead of a city
constexpr int32_t GAME_MODE_ROUND = 3;
constexpr int32_t GAME_MODE_WORLD = 4;
constexpr int32_t GAME_MODE_ELIMINATOR = 5;
constexpr int32_t GAME_MODE_ESCORT = 6;
constexpr int32_t GAME_MODE_VERSUS = 7;

// roundState values: 0 no state yet, 1 waiting, 2 running, 3 over.
constexpr int32_t ROUND_STATE_WAITING = 1;
constexpr int32_t ROUND_STATE_RUNNING = 2;
constexpr int32_t ROUND_STATE_OVER = 3;

extern int32_t isHost;
extern int32_t gameTick;
extern int32_t gameMode;
extern int32_t roundState;
// Newspaper items (type 29) in the world; the World rules spawn them while
// it is below 7 and the item delete lowers it.
extern int32_t newspaperCount;

// Clears the entity tables of the simulation core (players, rigid bodies,
// bot spawn slots, physics nodes, joints) and the state words above to the
// start-up state. ResetSimState (sim/sim_reset.h) clears the rest.
void ResetSimTables();
