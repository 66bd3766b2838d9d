// The solo building's name: the one building a solo game places alone, set
// with the game mode and read by the level generation and by the rebuild
// (game/solo_rebuild.h).
#pragma once

constexpr int SOLO_BUILDING_NAME_SIZE = 64;

// The building file a solo game places alone (set with the game mode).
extern char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

// Empties soloBuildingName (start-up state).
void ResetSoloRebuild();
