/*
 * Rebuilds the solo building through the call table, loading before measuring and placing;
 * InstallSimCalls must run first, as the entries start null.
 */
#include "sim/solo_rebuild.h"

#include <cstring>

#include "sim/sim_calls.h"

namespace {

// The cell where the solo building's anchor is placed.
constexpr int32_t SOLO_ANCHOR_X = 36;
constexpr int32_t SOLO_ANCHOR_Y = 6;
constexpr int32_t SOLO_ANCHOR_Z = 36;

} // namespace

char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

void RebuildSoloBuilding()
{
    simCalls.loadBuildBlocks();
    simCalls.setupBlockTypes();
    simCalls.loadMaterialTextures();
    simCalls.loadSoloBuilding();
    simCalls.prepareBuilding();
    simCalls.buildBuildingTiles();
    int32_t anchor[3];
    int32_t size[3];
    simCalls.getSoloBuildingAnchor(anchor);
    simCalls.getWorkingBuildingSize(size);
    // Subtracting the anchor lands it on the fixed cell: anchor 4, 0, 4 gives position 32, 6, 32.
    simCalls.placeBuilding(0, SOLO_ANCHOR_X - anchor[0], SOLO_ANCHOR_Y - anchor[1], SOLO_ANCHOR_Z - anchor[2], size[0],
                           size[1], size[2], 0, 0);
}

void ResetSoloRebuild()
{
    // Clears all 64 bytes, so no tail of a longer name remains.
    std::memset(soloBuildingName, 0, sizeof soloBuildingName);
}
