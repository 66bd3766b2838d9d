// The city chunk store and the street graph's edges: the cells placed by hand
// in the world editor, kept in 8 x 8 x 8-cell chunks (cell values with their
// face data, texture-set cells, item-set cells) that the city file saves and
// the level generation copies into block map 0, and the CityNode / CityEdge
// tables of the street graph. Chunks, nodes and edges are dense tables: a
// removal moves the last record into the freed place.
#pragma once

#include <cstdint>

#include "world/block_map.h"

constexpr int MAX_CITY_CHUNKS = 4096;
constexpr int MAX_CITY_NODES = 1024;
constexpr int MAX_CITY_EDGES = 512;
constexpr int MAX_CITY_TEXTURE_SETS = 4096;
constexpr int CITY_TEXTURE_SET_PARTS = 32;
constexpr int CITY_TEXTURE_SET_NAME_SIZE = 64;
constexpr int CITY_EDGE_NAME_SIZE = 32;
constexpr int CITY_CHUNK_CELLS = 512;

// Texture-set cell value fields.
constexpr int32_t TEXTURE_SET_INDEX_MASK = 0xFFF;
constexpr int TEXTURE_SET_PART_SHIFT = 16;
constexpr int32_t TEXTURE_SET_PART_MASK = 0x1F;
constexpr int TEXTURE_SET_TURNS_SHIFT = 24;

struct CityChunk
{
    int32_t map;
    int32_t chunkX, chunkY, chunkZ;  // cell coordinate >> 3 (arithmetic)
    int32_t cells[CITY_CHUNK_CELLS];
    int16_t faces[CITY_CHUNK_CELLS][8];
    int32_t textureSetCells[CITY_CHUNK_CELLS];
    int32_t itemSetCells[CITY_CHUNK_CELLS];
};

struct CityNode
{
    int32_t x, y, z;
};

struct CityEdge
{
    int32_t nodeA;
    int32_t nodeB;
    int32_t axis;  // 1 along z (same x), 0 along x (same z)
    int32_t widthA;
    int32_t widthB;
    char name[CITY_EDGE_NAME_SIZE];
};

struct CityTexturePart
{
    char textureNames[8][CITY_TEXTURE_SET_NAME_SIZE];
    int16_t textureIndices[8];
};

struct CityTextureSet
{
    char name[CITY_TEXTURE_SET_NAME_SIZE];
    // A BlockType number or-ed with 0x80000000, or 0x40000000 for a plain
    // cube when no block type has the set's name.
    int32_t cellValue;
    int32_t partCount;  // at most CITY_TEXTURE_SET_PARTS
    CityTexturePart parts[CITY_TEXTURE_SET_PARTS];
};

// The chunk and texture-set tables are large and live on the heap (null
// until InitCityMemory); nodes and edges are fixed storage.
extern CityChunk* cityChunks;
extern int32_t cityChunkCount;
// Chunk records at this number and above hold zero in cells and faces (the
// layers only old city files and SetCityChunkCell write), so a reader of a
// newer file clears those layers only below it. Writers of cells or faces
// raise it past the record they write.
extern int32_t cityChunkCellsEnd;
extern CityNode cityNodes[MAX_CITY_NODES];
extern int32_t cityNodeCount;
extern CityEdge cityEdges[MAX_CITY_EDGES];
extern int32_t cityEdgeCount;
extern CityTextureSet* cityTextureSets;
extern int32_t cityTextureSetCount;

// Street widths given to new edges (3 and 3 from the client's start).
extern int32_t editorStreetWidthA;
extern int32_t editorStreetWidthB;

// Allocates the chunk and texture-set tables (zeroed) when missing; 1 on
// success.
int InitCityMemory();
// Empties every city table (start-up state; the heap tables are freed).
void ResetCityTables();

void SetCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value, const int16_t faces[8]);
void SetCityChunkItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value);
// Stores the texture-set cell value and writes the derived cell into the
// block map. A set or part number outside the loaded sets is stored but
// places nothing. Returns 0.
int32_t PlaceCityStyleCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value);
int32_t GetCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z);
int32_t FindOrAddCityChunk(int32_t map, int32_t x, int32_t y, int32_t z);
void ClearCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z);
void ClearCityStyleCell(int32_t map, int32_t x, int32_t y, int32_t z);
void RemoveCityChunkIfEmpty(int32_t chunk);

// The edge joining nodes a and b, existing or new; -1 when a = b, when a node
// number is not in use, when the nodes share neither x nor z, or when the
// edge table is full.
int32_t AddCityEdge(int32_t a, int32_t b);
void DeleteCityNode(int32_t n);
