// The terrain heightfield: 16384 x 16384 one-unit samples around and under
// the city, held in the 8 x 8 terrain tiles of world memory
// (world/world_memory.h). Sample (x, z) stands at world (x - 4096, h,
// z - 4096); the corner of city cell (cx, cz) is sample (4 (cx + 1024),
// 4 (cz + 1024)). Sample (x, z) lives in tile (x / 2048, z / 2048) at local
// (x % 2048, z % 2048); a tile's local column (row) 2048 repeats local column
// (row) 0 of its +x (+z) neighbour, so each tile can be meshed and collided
// with from its own array. The last tiles' far edge has no neighbour and
// stays 0.
//
// BuildTerrainHeightfield fills it once per level generation: the coarse
// terrain spread over every sample, the ground of 28 fixed city blocks shaped
// to the streets and structures around them (not on the round map), the 64
// coarse tile meshes, and every drawn patch mesh marked stale.
#pragma once

#include <cstdint>

constexpr int TERRAIN_SHAPING_BLOCKS = 28;
// The Intersections at the low (-x, -z) corner of the blocks that are shaped,
// in shaping order.
extern const int32_t terrainShapingList[TERRAIN_SHAPING_BLOCKS];

// The street-shaping scratch holds 256 x 256 samples; blocks whose width or
// depth in samples reaches this are left with the plain fill.
constexpr int SHAPE_GRID_SIZE = 256;
constexpr int SHAPE_BLOCK_MAX = SHAPE_GRID_SIZE - 4;

constexpr int TERRAIN_SKIRT_DEPTH = 16;
constexpr int TERRAIN_TILE_MESH_SIDE = 19;  // vertices per row of a coarse tile mesh
constexpr int TERRAIN_TILE_MESH_VERTICES = TERRAIN_TILE_MESH_SIDE * TERRAIN_TILE_MESH_SIDE;
constexpr int TERRAIN_VERTEX_FLOATS = 6;    // position, then normal

// Runs the whole level-generation pass described above. Needs world memory;
// the coarse terrain, the land heightmap and the street graph must be final.
void BuildTerrainHeightfield();

// The bilinear fill of every sample from coarseTerrainHeights (the first step
// of BuildTerrainHeightfield). The table's rows are only marked: a marked row
// reads the coarse terrain's bilinear value until a write fills it in the
// table, so the coarse terrain must stay as it is while the level lasts.
void FillTerrainFromCoarse();

// A ceiling over the heights of each block of 64 x 64 samples, for the ray
// query to pass a cell the segment crosses above its block without reading
// the cell: every sample of block (x >> 6, z >> 6), its last row and column
// (the next block's first) included, lies at or below the block's entry.
// The fill works them out from the coarse terrain, every write raises them,
// and the clearing forgets them; terrainCeilingsKnown is 0 while they say
// nothing.
constexpr int TERRAIN_CEILING_SHIFT = 6;
constexpr int TERRAIN_CEILING_BLOCKS = 16384 >> TERRAIN_CEILING_SHIFT;  // per side
extern float terrainCeilings[TERRAIN_CEILING_BLOCKS * TERRAIN_CEILING_BLOCKS];
extern int32_t terrainCeilingsKnown;

// Writes sample (x, z) and its shared copies in the neighbouring tiles;
// ignores coordinates outside 0..16383.
void SetTerrainHeight(int x, int z, float h);

// The height of sample (x, z); 0 outside 0..16383.
float GetTerrainHeight(int x, int z);

// The height at local (lx, lz) of tile 0..63, its shared last column and row
// (local 2048) included; 0 outside those. Meshes and collision read the
// tiles through this, never through the table itself (rows the shaping has
// not written are not held there).
float GetTerrainTileSample(int tile, int lx, int lz);
// Local (lx, lz) and (lx + 1, lz) of tile 0..63 at once (lx 0..2047, lz
// 0..2048), as GetTerrainTileSample gives them; both 0 outside those.
void GetTerrainTileSamplePair(int tile, int lx, int lz, float* h0, float* h1);

// Shapes the block whose low corner is Intersection intersection; leaves the
// terrain as it is when the walk around the block finds a Street missing,
// when an index met on the way is not in the street graph, or when the block
// is too large for the scratch.
void ShapeTerrainAlongStreets(int intersection);

// Builds the 19 x 19-vertex whole-tile mesh of tile 0..63 (with its 16-unit
// skirt) into terrainVertexStaging and uploads it to the tile's GPU buffer
// when the terrain drawing has made one.
void BuildTerrainTileMesh(int tile);

// Zeroes every height (tests): the tile memory is given back to the system
// and reads as 0 again.
void ClearTerrainHeights();
