// CPU mip chains by box filtering.
#include "gpu/texture_mipmaps.h"

#include <cstdint>
#include <cstdlib>

#include "draw/texture.h"
#include "gpu/texture_table.h"

static int IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

void BuildLibraryTextureMipmaps(int slot)
{
    if (slot < 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    ZDTexture* t = &zdTextures[slot];
    if (!t->pixels[0] || !IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height))
        return;
    // The old chain goes first, so when an allocation below fails, the levels past the break are
    // null instead of texels of an older picture.
    for (int l = 1; l < ZD_TEXTURE_MAX_LEVELS; l++) {
        std::free(t->pixels[l]);
        t->pixels[l] = nullptr;
    }
    int levels = 1;
    int w = t->width, h = t->height;
    // The loop runs until both sides are 1: 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1, four levels with
    // level 0.
    while ((w > 1 || h > 1) && levels < ZD_TEXTURE_MAX_LEVELS) {
        const int nw = w > 1 ? w / 2 : 1;
        const int nh = h > 1 ? h / 2 : 1;
        uint32_t* next = static_cast<uint32_t*>(std::malloc((size_t)nw * nh * 4));
        if (!next)
            break;
        HalveTextureLevel(t->pixels[levels - 1], w, h, next);
        t->pixels[levels++] = next;
        w = nw;
        h = nh;
    }
    t->mipLevels = levels;
}
