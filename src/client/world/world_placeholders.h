// The world-file and level-generation calls of the solo building rebuild
// (F5 in a solo game). The build-block and building functions are defined by
// the world files (build_blocks.cpp, building_prep.cpp); BuildBuildingTiles
// and PlaceBuilding are stand-ins in world_placeholders.cpp until the level
// generation lands.
#pragma once

#include <cstdint>

constexpr int SOLO_BUILDING_NAME_SIZE = 64;

// The building file a solo game places alone (set with the game mode).
extern char soloBuildingName[SOLO_BUILDING_NAME_SIZE];

// Lists and reads the build-block files of the current map folder.
void LoadBuildBlocks();
// Resolves the loaded building's names into the working building.
void PrepareBuilding();
// Expands the working building into the tiles that placement reads.
void BuildBuildingTiles();
// Writes the building tiles into a block map at the given corner cell.
void PlaceBuilding(int map, int x, int y, int z, int sizeX, int sizeY, int floors, int quarterTurns, int last);

// Adapters onto the building records (loadedBuilding, workingBuilding) of the
// building files: load soloBuildingName whole into the loaded building, and
// read its anchor cell and the working building's size x, size y, floors.
void LoadSoloBuilding();
void GetSoloBuildingAnchor(int32_t anchor[3]);
void GetWorkingBuildingSize(int32_t size[3]);
