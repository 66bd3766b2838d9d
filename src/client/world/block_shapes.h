// Block shapes and composite types. The shape builders stage geometry for a
// block type in the brick mesh staging area: inset cell plates (floor,
// ceiling, four walls), axis-aligned boxes, solids given by eight corners,
// and bilinear quads through the shared 4 x 4 patch grid.
//
// A composite type is a one-cell wall type made on demand from a 24-bit key:
// bits 0-15 the part on each of the four sides (0 nothing, 1 plain wall, 2
// wall corner, 3..15 panel value - 3 of the build block), bit 16 floor, bit
// 17 ceiling, bits 18-21 the build block (0..15). Side k lines plate
// position k + 1: side 0 at z = 0, 1 at x = 1, 2 at z = 1, 3 at x = 0.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int COMPOSITE_KEY_BITS = 24;
constexpr int32_t COMPOSITE_KEY_MASK = 0xFFFFFF;
constexpr int32_t COMPOSITE_CACHE_SIZE = 1 << COMPOSITE_KEY_BITS;
// GetCompositeBlockType's answer when every block type id is in use: no type
// was made, and the caller places nothing.
constexpr int32_t COMPOSITE_TYPE_NONE = -1;

constexpr int32_t COMPOSITE_FLOOR = 1 << 16;
constexpr int32_t COMPOSITE_CEILING = 1 << 17;
constexpr int COMPOSITE_BUILD_BLOCK_SHIFT = 18;

// Plate positions (also the plate's material code).
constexpr int PLATE_FLOOR = 0;
constexpr int PLATE_CEILING = 5;

// The patch grid shared by every builder: point (row i, column j) at 4i + j.
extern Vec3 patchPoints[16];
extern float patchTexCoords[16][2];

// The composite type cache: one entry per key, the type id + 1, or 0 for a
// key with no type yet (heap, COMPOSITE_CACHE_SIZE entries; null until first
// used). Zero for "none" lets the 64 MB come from calloc untouched: a world
// makes a few thousand composites, so only their pages are ever written.
extern int32_t* compositeTypeCache;

// The type cached for key (bits 0-23), or -1 when none is.
int32_t CachedCompositeType(int32_t key);

// Turns all 16 patch points n quarter turns ((x, y, z) -> (1 - z, y, x) each)
// and returns the projection code (a plain code 0..6) turned with them:
// 6 -> 1 -> 5 -> 2 -> 6; 0, 3 and 4 stay.
int32_t RotatePatchQuarterTurns(int32_t n, int32_t code);

// Stages the quad q0..q3 through the patch grid (grid corners 0, 3, 15, 12)
// as one bilinear patch with the given material word.
void StagePatchQuad(const Vec3* q0, const Vec3* q1, const Vec3* q2, const Vec3* q3, int32_t word);

void AddCellPlate(int32_t p, const Vec3* position);
// As AddCellPlate; a floor or ceiling stops 1/16 short of each side k whose
// trim bit 2 << k is set.
void AddTrimmedCellPlate(int32_t p, const Vec3* position, int32_t trim);
void AddBlockBox(int32_t turns, const Vec3* origin, const Vec3* size, int32_t faceMask, const int32_t faceMaterials[6]);
void AddCornerBox(const Vec3 corners[8], int32_t material, int32_t faceMask);
void AddPanelWalls(int32_t k, int32_t g, int32_t panel);
void AddPanelParts(int32_t k, int32_t g, int32_t panel);
// The two quads of a wall corner on side k, with the strip's x and z
// coordinates (1/16 in a composite type) taken from a and b.
void AddWallCornerStrips(int32_t k, float a, float b);

// The block type id for a composite key (only bits 0-23 count), made and
// cached on first use; COMPOSITE_TYPE_NONE when all ids are in use.
int32_t GetCompositeBlockType(int32_t key);

// Empties every cache entry (allocating the cache when needed): only the
// entries filled since the last clear are written. Returns 0 when the cache
// cannot be allocated.
int ClearCompositeTypeCache();

// Frees the cache and clears the patch grid (start-up state).
void ResetBlockShapes();
