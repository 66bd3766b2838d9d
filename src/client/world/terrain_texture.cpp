// The terrain texture generators: the normal map baked from the coarse
// terrain and the three painted textures.
#include "world/terrain_texture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/texture.h"
#include "foundation/random.h"
#include "gpu/texture_mipmaps.h"
#include "world/land.h"
#include "world/world_memory.h"

// Bakes or paints terrain textures on the CPU and hands them to GL through the zdTextures slots.
// Each Generate function picks a slot, has a Paint function fill the texels, sets the slot's size,
// format and sampler values, creates a GL name if there is none yet, and uploads. The normal map
// is painted straight into the slot's level-0 buffer, while the other three go through the shared
// pixelScratch and are copied. Both routes cast 32-bit pixels to TerrainTexel, so the struct has
// to stay exactly four bytes.
static_assert(sizeof(TerrainTexel) == 4, "a texel is four bytes, R first");

static constexpr TerrainTexel GROUND_COLOUR = {151, 123, 84, 255};
static constexpr TerrainTexel REFLECTION_GREY = {123, 123, 123, 255};
// The grey square of the reflection map.
static constexpr int REFLECTION_SQUARE_X0 = 256, REFLECTION_SQUARE_X1 = 447;
// Both ends are inclusive, so the square is 192 x 192 texels.
static constexpr int REFLECTION_SQUARE_Y0 = 576, REFLECTION_SQUARE_Y1 = 767;

// Writes 2048 x 2048 texels, or nothing at all when no coarse heights are loaded; a caller that
// goes on to use the buffer has to check for heights first.
void PaintTerrainNormalMap(TerrainTexel* out)
{
    if (!coarseTerrainHeights)
        return;
    const int last = TERRAIN_NORMAL_MAP_SIZE - 1;
    for (int r = 0; r < TERRAIN_NORMAL_MAP_SIZE; r++) {
        const float* row = coarseTerrainHeights + (size_t)r * COARSE_TERRAIN_SIZE;
        // Grid row r lands on image row 2047 - r: row 0 of the image is the
        // terrain's +z edge.
        TerrainTexel* line = out + (size_t)(last - r) * TERRAIN_NORMAL_MAP_SIZE;
        for (int j = 0; j < TERRAIN_NORMAL_MAP_SIZE; j++) {
            // Central difference, lower neighbour minus higher, so the normal leans downhill:
            // heights 10 and 12 on either side give -1. Column 0 and row 0 have no lower neighbour
            // and count as flat along that axis.
            const float gx = (j >= 1) ? (row[j - 1] - row[j + 1]) * 0.5f : 0.0f;
            const float gz = (r >= 1) ? (row[j - COARSE_TERRAIN_SIZE] - row[j + COARSE_TERRAIN_SIZE]) * 0.5f : 0.0f;
            // The constant 1 is the upward component, which keeps the length at 1 or more.
            const float length = std::sqrt(gx * gx + 1.0f + gz * gz);
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            if (length != 0.0f) {
                nx = gx / length;
                ny = 1.0f / length;
                nz = gz / length;
            }
            // Maps -1..1 to 1..255 with 128 as zero. Flat ground becomes (128, 255, 128); a gx of
            // -1 with gz 0 gives nx -0.707 and ny 0.707, stored as 38 and 217.
            line[j] = TerrainTexel{(uint8_t)(int)(127.0f * nx + 128.0f), (uint8_t)(int)(127.0f * ny + 128.0f),
                                   (uint8_t)(int)(127.0f * nz + 128.0f), 255};
        }
    }
}

// The detail texture's grey: an integer hash of the texel, 176..208.
static uint8_t DetailGrey(int x, int y)
{
    // Texels with equal x + 57y share a grey, for example (57, 0) and (0, 1). The arithmetic is
    // unsigned so that overflow wraps instead of being undefined.
    uint32_t n = (uint32_t)x + 57u * (uint32_t)y;
    const uint32_t t = (n << 13) ^ n;
    const uint32_t u = 15731u * t * t + 789221u;
    const uint32_t v = (u * u - 771171059u) & 0x7FFFFFFFu;
    // The factor is about 2 to the power -26, so the 31-bit v becomes 0..32 and the result runs
    // from 208 down to 176.
    const float f = (float)v * 1.4901161e-08f;
    return (uint8_t)(int)((16.0f - f) + 192.0f);
}

// A kind that is neither reflection nor detail gets the plain ground colour everywhere.
void PaintTerrainTexture(int kind, TerrainTexel* out)
{
    for (int y = 0; y < TERRAIN_TEXTURE_SIZE; y++) {
        for (int x = 0; x < TERRAIN_TEXTURE_SIZE; x++) {
            TerrainTexel texel = GROUND_COLOUR;
            if (kind == TERRAIN_TEXTURE_REFLECTION) {
                if (x >= REFLECTION_SQUARE_X0 && x <= REFLECTION_SQUARE_X1 && y >= REFLECTION_SQUARE_Y0 &&
                    y <= REFLECTION_SQUARE_Y1)
                    texel = REFLECTION_GREY;
            } else if (kind == TERRAIN_TEXTURE_DETAIL) {
                const uint8_t grey = DetailGrey(x, y);
                const float noise = ZDValueNoise2D((float)x, (float)y, TERRAIN_TEXTURE_SIZE - 1);
                // Noise up to 0.25 is fully transparent; above that alpha grows from 0, so 0.75
                // gives 64.
                const uint8_t alpha = noise > 0.25f ? (uint8_t)(int)((noise - 0.25f) * 128.0f) : 0;
                texel = TerrainTexel{grey, grey, grey, alpha};
            }
            out[(size_t)y * TERRAIN_TEXTURE_SIZE + x] = texel;
        }
    }
}

void GenerateTerrainNormalMap()
{
    const int slot = terrainNormalTexture;
    // Heights are checked here because the painter would return without writing, and the freshly
    // allocated buffer would be uploaded uninitialised.
    if (slot <= 0 || slot >= ZD_TEXTURE_COUNT || !coarseTerrainHeights)
        return;
    ZDTexture* t = &zdTextures[slot];
    // A level-0 buffer left by a picture of another size is too small (or
    // wastefully large) for the map: replace it.
    if (t->pixels[0] && (t->width != TERRAIN_NORMAL_MAP_SIZE || t->height != TERRAIN_NORMAL_MAP_SIZE)) {
        std::free(t->pixels[0]);
        t->pixels[0] = nullptr;
    }
    if (!t->pixels[0]) {
        t->pixels[0] = static_cast<uint32_t*>(
            std::malloc((size_t)TERRAIN_NORMAL_MAP_SIZE * TERRAIN_NORMAL_MAP_SIZE * sizeof(uint32_t)));
        if (!t->pixels[0])
            return;
    }
    // Smaller levels left from an earlier picture would not match the new level 0. Freeing a null
    // level is harmless.
    for (int l = 1; l < ZD_TEXTURE_MAX_LEVELS; l++) {
        std::free(t->pixels[l]);
        t->pixels[l] = nullptr;
    }
    t->width = TERRAIN_NORMAL_MAP_SIZE;
    t->height = TERRAIN_NORMAL_MAP_SIZE;
    // Only level 0 is painted here; the rest of the chain is built by the GPU at upload.
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    t->wrapS = GL_CLAMP_TO_EDGE;
    t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = GL_LINEAR;
    t->minFilter = GL_LINEAR_MIPMAP_LINEAR;
    PaintTerrainNormalMap(reinterpret_cast<TerrainTexel*>(t->pixels[0]));
    if (t->glName == 0)
        glGenTextures(1, &t->glName);
    ZDUploadLibraryTexture(slot, 1, 0);
}

void GenerateTerrainTexture(int slot, int buildMipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    int kind;
    if (slot == terrainColorTexture)
        kind = TERRAIN_TEXTURE_COLOR;
    else if (slot == terrainReflectionTexture)
        kind = TERRAIN_TEXTURE_REFLECTION;
    else if (slot == terrainDetailTexture)
        kind = TERRAIN_TEXTURE_DETAIL;
    else
        return;
    // Matching one of the three slot variables does not prove the slot usable, as the variable
    // itself may hold 0 or an out-of-range number.
    if (slot <= 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    ZDTexture* t = &zdTextures[slot];
    pixelScratch.width = TERRAIN_TEXTURE_SIZE;
    pixelScratch.height = TERRAIN_TEXTURE_SIZE;
    // Overwrites whatever pixelScratch held.
    PaintTerrainTexture(kind, reinterpret_cast<TerrainTexel*>(pixelScratch.texels));
    for (int l = 0; l < ZD_TEXTURE_MAX_LEVELS; l++) {
        std::free(t->pixels[l]);
        t->pixels[l] = nullptr;
    }
    const size_t bytes = (size_t)TERRAIN_TEXTURE_SIZE * TERRAIN_TEXTURE_SIZE * sizeof(uint32_t);
    t->pixels[0] = static_cast<uint32_t*>(std::malloc(bytes));
    if (!t->pixels[0])
        return;  // the slot keeps its GL texture as it was
    std::memcpy(t->pixels[0], pixelScratch.texels, bytes);
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    t->width = TERRAIN_TEXTURE_SIZE;
    t->height = TERRAIN_TEXTURE_SIZE;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    // Has to follow the level-0 copy and the size fields, since the slot number is all it
    // receives, and precede the upload that frees the pixels.
    if (buildMipmaps)
        BuildLibraryTextureMipmaps(slot);
    // An existing GL name is kept, so generating again refills the same texture object.
    if (t->glName == 0)
        glGenTextures(1, &t->glName);
    ZDUploadLibraryTexture(slot, 0, 1);
}
