// Stand-ins for asset-loading functions the level generation calls before
// the asset loader exists. Each is replaced by the real function of the same
// name. The file loads go straight to the drawing layer's loader (no alpha,
// no power-of-two test); pictures held in memory are not decoded yet.
#include "draw/texture.h"
#include "models/texture_loading.h"

int LoadTextureFile(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    return ZDLoadTexture(slot, path, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

int LoadTextureFileAlpha(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter,
                         int)
{
    return ZDLoadTexture(slot, path, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

void LoadTextureFromMemory(int, int, const uint8_t*, int, int, int, int, int) {}
