// The reset of the map choice (records/map_choice.h).
#pragma once

#include <cstdint>
#include "records/map_choice.h"

// No map chosen (start-up state; tests).
void ResetMapChoice();
