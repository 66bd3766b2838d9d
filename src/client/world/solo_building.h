// The building a solo game places alone, instead of a city.
#pragma once

constexpr int SOLO_BUILDING_NAME_SIZE = 64;

// The building file (building/<name>.wkb of the map folder) of the solo
// game's one building; set with the game mode.
extern char soloBuildingName[SOLO_BUILDING_NAME_SIZE];
