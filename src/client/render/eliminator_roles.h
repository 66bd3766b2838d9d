// The Eliminator roles this client was told about, which the world frame
// draws (the game rules clear them; the role messages set them).
#pragma once

#include <cstdint>

#include "foundation/math.h"

extern int32_t eliminatorSavior;   // the Savior's player, -1 none
extern int32_t eliminatorPartner;  // the Savior's partner's player, -1 none
extern Vec3 eliminatorMarker;      // where the marker line stands; x 0 means none
