// Generators of the terrain's textures, which the game otherwise loads from
// the data folder: the normal map baked from the coarse terrain, and the
// colour map, the reflection colour map and the detail texture painted
// procedurally. The painters fill caller buffers (bytes R, G, B, A per texel)
// so the sample-data generator can write them as pictures; the two upload
// functions put them into their texture slots.
//
// The painters' rows are in texture memory order: row 0 is t = 0. The
// normal and colour maps cover the whole terrain once, so their row 0 lies
// at the terrain's +z edge and their last row at its -z edge. The picture
// loader turns a file's rows bottom-up (a picture's bottom row is t = 0), so
// a writer of these textures as pictures puts row 0 at the picture's bottom.
#pragma once

#include <cstdint>

constexpr int TERRAIN_NORMAL_MAP_SIZE = 2048;
constexpr int TERRAIN_TEXTURE_SIZE = 1024;

enum TerrainTextureKind
{
    TERRAIN_TEXTURE_COLOR = 0,
    TERRAIN_TEXTURE_REFLECTION = 1,
    TERRAIN_TEXTURE_DETAIL = 2,
};

// One texel as bytes R, G, B, A in memory order.
struct TerrainTexel
{
    uint8_t r, g, b, a;
};

// Paints the 2048 x 2048 normal map of the current coarse terrain into out
// (row 0 first, see above). Needs world memory.
void PaintTerrainNormalMap(TerrainTexel* out);

// Paints a 1024 x 1024 terrain texture of the given kind into out.
void PaintTerrainTexture(int kind, TerrainTexel* out);

// Bakes the normal map into terrainNormalTexture and uploads it (GL context
// current) with GPU-built mip levels. An existing level-0 buffer of another
// size is replaced first.
void GenerateTerrainNormalMap();

// Paints the texture for slot (terrainColorTexture, terrainReflectionTexture
// or terrainDetailTexture; any other slot is left alone), sets its sampler
// values, builds its mip chain when asked and uploads it, freeing the pixels.
void GenerateTerrainTexture(int slot, int buildMipmaps, int wrapS, int wrapT, int magFilter, int minFilter);
