// F5 in a solo game on the host: the one building of the level is built
// again in place from its files (build blocks, block types, textures, the
// building file), so edits to those files show without restarting. The game
// itself is not reset: players, items and vehicles stay where they are.
#pragma once

constexpr int SOLO_BUILDING_NAME_SIZE = 64;

// The building file a solo game places alone (set with the game mode).
extern char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

// Rebuilds the solo building in place (F5 on a solo host without Left Shift).
void RebuildSoloBuilding();

// Empties soloBuildingName (start-up state).
void ResetSoloRebuild();
