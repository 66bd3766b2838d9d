// The world-file and level-generation calls of the solo building rebuild
// (F5 in a solo game). Weak stand-ins until the build-block files, the
// building files and preparation, and the level generation land: each
// function of the same name that lands replaces its stand-in.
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
