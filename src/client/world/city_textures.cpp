/*
 * Turns the names in the city's texture sets into numbers: a block cell value per set and eight
 * texture indices per used part. Both are linear searches over the loaded tables, so block types
 * and city textures must be in place first. Level generation runs it before placing the
 * texture-set cells.
 */
#include "world/city_textures.h"

#include <cstring>

#include "world/block_map.h"
#include "world/block_types.h"
#include "world/city_chunks.h"
#include "world/mesh_tables.h"

namespace {

// Names are NUL-terminated within their fixed blocks; compared up to the
// shorter block.
bool SameName(const char* a, const char* b, size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

int16_t CityTextureNumber(const char* name)
{
    int16_t found = 0;
    const int count = cityTextureCount < MAX_CITY_TEXTURES ? cityTextureCount : MAX_CITY_TEXTURES;
    // No early exit: a map's own texture, numbered after the built-in ones, wins over a built-in
    // one of the same name.
    for (int t = 0; t < count; t++)
        if (SameName(cityTextures[t].name, name, CITY_TEXTURE_NAME_SIZE))
            found = (int16_t)t;
    return found;
}

} // namespace

void ResolveCityTextureNames()
{
    if (!cityTextureSets)
        return;
    const int32_t sets = cityTextureSetCount < MAX_CITY_TEXTURE_SETS ? cityTextureSetCount : MAX_CITY_TEXTURE_SETS;
    const int32_t types = blockTypeCount < MAX_BLOCK_TYPES ? blockTypeCount : MAX_BLOCK_TYPES;
    for (int32_t s = 0; s < sets; s++)
    {
        CityTextureSet& set = cityTextureSets[s];
        set.cellValue = (int32_t)CELL_KIND_CUBE;
        // An empty name would equal that of an unnamed block type, so such a set stays a plain
        // cube.
        if (set.name[0] != '\0')
        {
            for (int32_t t = 0; t < types; t++)
                if (SameName(blockTypes[t].name, set.name, CITY_TEXTURE_SET_NAME_SIZE))
                    set.cellValue = (int32_t)(CELL_KIND_BLOCK | (CellValue)t);
        }
        const int32_t parts = set.partCount < CITY_TEXTURE_SET_PARTS ? set.partCount : CITY_TEXTURE_SET_PARTS;
        for (int32_t p = 0; p < parts; p++)
            for (int k = 0; k < 8; k++)
                set.parts[p].textureIndices[k] = CityTextureNumber(set.parts[p].textureNames[k]);
    }
}
