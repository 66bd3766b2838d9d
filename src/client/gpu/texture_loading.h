// Texture files and in-memory pictures loaded into the game's texture slots
// (the drawing layer's texture table). Every function needs the GL context.
#pragma once

#include <cstdint>

// Decodes the picture file into texture slot `slot`, builds its mip chain
// when mipmaps is not 0, and uploads it. Returns 0 (slot unchanged) when the
// file can't be read.
int LoadTextureFile(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);

// As LoadTextureFile; also 0 (slot unchanged) for a width or height that is
// not a power of two, and sets every texel's alpha byte to alpha.
int LoadTextureFileAlpha(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter,
                         int alpha);

// Decodes a PNG of `size` bytes held in memory into texture slot `slot` and
// uploads it, with its mip chain when asked.
void LoadTextureFromMemory(int slot, int size, const uint8_t* png, int mipmaps, int wrapS, int wrapT, int magFilter,
                           int minFilter);
