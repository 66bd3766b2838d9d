// The city file, city2.wkc in a map folder: the authored city (street-graph
// nodes and edges, placed buildings, texture sets and hand-built cells in
// chunks, the item-set names those cells use, and a list of points).
// Versions 7 to 12 are read; 12 is written.
//
// Sections, each a count and its records (a version in brackets: present
// from that version on): version; item-set names [10] (64 bytes each);
// nodes (x, y, z); edges (nodeA, nodeB, axis, widthA, widthB, name[32]: 52
// bytes); placements (name[64], x, y, z, turns: 80 bytes); texture sets [11]
// (v11: name and 8 texture names, one part; v12: name, part count, 8 names
// per part: 68 + 512 per part); chunks [8] (map, chunkX, chunkY, chunkZ; v8
// to v10: 512 cell values and 4096 int16 face entries; v11+: 512 texture-set
// cells; v10+: 512 item-set cells: 10256, 12304 or 4112 bytes); points [9]
// (3 floats). An empty city saves as 32 bytes.
//
// The node, edge, chunk and texture-set tables are the city chunk store's
// ("world/city_chunks.h"); this file adds the other city tables.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/binary_io.h"
#include "world/city_chunks.h"

constexpr int MAX_CITY_ITEM_SET_NAMES = 1024;
constexpr int CITY_ITEM_SET_NAME_SIZE = 64;
constexpr int MAX_BUILDING_PLACEMENTS = 8192;
constexpr int BUILDING_PLACEMENT_NAME_SIZE = 64;
constexpr int MAX_CITY_POINTS = 64;
// Each edge becomes one Street; a street has room for 16 traffic lanes.
constexpr int32_t MAX_CITY_EDGE_LANES = 16;

constexpr int32_t CITY_FILE_MIN_VERSION = 7;
constexpr int32_t CITY_FILE_VERSION = 12;
constexpr char CITY_FILE_NAME[] = "city2.wkc";

// Record sizes in the file, for the count checks (a count promising more
// records than the rest of the file holds refuses the file at once). A v12
// texture set is its name and part count, then CITY_TEXTURE_PART_FILE_BYTES
// per part.
constexpr int64_t CITY_NAME_FILE_BYTES = 64;
constexpr int64_t CITY_NODE_FILE_BYTES = 12;
constexpr int64_t CITY_EDGE_FILE_BYTES = 52;
constexpr int64_t CITY_PLACEMENT_FILE_BYTES = 80;
constexpr int64_t CITY_TEXTURE_SET_V11_FILE_BYTES = 576;
constexpr int64_t CITY_TEXTURE_SET_V12_MIN_FILE_BYTES = 68;
constexpr int64_t CITY_TEXTURE_PART_FILE_BYTES = 512;
constexpr int64_t CITY_POINT_FILE_BYTES = 12;

// Bytes of one chunk record in a city file of this version (8 and up).
int64_t CityChunkFileBytes(int32_t version);

struct BuildingPlacement
{
    int32_t buildingIndex;  // set after loading by the asset loader; not stored
    char name[BUILDING_PLACEMENT_NAME_SIZE];
    int32_t x, y, z;        // cell of the building's anchor
    int32_t turns;          // quarter turns
    // How far the building reaches beyond its anchor, from its file's header
    // (not stored).
    int32_t extentX, extentZ, extentY;
};

extern char cityItemSetNames[MAX_CITY_ITEM_SET_NAMES][CITY_ITEM_SET_NAME_SIZE];
extern int32_t cityItemSetNameCount;
extern BuildingPlacement buildingPlacements[MAX_BUILDING_PLACEMENTS];
extern int32_t buildingPlacementCount;
extern Vec3 cityPoints[MAX_CITY_POINTS];
extern int32_t cityPointCount;

// Reads city2.wkc of the current folder (the map folder) into the city
// tables, then sets every placement's extents from the header of its
// building file. Each way a load can fail is logged in one line:
// - no file: the tables stay as they were, and the extent pass measures
//   their placements;
// - a version outside 7..12: the tables stay as they were, extents
//   included (no extent pass);
// - a refused file (a count above its table, an edge naming a node that
//   doesn't exist or with more than 16 lanes, a part count above 32, a file
//   that ends early): the city is empty.
// Returns 1 when the file was read, else 0.
int LoadCityFile();

// Results of ReadCityFile.
constexpr int CITY_FILE_REFUSED = 0;        // the tables are emptied
constexpr int CITY_FILE_READ = 1;
constexpr int CITY_FILE_OTHER_VERSION = 2;  // nothing read; the tables are as they were

// The reading step alone, from a stream holding a whole city file (no
// extents): CITY_FILE_*.
int ReadCityFile(BinaryStream* s);

// Sets each placement's extents from its building file's header
// (building/<name>.wkb of the current folder): 20, 20, 4 when the file is
// missing or refused. Each name's file is read once per call, however many
// placements share it.
void SetBuildingPlacementExtents();

// The city file's path under the working folder, "data/<mapName>/city2.wkc",
// into out; 0 (and out empty) when the map name is not a plain file name or
// the path does not fit.
int FormatCityFilePath(const char* mapName, char* out, int size);

// Writes the city tables as a version-12 file to "data/<mapName>/city2.wkc"
// under the working folder. An unsafe map name or a file that can't be
// written gives 0 (with a log line); 1 when the whole file was written.
int SaveCityFile(const char* mapName);

// Writes the city tables as a version-12 file at path; 1 when written.
int WriteCityFile(const char* path);

// Empties every city table (this file's and the chunk store's counts).
void ClearCityTables();

// Start-up state of this file's tables.
void ResetCityFileTables();

// Start-up state of every world-file table: the city file's tables, the
// building records, the city textures' PNG blocks, the block geometry, the
// problem count, the archive handles (closed, an archive being built
// dropped) and the building-file open count (the chunk store and build
// blocks have their own resets).
void ResetWorldFiles();
