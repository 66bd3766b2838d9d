// Weak stand-ins for the world files and the level generation (see the
// header). The adapters read nothing yet: the anchor and size are 0.
#include "world/world_placeholders.h"

char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

__attribute__((weak)) void LoadBuildBlocks() {}
__attribute__((weak)) void PrepareBuilding() {}
__attribute__((weak)) void BuildBuildingTiles() {}
__attribute__((weak)) void PlaceBuilding(int, int, int, int, int, int, int, int, int) {}
__attribute__((weak)) void LoadSoloBuilding() {}

__attribute__((weak)) void GetSoloBuildingAnchor(int32_t anchor[3])
{
    anchor[0] = anchor[1] = anchor[2] = 0;
}

__attribute__((weak)) void GetWorkingBuildingSize(int32_t size[3])
{
    size[0] = size[1] = size[2] = 0;
}
