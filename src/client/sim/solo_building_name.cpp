// The solo building's name, which the menu sets and the level generation
// reads; the rebuild that reads it too stands in game/solo_rebuild.h.
#include "sim/solo_rebuild.h"

#include <cstring>

char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

void ResetSoloRebuild()
{
    std::memset(soloBuildingName, 0, sizeof soloBuildingName);
}
