// The ground of a level in three grids:
// - the coarse terrain (coarseTerrainHeights): rolling land and the low shore
//   around the city, one height every 8 units over the whole terrain;
// - the land heightmap (landHeights): the ground height at each city cell
//   corner, raised under streets, buildings and hand-built cells;
// - the land mask (landMask): one bit per 4 x 4-unit square of the terrain,
//   set where the terrain is present, cleared under the city's structures.
//
// Square (X, Z) of the mask belongs to city cell (X - 1024, Z - 1024); it is
// bit 4 * (Z % 4) + (X % 4) of word (Z / 4) * 1024 + X / 4, so each word
// holds a 4 x 4 block of squares row by row. The words go to the GPU
// unchanged as the 1024 x 1024 GL_R16UI texture landMaskTexture.
//
// The grids live in world memory (world/world_memory.h): allocated once at
// start-up, null before. Every function here except the noise needs them.
#pragma once

#include <cstdint>

constexpr int LAND_SIZE = 4096;            // corners per side of the land heightmap
constexpr int LAND_CELL_OFFSET = 1024;     // city cell x (or z) + 1024 = land square
constexpr int LAND_MASK_SIZE = 1024;       // mask words per side
constexpr int COARSE_TERRAIN_SIZE = 2049;  // coarse samples per side
constexpr float COARSE_TERRAIN_STEP = 8.0f;

// The city's cell extents: smallest and largest cell x and z over the city's
// nodes. The level generation sets them; RaiseLand clears mask squares only
// inside them (bounds included). The start values leave every cell outside.
struct CityExtents
{
    int32_t minX, minZ, maxX, maxZ;
};
constexpr int32_t CITY_EXTENT_START = 65536;  // minimums start here, maximums at its negative

extern CityExtents cityExtents;

extern float* landHeights;           // LAND_SIZE * LAND_SIZE, entry cz * 4096 + cx
extern uint16_t* landMask;           // LAND_MASK_SIZE * LAND_MASK_SIZE words
extern float* coarseTerrainHeights;  // 2049 * 2049, entry row * 2049 + column (row along z)
extern float coarseTerrainOrigin[2]; // x and z of the coarse grid's corner: -4096, -4096

// Value noise in [-1, 1] with smoothstep weights; wrapMask is and-ed into the
// far lattice corners only (-1: no wrapping).
float SmoothValueNoise2D(float x, float y, int wrapMask);
// The same noise with linear weights.
float LinearValueNoise2D(float x, float y, int wrapMask);

// Fills coarseTerrainHeights (and its origin) from noise and distance terms,
// with the L-shaped shore unless isRoundMap is set.
void GenerateTerrainHeights();

// Raises the four landHeights corners of city cell (x, z) to at least h and,
// inside cityExtents, clears the cell's land-mask square. Does nothing on the
// round map or for a cell outside 0..4094.
void RaiseLand(int x, int z, float h);

// Level start: the extents at their start values (no cell inside).
void ResetCityExtents();
// Level start: every landHeights entry 0 (the pages are given back, not
// written).
void ClearLandHeights();
// Level start: every land-mask bit set (terrain everywhere).
void SetWholeLandMask();

// 1 when land square (X, Z), 0..4095 each, has its mask bit set; 0 outside.
int IsLandSquareSet(int X, int Z);

// Uploads landMask as the 1024 x 1024 GL_R16UI texture of landMaskTexture
// with nearest filtering (integer textures cannot be filtered). Needs the GL
// context; does nothing before world memory exists.
void UploadLandMaskTexture();

// 1 more at every upload of the mask texture (what a picture drawn with the
// mask depends on).
extern int32_t landMaskUploads;
// 1 when the last upload made the mask texture's storage; 0 before one, and
// when the driver was out of memory: the terrain passes then leave the mask
// texture unsampled.
extern int32_t landMaskStored;

// 1 when the mask as last uploaded hides every square that the world box
// from (lowX, lowZ) to (highX, highZ) touches, widened by a quarter square
// for the rounding of the mask coordinates on the GPU: terrain drawn there
// with the mask leaves no fragment. 0 before the first upload, after
// FreeLandTables, and for a box reaching past the mask's edge.
int LandMaskHidesBox(float lowX, float lowZ, float highX, float highZ);

// Allocates the three grids (once; 1 when they exist). Called by
// InitWorldMemory.
int AllocateLandTables();
// Unmaps the grids (tests; the next allocation starts from zeroed memory).
void FreeLandTables();
