/*
 * Holds the tables the meshers share and fills them with start-up values, once during static
 * initialisation and again at each reset; the lookups check a texture number before indexing with
 * it.
 */
#include "world/mesh_tables.h"

#include <cstring>

CityTexture cityTextures[MAX_CITY_TEXTURES];
int32_t cityTextureCount;
int32_t textureArrayMaterial;
WallTextureLayer wallTextureLayers[MAX_WALL_TEXTURE_LAYERS];
int32_t wallTextureLayerCount;
Vec3 fixtureAnchorOffsets[MAX_FIXTURE_SHAPES];

// The tables hold their start-up values before anything calls the reset.
static const int tablesInitialised = (ResetMeshTables(), 1);

void ResetMeshTables()
{
    (void)tablesInitialised;
    std::memset(cityTextures, 0, sizeof(cityTextures));
    for (CityTexture& t : cityTextures) {
        t.scaleU = DEFAULT_CITY_TEXTURE_SCALE;
        t.scaleV = DEFAULT_CITY_TEXTURE_SCALE;
        t.params[0] = 1.0f;
        t.params[1] = 1.2f;
    }
    std::strcpy(cityTextures[0].name, "concrete");
    cityTextureCount = BUILTIN_CITY_TEXTURES;
    textureArrayMaterial = DEFAULT_TEXTURE_ARRAY_MATERIAL;
    // Indexes with the number assigned just above, so that assignment has to come first; with the
    // default, entry 3 gets both flags.
    cityTextures[textureArrayMaterial].arrayEntry = 1;
    cityTextures[textureArrayMaterial].farOnly = 1;

    std::memset(wallTextureLayers, 0, sizeof(wallTextureLayers));
    wallTextureLayerCount = 0;

    std::memset(fixtureAnchorOffsets, 0, sizeof(fixtureAnchorOffsets));
    fixtureAnchorOffsets[FIXTURE_SHAPE_TRAFFIC_LIGHT] = Vec3{0.0f, 3.25f, -1.0f};
}

static int IsTextureNumber(int32_t t)
{
    // The unsigned cast covers both bounds in one test: -1 becomes 4294967295, which is not below
    // 256.
    return (uint32_t)t < (uint32_t)MAX_CITY_TEXTURES;
}

float CityTextureScaleU(int32_t t)
{
    return cityTextures[IsTextureNumber(t) ? t : 0].scaleU;
}

float CityTextureScaleV(int32_t t)
{
    return cityTextures[IsTextureNumber(t) ? t : 0].scaleV;
}

int IsArrayTextureMaterial(int32_t m)
{
    // The range test comes first, so a bad number never reaches the table.
    return IsTextureNumber(m) && cityTextures[m].arrayEntry != 0;
}
