// F5 in a solo game on the host: the one building of the level is built
// again in place from its files (build blocks, block types, textures, the
// building file), so edits to those files show without restarting. The game
// itself is not reset: players, items and vehicles stay where they are.
#pragma once

#include <cstdint>

// The rebuild's steps in the folders below it, in its order between the
// opening and the closing of the map's files. Every entry points at the real
// function (statically, and again after ResetSoloRebuildSteps, which the
// program's start-up calls with the other tables); tests replace entries to
// record the order.
struct SoloRebuildSteps
{
    int32_t (*openLevelFiles)();
    void (*closeLevelFiles)();
    void (*loadBuildBlocks)();
    int32_t (*setupBlockTypes)();
    void (*loadMaterialTextures)();
    void (*placeSoloBuilding)();
    void (*getSoloBuildingAnchor)(int32_t anchor[3]);
    void (*getWorkingBuildingSize)(int32_t size[3]);
};

extern SoloRebuildSteps soloRebuildSteps;

// Points every step at its real function.
void ResetSoloRebuildSteps();

// Rebuilds the solo building in place (F5 on a solo host without Left Shift).
void RebuildSoloBuilding();
