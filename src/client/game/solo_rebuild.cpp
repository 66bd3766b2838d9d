#include "game/solo_rebuild.h"

#include "foundation/debug_console.h"
#include "sim/solo_rebuild.h"
#include "world/block_type_setup.h"
#include "world/build_blocks.h"
#include "world/building_placement.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/generate_world.h"
#include "world/material_textures.h"

namespace {

// The cell where the solo building's anchor is placed.
constexpr int32_t SOLO_ANCHOR_X = 36;
constexpr int32_t SOLO_ANCHOR_Y = 6;
constexpr int32_t SOLO_ANCHOR_Z = 36;

SoloRebuildSteps RealSoloRebuildSteps()
{
    SoloRebuildSteps s{};
    s.openLevelFiles = OpenLevelFiles;
    s.closeLevelFiles = CloseLevelFiles;
    s.loadBuildBlocks = LoadBuildBlocks;
    s.setupBlockTypes = SetupBlockTypes;
    s.loadMaterialTextures = LoadMaterialTextures;
    s.placeSoloBuilding = PlaceSoloBuilding;
    s.getSoloBuildingAnchor = GetSoloBuildingAnchor;
    s.getWorkingBuildingSize = GetWorkingBuildingSize;
    return s;
}

} // namespace

SoloRebuildSteps soloRebuildSteps = RealSoloRebuildSteps();

void ResetSoloRebuildSteps()
{
    soloRebuildSteps = RealSoloRebuildSteps();
}

void RebuildSoloBuilding()
{
    // The files are read from the map's folder and archive, as the level
    // generation read them; a map without a usable name built its level
    // from no files, and nothing is read in their place now.
    if (!soloRebuildSteps.openLevelFiles()) {
        vl_debug_log("Solo building %.63s not rebuilt: the map has no files to read", soloBuildingName);
        return;
    }
    soloRebuildSteps.loadBuildBlocks();
    soloRebuildSteps.setupBlockTypes();
    soloRebuildSteps.loadMaterialTextures();
    // Placed by the same steps as the level generation placed it (turned
    // alike, in the same record), so an unchanged building stays as it was.
    soloRebuildSteps.placeSoloBuilding();
    int32_t anchor[3];
    int32_t size[3];
    soloRebuildSteps.getSoloBuildingAnchor(anchor);
    soloRebuildSteps.getWorkingBuildingSize(size);
    const int32_t x = SOLO_ANCHOR_X - anchor[0];
    const int32_t y = SOLO_ANCHOR_Y - anchor[1];
    const int32_t z = SOLO_ANCHOR_Z - anchor[2];
    soloRebuildSteps.closeLevelFiles();
    vl_debug_log("Solo building %.63s rebuilt at cell (%d, %d, %d), %d by %d cells, %d floors", soloBuildingName, x,
                 y, z, size[0], size[1], size[2]);
}
