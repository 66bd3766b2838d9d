// Stand-ins until the level generation lands. Delete each one in the change
// that writes its real definition: a second definition would not link.
#include "world/world_placeholders.h"

char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

void BuildBuildingTiles() {}
void PlaceBuilding(int, int, int, int, int, int, int, int, int) {}
