// Stand-ins for the level generation until it lands: no tiles are built and
// nothing is placed. Each body is deleted when the real function of the same
// name is written (a second definition would not link); this file goes with
// the last of them.
#include "world/building_placement.h"

void BuildBuildingTiles() {}
void PlaceBuilding(int, int, int, int, int, int, int, int, int) {}
