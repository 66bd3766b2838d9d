// The land grids: value noise, the coarse terrain with its shore, the land
// heightmap and mask, and the mask's upload as an integer texture.
//
// Sections:
//   MEMORY     the three grids
//   NOISE      the two value-noise members
//   COARSE     GenerateTerrainHeights
//   LAND       RaiseLand and the level-start fills
//   TEXTURE    the land-mask upload
#include "world/land.h"

#include <cmath>
#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "foundation/clamp.h"
#include "records/map_choice.h"
#include "world/world_memory.h"

CityExtents cityExtents = {CITY_EXTENT_START, CITY_EXTENT_START, -CITY_EXTENT_START, -CITY_EXTENT_START};
float* landHeights;
uint16_t* landMask;
float* coarseTerrainHeights;
float coarseTerrainOrigin[2];

static constexpr size_t LAND_HEIGHT_BYTES = sizeof(float) * LAND_SIZE * LAND_SIZE;
static constexpr size_t LAND_MASK_BYTES = sizeof(uint16_t) * LAND_MASK_SIZE * LAND_MASK_SIZE;
static constexpr size_t COARSE_BYTES = sizeof(float) * COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE;

// ===========================================================================
// MEMORY
// ===========================================================================

int AllocateLandTables()
{
    if (!landHeights)
        landHeights = static_cast<float*>(MapZeroedMemory(LAND_HEIGHT_BYTES));
    if (!landMask)
        landMask = static_cast<uint16_t*>(MapZeroedMemory(LAND_MASK_BYTES));
    if (!coarseTerrainHeights)
        coarseTerrainHeights = static_cast<float*>(MapZeroedMemory(COARSE_BYTES));
    return landHeights && landMask && coarseTerrainHeights;
}

// 1 once landMaskHiddenWords (with the mask's texture, below) holds the
// last upload.
static int32_t landMaskHiddenKnown;

void FreeLandTables()
{
    landMaskHiddenKnown = 0;
    landMaskStored = 0;
    UnmapZeroedMemory(landHeights, LAND_HEIGHT_BYTES);
    UnmapZeroedMemory(landMask, LAND_MASK_BYTES);
    UnmapZeroedMemory(coarseTerrainHeights, COARSE_BYTES);
    landHeights = nullptr;
    landMask = nullptr;
    coarseTerrainHeights = nullptr;
    coarseTerrainOrigin[0] = coarseTerrainOrigin[1] = 0.0f;
}

// ===========================================================================
// NOISE
// ===========================================================================

// The lattice value of corner (a, b) in [-1, 1]. Integer steps wrap at 32
// bits (done unsigned, where wrapping is defined).
static float LatticeValue(int32_t a, int32_t b)
{
    uint32_t n = (uint32_t)a + 57u * (uint32_t)b;
    n ^= n << 13;
    const uint32_t m = 15731u * n * n + 789221u;
    const uint32_t u = (m * m - 771171059u) & 0x7FFFFFFFu;
    // Converted to float first, scaled by about 2^-30 in double precision,
    // then rounded back to float.
    const float scaled = (float)((double)(float)u * 9.3132257e-10);
    return 1.0f - scaled;
}

static float BlendLattice(float x, float y, int wrapMask, int smooth)
{
    const int32_t X = (int32_t)x;  // toward zero
    const int32_t Y = (int32_t)y;
    const float fx = x - (float)X;
    const float fy = y - (float)Y;
    // Only the far corners wrap.
    const int32_t X1 = (int32_t)(((uint32_t)X + 1u) & (uint32_t)wrapMask);
    const int32_t Y1 = (int32_t)(((uint32_t)Y + 1u) & (uint32_t)wrapMask);
    float sx = fx, sy = fy;
    if (smooth) {
        sx = fx * fx * (3.0f - 2.0f * fx);
        sy = fy * fy * (3.0f - 2.0f * fy);
    }
    const float row0 = LatticeValue(X, Y) * (1.0f - sx) + LatticeValue(X1, Y) * sx;
    const float row1 = LatticeValue(X, Y1) * (1.0f - sx) + LatticeValue(X1, Y1) * sx;
    return row0 * (1.0f - sy) + row1 * sy;
}

float SmoothValueNoise2D(float x, float y, int wrapMask)
{
    return BlendLattice(x, y, wrapMask, 1);
}

float LinearValueNoise2D(float x, float y, int wrapMask)
{
    return BlendLattice(x, y, wrapMask, 0);
}

// ===========================================================================
// COARSE
// ===========================================================================

// The rolling land is centred on world (1024, 1024), sample (640, 640); the
// flat city plateau on world (1536, 1536), sample (704, 704).
static constexpr int HILL_CENTRE = 640;
static constexpr int PLATEAU_CENTRE = 704;
static constexpr float PLATEAU_HEIGHT = 23.875f;

// The shore: an L of two sample rectangles, rows 0..637 by columns 0..767 and
// rows 638..767 by columns 0..637, at 11.75 (below the water), stepping up
// over its last three samples on the sides that face the land.
static constexpr int SHORE_ROW_END = 768;
static constexpr int SHORE_COLUMN_END = 638;
static constexpr int SHORE_NOTCH = 130;

static float ShoreStep(float t)
{
    return 11.75f + (36.0f - 24.0f * t) * t * t;
}

// The height of the shore at sample (i, j), or h when (i, j) is not shore.
static float ApplyShore(int i, int j, float h)
{
    const int k = SHORE_ROW_END - i;
    const int m = SHORE_COLUMN_END - j;
    if (k > SHORE_NOTCH && j >= 0 && j <= SHORE_ROW_END - 1) {
        const float across = 1.0f - std::fmin((float)(m + SHORE_NOTCH) * 0.25f, 1.0f);
        const float along = 1.0f - std::fmin((float)(k - SHORE_NOTCH) * 0.25f, 1.0f);
        h = ShoreStep(Clamp(std::fmax(across, along), 0.0f, 1.0f));
    }
    if (k <= 0)
        return h;
    if (j <= SHORE_COLUMN_END - 1) {
        const float u = std::fmin((float)k * 0.25f, 1.0f);
        const float v = k > SHORE_NOTCH ? 0.0f : 1.0f - std::fmin((float)m * 0.25f, 1.0f);
        h = ShoreStep(Clamp(std::fmax(v, 1.0f - u), 0.0f, 1.0f));
    }
    return h;
}

void GenerateTerrainHeights()
{
    if (!coarseTerrainHeights)
        return;
    coarseTerrainOrigin[0] = TERRAIN_ORIGIN_XZ;
    coarseTerrainOrigin[1] = TERRAIN_ORIGIN_XZ;
    const int round = isRoundMap != 0;
    for (int i = 0; i < COARSE_TERRAIN_SIZE; i++) {
        float* row = coarseTerrainHeights + (size_t)i * COARSE_TERRAIN_SIZE;
        for (int j = 0; j < COARSE_TERRAIN_SIZE; j++) {
            const float fi = (float)i;
            const float fj = (float)j;
            const float hx = (float)(j - HILL_CENTRE);
            const float hz = (float)(i - HILL_CENTRE);
            const float g = Clamp(std::sqrt(hx * hx + hz * hz) * 0.00390625f - 0.75f, 0.0f, 3.0f);
            const float g2 = g * g;
            const float A = SmoothValueNoise2D(fj / 64.0f, fi / 64.0f, -1) + g2;
            const float B = (8.0f * g2 + 32.0f * SmoothValueNoise2D(fj / 128.0f, fi / 128.0f, -1)) * g2;
            const float px = (float)(j - PLATEAU_CENTRE);
            const float pz = (float)(i - PLATEAU_CENTRE);
            const float d = Clamp((std::sqrt(px * px + pz * pz) - 320.0f) * 0.015625f, 0.0f, 1.0f);
            const float E = 8.0f * SmoothValueNoise2D(fj / 32.0f, fi / 32.0f, -1) + 23.75f;
            float h = PLATEAU_HEIGHT * (1.0f - d) + (16.0f * A + B + E) * d;
            if (!round)
                h = ApplyShore(i, j, h);
            row[j] = h;
        }
    }
}

// ===========================================================================
// LAND
// ===========================================================================

static constexpr int LAND_CELL_LAST = LAND_SIZE - 2;  // a cell needs its +1 corners

static void ClearMaskSquare(int X, int Z)
{
    uint16_t* word = &landMask[(size_t)(Z / 4) * LAND_MASK_SIZE + (size_t)(X / 4)];
    *word = (uint16_t)(*word & ~(1u << (4 * (Z % 4) + (X % 4))));
}

void RaiseLand(int x, int z, float h)
{
    if ((unsigned)x > (unsigned)LAND_CELL_LAST || (unsigned)z > (unsigned)LAND_CELL_LAST || isRoundMap)
        return;
    if (!landHeights)
        return;
    float* corners[4] = {
        &landHeights[(size_t)z * LAND_SIZE + (size_t)x],
        &landHeights[(size_t)z * LAND_SIZE + (size_t)x + 1],
        &landHeights[(size_t)(z + 1) * LAND_SIZE + (size_t)x],
        &landHeights[(size_t)(z + 1) * LAND_SIZE + (size_t)x + 1],
    };
    for (float* c : corners)
        if (*c < h)
            *c = h;
    if (x < cityExtents.minX || x > cityExtents.maxX || z < cityExtents.minZ || z > cityExtents.maxZ)
        return;
    const int X = x + LAND_CELL_OFFSET;
    const int Z = z + LAND_CELL_OFFSET;
    if (X <= LAND_SIZE - 1 && Z <= LAND_SIZE - 1)
        ClearMaskSquare(X, Z);
}

void ResetCityExtents()
{
    cityExtents = CityExtents{CITY_EXTENT_START, CITY_EXTENT_START, -CITY_EXTENT_START, -CITY_EXTENT_START};
}

void ClearLandHeights()
{
    // The pages go back to the system rather than being written with zeros:
    // a level raises only the few pages under its city, and the first
    // level's table is already zero without a page of it committed.
    ZeroMappedMemory(landHeights, LAND_HEIGHT_BYTES);
}

void SetWholeLandMask()
{
    if (landMask)
        std::memset(landMask, 0xFF, LAND_MASK_BYTES);
}

int IsLandSquareSet(int X, int Z)
{
    if (!landMask || (unsigned)X >= (unsigned)LAND_SIZE || (unsigned)Z >= (unsigned)LAND_SIZE)
        return 0;
    const uint16_t word = landMask[(size_t)(Z / 4) * LAND_MASK_SIZE + (size_t)(X / 4)];
    return (word >> (4 * (Z % 4) + (X % 4))) & 1;
}

// ===========================================================================
// TEXTURE
// ===========================================================================

int32_t landMaskUploads;
int32_t landMaskStored;

// The words of the mask as last uploaded that are 0 (all sixteen squares
// hidden), kept apart from landMask so a change not yet uploaded cannot
// make the drawing leave out terrain the GPU's mask still shows.
static uint8_t landMaskHiddenWords[LAND_MASK_SIZE * LAND_MASK_SIZE];
static constexpr float LAND_MASK_WORD_UNITS = 16.0f;  // a word spans 4 squares of 4 units
static constexpr int LAND_MASK_WORD_OFFSET = LAND_CELL_OFFSET / 4;
static constexpr float LAND_MASK_ROUNDING = 1.0f;

int LandMaskHidesBox(float lowX, float lowZ, float highX, float highZ)
{
    if (!landMaskHiddenKnown || !(lowX <= highX) || !(lowZ <= highZ))
        return 0;
    const float x0 = std::floor((lowX - LAND_MASK_ROUNDING) / LAND_MASK_WORD_UNITS) + (float)LAND_MASK_WORD_OFFSET;
    const float z0 = std::floor((lowZ - LAND_MASK_ROUNDING) / LAND_MASK_WORD_UNITS) + (float)LAND_MASK_WORD_OFFSET;
    const float x1 = std::floor((highX + LAND_MASK_ROUNDING) / LAND_MASK_WORD_UNITS) + (float)LAND_MASK_WORD_OFFSET;
    const float z1 = std::floor((highZ + LAND_MASK_ROUNDING) / LAND_MASK_WORD_UNITS) + (float)LAND_MASK_WORD_OFFSET;
    if (!(x0 >= 0.0f) || !(z0 >= 0.0f) || !(x1 < (float)LAND_MASK_SIZE) || !(z1 < (float)LAND_MASK_SIZE))
        return 0;
    for (int z = (int)z0; z <= (int)z1; z++)
        for (int x = (int)x0; x <= (int)x1; x++)
            if (!landMaskHiddenWords[(size_t)z * LAND_MASK_SIZE + (size_t)x])
                return 0;
    return 1;
}

void UploadLandMaskTexture()
{
    if (!landMask || landMaskTexture <= 0 || landMaskTexture >= ZD_TEXTURE_COUNT)
        return;
    landMaskUploads++;
    for (size_t w = 0; w < (size_t)LAND_MASK_SIZE * LAND_MASK_SIZE; w++)
        landMaskHiddenWords[w] = landMask[w] == 0;
    landMaskHiddenKnown = 1;
    ZDTexture* t = &zdTextures[landMaskTexture];
    if (t->glName == 0)
        glGenTextures(1, &t->glName);
    t->width = LAND_MASK_SIZE;
    t->height = LAND_MASK_SIZE;
    t->mipLevels = 1;
    t->format = GL_RED_INTEGER;
    t->internalFormat = GL_R16UI;
    t->wrapS = GL_CLAMP_TO_EDGE;
    t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = GL_NEAREST;
    t->minFilter = GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, LAND_MASK_SIZE, LAND_MASK_SIZE, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                 landMask);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A mask the driver could not make is left empty and not used: the
    // terrain is drawn whole, and no box counts as hidden by it.
    landMaskStored = GpuStorageMade(GPU_STORAGE_LAND_MASK);
    if (!landMaskStored) {
        BlankBoundTexture(GL_TEXTURE_2D, 1);
        landMaskHiddenKnown = 0;
    }
}
