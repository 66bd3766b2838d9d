// CPU mip chains by box filtering.
#include "render/texture_mipmaps.h"

#include <cstdint>
#include <cstdlib>

#include "draw/texture.h"

// Rebuilds a texture slot's mip chain on the CPU, each level averaging 2 x 2 texels of the one
// before, down to 1 x 1 or the level limit. Slots out of range, without pixels, or with a side
// that is not a power of two stay untouched.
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
    for (int l = 1; l < ZD_TEXTURE_MAX_LEVELS; l++) {
        std::free(t->pixels[l]);
        t->pixels[l] = nullptr;
    }
    int levels = 1;
    int w = t->width, h = t->height;
    while ((w > 1 || h > 1) && levels < ZD_TEXTURE_MAX_LEVELS) {
        const int nw = w > 1 ? w / 2 : 1;
        const int nh = h > 1 ? h / 2 : 1;
        uint32_t* next = static_cast<uint32_t*>(std::malloc((size_t)nw * nh * 4));
        // A failed allocation ends the chain early; mipLevels then counts the finished levels.
        if (!next)
            break;
        const uint8_t* src = reinterpret_cast<const uint8_t*>(t->pixels[levels - 1]);
        uint8_t* dst = reinterpret_cast<uint8_t*>(next);
        for (int y = 0; y < nh; y++) {
            // A side already at 1 uses its single row or column twice, so 4 x 1 shrinks to 2 x 1
            // without reading outside the source.
            const int y0 = h > 1 ? 2 * y : y, y1 = h > 1 ? 2 * y + 1 : y;
            for (int x = 0; x < nw; x++) {
                const int x0 = w > 1 ? 2 * x : x, x1 = w > 1 ? 2 * x + 1 : x;
                for (int c = 0; c < 4; c++) {
                    const int sum = src[((size_t)y0 * w + x0) * 4 + c] + src[((size_t)y0 * w + x1) * 4 + c] +
                                    src[((size_t)y1 * w + x0) * 4 + c] + src[((size_t)y1 * w + x1) * 4 + c];
                    dst[((size_t)y * nw + x) * 4 + c] = (uint8_t)(sum / 4);
                }
            }
        }
        t->pixels[levels++] = next;
        w = nw;
        h = nh;
    }
    t->mipLevels = levels;
}
