// The map the game is played on, as the game reset chooses it: the level
// generation enters data/<mapName>/ and takes the round map's variants when
// isRoundMap is set; the test course compares the name with "test2".
#pragma once

#include <cstdint>
#include "records/map_choice.h"

// No map chosen (start-up state; tests).
void ResetMapChoice();
