// Building preparation: turning the loaded building's own name lists into the
// game's numbers (city textures, block types, build blocks, item sets) and
// copying its cells, with every reference translated, into the working
// building grid that the turning, tiling and placement steps read. Also the
// point-group block of building files and sections.
#pragma once

#include <cstdint>

#include "world/binary_io.h"
#include "world/building_file.h"

// The prepared grid: sizes, anchor and cells of the loaded building after
// name resolution (no name, no lists).
struct BuildingGrid
{
    int32_t sizeX, sizeY, floors;
    int32_t anchorX, anchorY, anchorZ;
    BuildingCell cells[MAX_BUILDING_FLOORS][MAX_BUILDING_ROWS][MAX_BUILDING_COLUMNS];
};

extern BuildingGrid workingBuilding;

// Names of the loaded item sets in item-set number order, which building
// item-set names resolve against. The asset loader fills them when it loads
// the item sets; until then every item-set name resolves to 0.
constexpr int MAX_ITEM_SET_NAMES = 1024;
constexpr int ITEM_SET_NAME_SIZE = 64;
extern char loadedItemSetNames[MAX_ITEM_SET_NAMES][ITEM_SET_NAME_SIZE];
extern int32_t loadedItemSetCount;

// Name resolution of loadedBuilding: each clears its index table and stores,
// for every name of the building's list, the number of the last global
// record with the same name (0 when none matches).
void ResolveBuildingTextureNames();
void ResolveBuildingBlockTypeNames();
void ResolveBuildBlockNames();
void ResolveBuildingItemSetNames();

// Resolves all four lists and copies loadedBuilding's sizes and cells into
// workingBuilding with every reference translated. A stored build-block
// position outside the index table translates to build block 0.
void PrepareBuilding();

// Least bytes of one point group (its point count) and of one point in the
// point-group block, for the count checks.
constexpr int64_t MAP_POINT_GROUP_FILE_BYTES = 4;
constexpr int64_t MAP_POINT_FILE_BYTES = 16;

// Reads or writes the point-group block of asset: int32 1, the group count,
// then per group its point count and points (x, y, z, value). Reading gives
// 0 with nothing else read when the first int32 isn't 1; counts above 256
// groups or 64 points set the stream's error flag. Returns 1 otherwise.
int SerializeMapPointGroups(BuildingAsset* asset, BinaryStream* s);

// The solo building rebuild's view of the building records: loads
// soloBuildingName whole into loadedBuilding, and reads its anchor and the
// working building's sizes.
void LoadSoloBuilding();
void GetSoloBuildingAnchor(int32_t anchor[3]);
void GetWorkingBuildingSize(int32_t size[3]);

// Start-up state of the building records and the item-set name list.
void ResetBuildingRecords();
