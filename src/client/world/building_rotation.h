// Turning the prepared building and expanding it into tiles: the middle two
// of the four steps that put a building into the block world (prepare, turn,
// tile, place).
//
// The working grid is workingBuilding ("world/building_prep.h"), indexed
// [floor][row][column] (row along z, column along x). Floors 0..floors - 1,
// rows 0..sizeY and columns 0..sizeX are in use; a cell's walls lie on its
// low-z (wallZ) and low-x (wallX) edges, so the grid has one wall row and one
// wall column beyond the building's interior.
//
// A quarter turn carries the cell at row r, column c to row c, column
// S - 1 - r (S = sizeY before the turn), +z to -x, -x to -z, -z to +x and
// +x to +z.
#pragma once

#include <cstdint>

#include "world/building_file.h"

constexpr int MAX_BUILDING_BOXES = 16;

// A box of cells: first column, floor, row, then the extent along x, y, z.
struct BuildingBox
{
    int32_t x, y, z;
    int32_t w, h, d;
};

// One cell of the tiled building, as placement writes it.
struct BuildingTile
{
    int32_t block;
    int32_t prop;
    int32_t buildBlock;
    int32_t wallZ;         // wall on the low-z edge
    int32_t wallX;         // wall on the low-x edge
    int32_t openBelow;
    int32_t openAbove;     // 1 when the cell's top is open
    int16_t faceData[8];   // side entries 1..4 may hold wall layer references (0x8000 | layer)
    int16_t propFaceData[8];
    int32_t itemSet;
};

// Box 0 is the building's extent from its anchor; the boxes turn with the
// grid.
extern BuildingBox buildingBoxes[MAX_BUILDING_BOXES];

// The tiles of the working building, [floor][row][column]; null until the
// first BuildBuildingTiles (heap, zeroed).
using BuildingTileFloor = BuildingTile[MAX_BUILDING_ROWS][MAX_BUILDING_COLUMNS];
extern BuildingTileFloor* buildingTiles;

// Wall layer references name layers 0..1023 only (the mesher reads ten bits),
// so new combinations beyond that share layer 0.
constexpr int32_t WALL_LAYER_REFERENCE_LIMIT = 1024;
constexpr int32_t WALL_LAYER_REFERENCE = 0x8000;

// Turns workingBuilding and buildingBoxes a quarter turn about the vertical.
// A multi-cell block whose turned origin would fall outside the grid is
// dropped.
void RotateBuildingQuarterTurn();

// Fills buildingTiles from workingBuilding and turns the walls of plain cube
// cells into wall layer references, appending new layers to
// wallTextureLayers. A neighbour beyond the building's wall row or column
// counts as having no wall.
void BuildBuildingTiles();

// Frees the tiles and the turn's scratch, clears the boxes (start-up state).
void ResetBuildingRotation();
