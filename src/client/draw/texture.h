#pragma once

// The drawing layer's table of 2048 textures, each bound to one GL texture
// name for the life of the process (the game's TextureSlot i shares name i),
// and the image decoder that fills the shared 4096x4096 scratch.
//
// Texels are 32-bit values with the bytes R, G, B, A in memory order, bottom
// row first: texture coordinate v = 0 is the picture's bottom edge.

#include <cstddef>
#include <cstdint>

constexpr int ZD_TEXTURE_COUNT = 2048;
constexpr int ZD_TEXTURE_MAX_LEVELS = 16;
constexpr int IMAGE_MAX_SIZE = 4096;     // widest / tallest picture accepted
// Largest picture file read: the biggest accepted picture stored without
// compression at 16 bits a channel, with room to spare.
constexpr size_t IMAGE_FILE_MAX_BYTES = 160u << 20;
constexpr size_t PNG_SIGNATURE_SIZE = 8;
constexpr size_t PNG_CHUNK_HEADER_SIZE = 8;   // length and type
constexpr size_t PNG_CHUNK_CRC_SIZE = 4;
constexpr uint32_t PNG_HEADER_SIZE = 13;        // the IHDR chunk's data
constexpr uint64_t DEFLATE_MAX_EXPANSION = 1032; // most bytes one compressed byte becomes

struct ZDTexture {
    int32_t width;
    int32_t height;
    int32_t mipLevels;
    int32_t format;           // GL pixel format of the data (GL_RGBA)
    int32_t internalFormat;   // GL internal format (GL_RGBA)
    int32_t wrapS;
    int32_t wrapT;
    int32_t magFilter;
    int32_t minFilter;
    uint32_t glName;
    uint32_t* pixels[ZD_TEXTURE_MAX_LEVELS];   // per level, heap block or null
};

struct PixelScratch {
    int32_t width;
    int32_t height;
    uint32_t texels[IMAGE_MAX_SIZE * IMAGE_MAX_SIZE];
};

extern ZDTexture zdTextures[ZD_TEXTURE_COUNT];

// The GL name of a texture slot; 0 for -1 or a slot out of range.
inline uint32_t ZDTextureName(int32_t slot)
{
    return (slot >= 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
}
extern PixelScratch pixelScratch;

// Converts decoded pixels (rows top first, 1..4 bytes a pixel) into texels,
// bottom row first: grey gives (g, g, g, 255), grey+alpha (g, g, g, a), RGB
// alpha 255. out holds width * height texels. Returns 0 (nothing written)
// for a component count outside 1..4 or a size outside 1..4096.
int ZDConvertPixels(const uint8_t* src, int width, int height, int components, uint32_t* out);

// Decodes a picture file (a regular file of at most IMAGE_FILE_MAX_BYTES)
// into pixelScratch. 1 on success; 0 for a missing or undecodable file, a
// picture larger than 4096 in either direction, or an unsupported component
// count (pixelScratch then keeps its previous picture). A refusal is logged
// with the path and the reason.
int ZDLoadImage(const char* path);

// Decodes a picture file as ZDLoadImage does (the same checks, refusals and
// log lines), into a heap block of its own instead of the scratch: width *
// height texels, bottom row first, which the caller frees with std::free.
// A four-channel picture stays in the decoder's block, so it is decoded into
// one block and copied nowhere. Null when refused (width and height are then
// untouched).
uint32_t* ZDDecodeImageFile(const char* path, int32_t* width, int32_t* height);

// The same from bytes in memory (for fuzzing and tests), without logging.
int ZDLoadImageFromMemory(const uint8_t* bytes, int length);

// The PNG checks made before decoding: walks the chunk list of a PNG and
// returns why the file is refused (an empty image-data chunk before any with
// data, a chunk running past the end of the file, no end chunk, or fewer
// image-data bytes than the picture's size needs at deflate's greatest
// expansion), or null when it may be decoded (and for bytes that are not a
// PNG).
const char* ZDCheckPngChunks(const uint8_t* bytes, size_t length);

// Loads record index (0..2047) from a picture and uploads it. Returns 1, or 0
// when the index is out of range or the picture cannot be loaded (the record
// and its GL texture are then untouched).
int ZDLoadTexture(int index, const char* path, int generateMipmaps, int wrapS, int wrapT,
                  int magFilter, int minFilter, int freePixels);

// Uploads record index with its present fields and pixels; frees the pixel
// blocks afterwards when freePixels is set. Leaves the texture bound.
void ZDUploadLibraryTexture(int index, int generateMipmaps, int freePixels);
// 1 more at every ZDUploadLibraryTexture: a picture drawn from the library's
// textures is stale once it moved.
extern int32_t zdTextureUploads;

// Generates the GL names of the 2048 slots that have none yet (part of
// ZDInit unless it is told to leave them for later).
void ZDCreateLibraryTextures();

// Frees every pixel block and clears the table and the scratch size (the GL
// names are forgotten, not deleted).
void ZDResetTextures();

// 1 lets a software GL driver filter anisotropically too (tests of the
// anisotropy settings set it; ZDResetTextures clears it).
extern int zdSoftwareAnisotropy;

// The anisotropy a texture that wants `wanted` gets on the current context:
// at most what the context offers; 1 (none) without anisotropic filtering,
// and on Mesa's software drivers, where filtering a texture seen almost
// edge-on anisotropically costs seconds a frame.
float ZDTextureAnisotropy(float wanted);
