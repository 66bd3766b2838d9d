// Block type setup: numbers and builds every block type a world starts with.
//   0..15        slab tiles (edge strips on the sides named by the bits of i)
//   16..35       kerb ramp 16..19, railing 20..23, the rest reserved
//   36..65       reserved
//   66..641      slope surfaces and slope plates, N = 4..12
//   644..715     turnable groups; rimmed slabs 708..711, posted slabs 712..715
//   716 + 4k     block section k of the world archive and its turned copies
//   716 + 4S     four one-cell full ramps (S = number of block sections)
// Composite types (made on demand) follow from 720 + 4S.
#pragma once

#include <cstdint>

#include "world/block_types.h"
#include "world/world_archive.h"

constexpr int SLOPE_LENGTHS = 16;   // slope tables indexed [N][d][k], N 4..12 filled
constexpr int SLOPE_DIRECTIONS = 4;
constexpr int SLOPE_STEPS = 16;
constexpr int SLOPE_MIN_LENGTH = 4;
constexpr int SLOPE_MAX_LENGTH = 12;

// Ids must stay below 65536: 720 + 4S <= 65536.
constexpr int MAX_BLOCK_SECTIONS = (MAX_BLOCK_TYPES - 720) / 4;
constexpr int BLOCK_SECTION_NAME_SIZE = 64;
constexpr int BLOCK_SECTION_MAX_PATCHES = 512;
constexpr int BLOCK_SECTION_MAX_BOXES = 1024;
constexpr int32_t BLOCK_SECTION_VERSION = 1;

extern int32_t slabTileTypes[16];
extern int32_t kerbRampTypes;
extern int32_t railingTypes;
extern int32_t slopeSurfaceTypes[SLOPE_LENGTHS][SLOPE_DIRECTIONS][SLOPE_STEPS];
extern int32_t slopePlateTypes[SLOPE_LENGTHS][SLOPE_DIRECTIONS][SLOPE_STEPS];
extern int32_t rotatableTypesFirst;
extern int32_t rotatableTypesEnd;
extern int32_t fullRampTypes[4];
extern int32_t rimmedSlabTypes;
extern int32_t postedSlabTypes;
extern int32_t blockSectionCount;
extern char blockSectionNames[MAX_BLOCK_SECTIONS][BLOCK_SECTION_NAME_SIZE];
extern int32_t blockSectionTypes[MAX_BLOCK_SECTIONS][4];

// Special ids taken from block section names ("bc-safe01", "basetable",
// "garagedoor"); each keeps its previous value when no section has its name.
extern int32_t safeType;
extern int32_t baseTableType;
extern int32_t garageDoorTypes[4];

// Section header and records of a block geometry. Each block section of the
// archive is read into the block geometry tables ("world/block_file.h") and
// built from there.
struct BlockSectionHeader
{
    int32_t sizeX, sizeY, sizeZ;
    int32_t floor, ceiling, wallPosZ, wallNegX, wallNegZ, wallPosX;
    int32_t patchCount;
};

struct BlockSectionPatch
{
    int32_t degreeU, stepsU, degreeV, stepsV;
    int32_t material;
    int32_t autoProjection;
    Vec3 points[16];
    float texCoords[16][2];
};

struct BlockSectionBox
{
    Vec3 corners[8];
    int32_t words[6];  // words[0] is the material word
    int32_t faceMask;
};

// Builds the whole block type table for the current world from the open
// world archive (handle 0) and the built-in shapes. Returns 0. A section
// that cannot be read (no archive open for reading, no entry of its name, a
// malformed body) keeps its four ids as empty one-cell types.
int32_t SetupBlockTypes();

// Clears the setup's tables and named ids to the start-up state.
void ResetBlockTypeSetup();
