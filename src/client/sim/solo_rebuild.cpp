// F5 in a solo game on the host: the one building of the level is built
// again in place from its files (build blocks, block types, textures, the
// building file), so edits to those files show without restarting. The
// game itself is not reset: players, items and vehicles stay where they are.
#include "sim/game_tick.h"
#include "sim/sim_calls.h"

namespace {

// The cell where the solo building's anchor is placed.
constexpr int32_t SOLO_ANCHOR_X = 36;
constexpr int32_t SOLO_ANCHOR_Y = 6;
constexpr int32_t SOLO_ANCHOR_Z = 36;

} // namespace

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
    simCalls.placeBuilding(0, SOLO_ANCHOR_X - anchor[0], SOLO_ANCHOR_Y - anchor[1], SOLO_ANCHOR_Z - anchor[2], size[0],
                           size[1], size[2], 0, 0);
}
