// Stand-ins for renderer functions the level generation calls before the
// renderer exists. Each is replaced by the real function of the same name.
// The solid texture is made for real (the fallback of a city texture must
// not sample an undefined texture); the drawn ones are left out.
#include <cstdint>
#include <cstdlib>

#include "draw/gl.h"
#include "draw/texture.h"
#include "render/level_textures.h"

void CreateSolidTexture(int slot, int wrapS, int wrapT, int magFilter, int minFilter, int red, int green, int blue,
                        int alpha)
{
    if (slot < 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    uint32_t* texel = (uint32_t*)std::malloc(sizeof(uint32_t));
    if (!texel)
        return;
    *texel = (uint32_t)(red & 0xFF) | (uint32_t)(green & 0xFF) << 8 | (uint32_t)(blue & 0xFF) << 16 |
             (uint32_t)(alpha & 0xFF) << 24;
    ZDTexture* t = &zdTextures[slot];
    for (int level = 0; level < ZD_TEXTURE_MAX_LEVELS; level++)
    {
        std::free(t->pixels[level]);
        t->pixels[level] = nullptr;
    }
    t->width = 1;
    t->height = 1;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    t->pixels[0] = texel;
    ZDUploadLibraryTexture(slot, 0, 1);
}

void RenderTextureArrayLayers(int, int, int, int, int, int) {}

void RenderSignTexture(int, int) {}

void RenderCityMapTexture() {}
