// City chunk drawing.
#include "render/city_draw.h"

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/invariant.h"
#include "models/world_memory.h"
#include "render/chunk_visibility.h"
#include "render/geometry_pool.h"
#include "render/light_state.h"
#include "world/mesh_tables.h"

CityDrawCounters cityDrawCounters;

void BindCityTextureSlot(int unit, uint32_t target, int32_t slot)
{
    glActiveTexture(GL_TEXTURE0 + (uint32_t)unit);
    const uint32_t name = (slot >= 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
    glBindTexture(target, name);
}

void BindCityMaterialTextures(int32_t m)
{
    const uint32_t target = IsArrayTextureMaterial(m) ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    const int32_t* slots = cityTextureSlots[m & 0xFF];
    const int32_t* marking = cityTextureSlots[MARKING_CITY_TEXTURE];
    BindCityTextureSlot(CITY_UNIT_COLOUR, target, slots[CITY_TEXTURE_COLOUR]);
    BindCityTextureSlot(CITY_UNIT_MATERIAL, target, slots[CITY_TEXTURE_MATERIAL]);
    BindCityTextureSlot(CITY_UNIT_MARKING_COLOUR, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_COLOUR_KIND]);
    BindCityTextureSlot(CITY_UNIT_MARKING_MATERIAL, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_MATERIAL_KIND]);
    glActiveTexture(GL_TEXTURE0);
}

void DrawCityChunks()
{
    cityDrawCounters = CityDrawCounters{};
}

void ResetCityDraw()
{
    cityDrawCounters = CityDrawCounters{};
}
