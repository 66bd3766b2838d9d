// Game modes the level generation tests by value (the game rules own the
// rest of the list).
#pragma once

#include <cstdint>

constexpr int32_t GAME_MODE_SOLO = 1;  // one test building instead of a city
