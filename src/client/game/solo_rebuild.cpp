#include "sim/solo_rebuild.h"

#include <cstring>

#include "foundation/debug_console.h"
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
    // The files are read from the map's folder and archive, as the level
    // generation read them; a map without a usable name built its level
    // from no files, and nothing is read in their place now.
    if (!simCalls.openLevelFiles()) {
        vl_debug_log("Solo building %.63s not rebuilt: the map has no files to read", soloBuildingName);
        return;
    }
    simCalls.loadBuildBlocks();
    simCalls.setupBlockTypes();
    simCalls.loadMaterialTextures();
    // Placed by the same steps as the level generation placed it (turned
    // alike, in the same record), so an unchanged building stays as it was.
    simCalls.placeSoloBuilding();
    int32_t anchor[3];
    int32_t size[3];
    simCalls.getSoloBuildingAnchor(anchor);
    simCalls.getWorkingBuildingSize(size);
    const int32_t x = SOLO_ANCHOR_X - anchor[0];
    const int32_t y = SOLO_ANCHOR_Y - anchor[1];
    const int32_t z = SOLO_ANCHOR_Z - anchor[2];
    simCalls.closeLevelFiles();
    vl_debug_log("Solo building %.63s rebuilt at cell (%d, %d, %d), %d by %d cells, %d floors", soloBuildingName, x,
                 y, z, size[0], size[1], size[2]);
}

void ResetSoloRebuild()
{
    std::memset(soloBuildingName, 0, sizeof soloBuildingName);
}
