// Placing a building into a block map: the building's grid turned into
// tiles, then the tiles written at a corner cell.
#pragma once

// Expands the working building into the tiles that placement reads.
void BuildBuildingTiles();
// Writes the building tiles into a block map at the given corner cell.
void PlaceBuilding(int map, int x, int y, int z, int sizeX, int sizeY, int floors, int quarterTurns, int last);
