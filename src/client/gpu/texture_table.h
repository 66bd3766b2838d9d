// The game's texture table: 4096 TextureSlot records holding the texels of
// each mip level in main memory with the GL parameters they are uploaded
// with, and the loaders that fill a slot from an image file or from image
// bytes held in memory through the shared pixel scratch (draw/texture.h).
//
// Texels are 32-bit words with the bytes R, G, B, A, rows bottom first.
// Only slots 0..2047 have a GL texture: the drawing layer's texture i, whose
// name AdoptLibraryTextureNames copies into slot i. A slot without a GL name
// (a test without a context) is filled on the CPU and never uploaded.
//
// Decoding refuses images larger than 4096 in either direction and expands
// grey images to RGB (grey + alpha keeps its alpha), so no decode runs past
// its buffer or the scratch.
#pragma once

#include <cstdint>

#include "gpu/texture_loading.h"

constexpr int MAX_TEXTURE_SLOTS = 4096;
constexpr int MAX_TEXTURE_LEVELS = 16;
constexpr int TEXTURE_SLOTS_WITH_GL = 2048;
constexpr int LAST_IMAGE_PATH_SIZE = 128;

struct TextureSlot
{
    int32_t width;           // level 0
    int32_t height;
    int32_t levelCount;      // levels held in `levels`
    int32_t format;          // GL_RGBA for every loader here
    int32_t internalFormat;  // GL_RGBA for every loader here
    int32_t wrapS;
    int32_t wrapT;
    int32_t magFilter;
    int32_t minFilter;
    uint32_t glTexture;      // GL name (slots 0..2047), 0 none
    uint32_t* levels[MAX_TEXTURE_LEVELS];  // level l: LevelWidth x LevelHeight texels (owned)
};

extern TextureSlot textureSlots[MAX_TEXTURE_SLOTS];
// The file most recently decoded by the file loaders ("" after a memory load).
extern char lastImagePath[LAST_IMAGE_PATH_SIZE];

// Copies the drawing layer's 2048 GL texture names into slots 0..2047.
void AdoptLibraryTextureNames();

// Size of level l of a width x height image: halved per level, never below 1.
int TextureLevelSize(int size, int level);

// Decodes an image file (or bytes) into the pixel scratch; 1 on success, 0
// for a missing, undecodable or too large image (scratch unchanged).
int DecodeImageFile(const char* path);
int DecodeImageMemory(int size, const uint8_t* data);

// Binds the slot's GL texture, sets wrap and filters, sends every level, and
// frees the level arrays when freeLevels is set.
void UploadTexture(int slot, int freeLevels);

// One mip level from the one above: texel (x, y) is the per-byte average,
// rounded down, of texels (2x, 2y) .. (2x + 1, 2y + 1) of the w x h level
// `in`; a side already at 1 texel takes the same row or column twice. out
// holds TextureLevelSize(w, 1) x TextureLevelSize(h, 1) texels.
void HalveTextureLevel(const uint32_t* in, int w, int h, uint32_t* out);

// Builds levels 1.. of a GL_RGB or GL_RGBA slot by 2 x 2 box averages, down
// to 1 x 1 on the longer side (a narrow side stays 1 and its texels are
// averaged in pairs), so the chain is complete for every shape.
void BuildTextureMipmaps(int slot);

// Fills the slot with the rectangle (x, y, width, height) of an image file,
// x and y counted from the image's bottom-left; the file is decoded only
// when its path differs from the last one. Texels outside the image are 0.
void LoadTextureSubImage(int slot, const char* path, int x, int y, int width, int height);

// The memory loader with its alpha byte: powers of two only; every texel's
// alpha byte (in the slot and the scratch) becomes alpha.
void LoadTextureFromMemory(int slot, int size, const uint8_t* data, int mipmaps, int wrapS, int wrapT, int magFilter,
                           int minFilter, int alpha);

// Frees every level and clears the table and lastImagePath.
void ResetTextureSlots();
