// The chosen map's name and its round-map flag.
#include "rules/map_choice.h"

#include <cstring>

char mapName[MAP_NAME_SIZE];
int32_t isRoundMap;

void ResetMapChoice()
{
    std::memset(mapName, 0, sizeof(mapName));
    isRoundMap = 0;
}
