// Buildings: the working building record and its files.
//
// A building is a grid of cells, floor by floor, with a header (sizes and
// anchor cell), four name lists (textures, block types, build blocks, item
// sets) that its cells refer to by position, and groups of points. One file
// per building, building/<name>.wkb in the map folder (versions 12 to 14),
// and the same layout as a building section of the world archive.
//
// File: int32 version 12..14, name[64], sizeX, sizeY, floors, (13, 14:)
// anchorX, anchorY, anchorZ; then the four name lists (int32 count, count x
// 64-byte names), the cells (floors x (sizeY + 1) x (sizeX + 1) records of
// 60 bytes: block, prop, buildBlock, wallZ, wallX, openBelow, 8 int16 face
// entries, 8 int16 prop face entries, itemSet), and (14:) the point-group
// block (int32 1, group count, per group a point count and points of x, y, z
// floats and an int32 value). The header is 80 bytes in version 12 and 92 in
// versions 13 and 14. A building section is the version-14 layout whose first
// int32 is 1 and whose point-group block is always there.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/binary_io.h"

constexpr int BUILDING_NAME_SIZE = 64;
constexpr int MAX_BUILDING_FLOORS = 64;
constexpr int MAX_BUILDING_ROWS = 64;     // sizeY at most 63
constexpr int MAX_BUILDING_COLUMNS = 64;  // sizeX at most 63
constexpr int MAX_BUILDING_TEXTURE_NAMES = 256;
constexpr int MAX_BUILDING_BLOCK_TYPE_NAMES = 1024;
constexpr int MAX_BUILDING_BUILD_BLOCK_NAMES = 16;
constexpr int BUILDING_BUILD_BLOCK_INDICES = 64;
constexpr int MAX_BUILDING_ITEM_SET_NAMES = 1024;
constexpr int MAX_MAP_POINT_GROUPS = 256;
constexpr int MAX_MAP_POINTS = 64;

constexpr int32_t BUILDING_FILE_MIN_VERSION = 12;
constexpr int32_t BUILDING_FILE_MAX_VERSION = 14;
constexpr int32_t BUILDING_SECTION_VERSION = 1;
constexpr int32_t MAP_POINT_GROUPS_VERSION = 1;
constexpr int BUILDING_CELL_FILE_BYTES = 60;
constexpr int BUILDING_NAME_FILE_BYTES = 64;

// Header defaults that a missing or refused building leaves.
constexpr int32_t BUILDING_DEFAULT_SIZE_X = 24;
constexpr int32_t BUILDING_DEFAULT_SIZE_Y = 24;
constexpr int32_t BUILDING_DEFAULT_FLOORS = 4;
constexpr int32_t BUILDING_DEFAULT_ANCHOR_X = 4;
constexpr int32_t BUILDING_DEFAULT_ANCHOR_Y = 0;
constexpr int32_t BUILDING_DEFAULT_ANCHOR_Z = 4;

// Bits of a block or prop value that names a block type: bit 31 set, bits
// 29-30 clear; bits 0-9 index the block-type names, bits 24-25 turns.
constexpr uint32_t BUILDING_KIND_MASK = 0xE0000000u;
constexpr uint32_t BUILDING_KIND_BLOCK_TYPE = 0x80000000u;
// A prop of this value is a wall piece composed from the walls around it.
constexpr int32_t BUILDING_COMPOSITE_PROP = 0xFFFF;

struct BuildingCell
{
    int32_t buildBlock;  // position in buildBlockNames (a BuildBlock number once prepared)
    int32_t block;       // cell-layer value
    int32_t prop;        // prop-layer value
    int32_t wallZ;       // wall on the low-z side: 0 none, 1 counts as wall, 3..15 wall pieces
    int32_t wallX;       // wall on the low-x side
    int32_t openBelow;   // nonzero: the cell below counts as open above
    int16_t faceData[8];
    int16_t propFaceData[8];
    int32_t itemSet;     // 0 none; bits 0-9 name position, bits 24-25 turns
};

struct MapPoint
{
    Vec3 position;
    int32_t value;
};

struct MapPointGroup
{
    int32_t pointCount;
    MapPoint points[MAX_MAP_POINTS];
};

struct BuildingAsset
{
    char name[BUILDING_NAME_SIZE];
    int32_t sizeX;    // last column index (columns 0..sizeX)
    int32_t sizeY;    // last row index (rows 0..sizeY)
    int32_t floors;   // floors 0..floors-1
    int32_t anchorX, anchorY, anchorZ;
    BuildingCell cells[MAX_BUILDING_FLOORS][MAX_BUILDING_ROWS][MAX_BUILDING_COLUMNS];
    int32_t textureNameCount;
    char textureNames[MAX_BUILDING_TEXTURE_NAMES][BUILDING_NAME_SIZE];
    int32_t textureIndex[MAX_BUILDING_TEXTURE_NAMES];
    int32_t blockTypeNameCount;
    char blockTypeNames[MAX_BUILDING_BLOCK_TYPE_NAMES][BUILDING_NAME_SIZE];
    int32_t blockTypeIndex[MAX_BUILDING_BLOCK_TYPE_NAMES];
    int32_t buildBlockNameCount;
    char buildBlockNames[MAX_BUILDING_BUILD_BLOCK_NAMES][BUILDING_NAME_SIZE];
    int32_t buildBlockIndex[BUILDING_BUILD_BLOCK_INDICES];
    int32_t itemSetNameCount;
    char itemSetNames[MAX_BUILDING_ITEM_SET_NAMES][BUILDING_NAME_SIZE];
    int32_t itemSetIndex[MAX_BUILDING_ITEM_SET_NAMES];
    int32_t pointGroupCount;
    MapPointGroup pointGroups[MAX_MAP_POINT_GROUPS];
};

// The one working building that the files are read into.
extern BuildingAsset loadedBuilding;

// Building files LoadBuildingFile has tried to open (for tests of the
// extent pass; cleared by ResetWorldFiles).
extern int32_t buildingFileOpenCount;

// Sets the header defaults (24 x 24 x 4, anchor 4, 0, 4).
void SetBuildingHeaderDefaults(BuildingAsset* asset);

// Reads building/<name>.wkb of the current folder into asset, whole or
// (headerOnly nonzero) just its header; then, for a whole load, resolves the
// build-block names. Returns 1 when the file was read.
//
// A missing file, a version outside 12..14, an unsafe name or a malformed
// file (sizes above 63 x 63 x 64, name lists or point groups above their
// capacities, a file that ends early) leaves the default header; a whole
// load then also empties the name lists, the point groups and the cells, so
// that nothing of an earlier building is placed. Header-only loads never
// touch anything but the header. A refused file is logged in one line.
int LoadBuildingFile(BuildingAsset* asset, const char* name, int headerOnly);

// The same from a stream holding a whole building file (no name
// resolution); used by LoadBuildingFile and the fuzz target.
int ReadBuildingFile(BuildingAsset* asset, BinaryStream* s, int headerOnly);

// Writes asset as a building file of the given version (12..14; 14 with its
// point-group block) to path. Returns 1 when the whole file was written.
int WriteBuildingFile(BuildingAsset* asset, const char* path, int32_t version);

// Reads or writes (by the stream's direction) one building section at the
// stream's position. Returns 1 when done; 0 when a read section's version is
// not 1 (the asset keeps the default header) or when it is malformed (the
// asset is emptied as for a refused file). A point-group block whose version
// is not 1 reads as no point groups.
int SerializeBuildingSection(BuildingAsset* asset, BinaryStream* s);

// Empties asset: default header, no names, no point groups, no cells.
void ClearBuildingAsset(BuildingAsset* asset);
