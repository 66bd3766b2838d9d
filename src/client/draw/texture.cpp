// The library texture table and the image decoder.

#include "draw/texture.h"

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"

#include "stb_image.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ZDTexture zdTextures[ZD_TEXTURE_COUNT];
PixelScratch pixelScratch;

int ZDConvertPixels(const uint8_t* src, int width, int height, int components, uint32_t* out)
{
    if (!src || !out || components < 1 || components > 4)
        return 0;
    if (width < 1 || height < 1 || width > IMAGE_MAX_SIZE || height > IMAGE_MAX_SIZE)
        return 0;
    for (int r = 0; r < height; r++) {
        const uint8_t* row = src + (size_t)r * width * components;
        // The file's top row becomes the last row: v = 0 is the bottom edge.
        uint32_t* dst = out + (size_t)(height - 1 - r) * width;
        // Bytes r, g, b, a are already the texel in memory order: the row
        // is copied whole (every font is such a picture).
        if constexpr (std::endian::native == std::endian::little) {
            if (components == 4) {
                std::memcpy(dst, row, (size_t)width * 4);
                continue;
            }
        }
        for (int k = 0; k < width; k++) {
            const uint8_t* p = row + (size_t)k * components;
            uint32_t red = p[0], green, blue, alpha = 255;
            switch (components) {
            case 1:
                green = blue = red;
                break;
            case 2:
                // Grey and alpha: only two bytes belong to this pixel.
                green = blue = red;
                alpha = p[1];
                break;
            case 3:
                green = p[1];
                blue = p[2];
                break;
            default:
                green = p[1];
                blue = p[2];
                alpha = p[3];
                break;
            }
            dst[k] = red | (green << 8) | (blue << 16) | (alpha << 24);
        }
    }
    return 1;
}

// Size and component checks happen on the header, before the picture is
// decoded, so an oversized file never costs a huge allocation.
static int AcceptHeader(int w, int h, int comps)
{
    return w >= 1 && h >= 1 && w <= IMAGE_MAX_SIZE && h <= IMAGE_MAX_SIZE && comps >= 1 && comps <= 4;
}

static int StoreDecoded(uint8_t* data, int w, int h, int comps)
{
    if (!data)
        return 0;
    int ok = 0;
    if (AcceptHeader(w, h, comps) && ZDConvertPixels(data, w, h, comps, pixelScratch.texels)) {
        pixelScratch.width = w;
        pixelScratch.height = h;
        ok = 1;
    }
    stbi_image_free(data);
    return ok;
}

static uint32_t ReadBigEndian32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

// Bytes a full picture of the header's size decodes to at the least (the
// pixels alone, without the filter bytes); 0 for a header the decoder refuses.
static uint64_t LeastDecodedBytes(const uint8_t* header)
{
    const uint64_t width = ReadBigEndian32(header);
    const uint64_t height = ReadBigEndian32(header + 4);
    const int depth = header[8];
    int channels = 0;
    switch (header[9]) {
    case 0: channels = 1; break;   // grey
    case 2: channels = 3; break;   // RGB
    case 3: channels = 1; break;   // palette indices
    case 4: channels = 2; break;   // grey and alpha
    case 6: channels = 4; break;   // RGBA
    default: return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return 0;
    // Larger pictures are refused on their header before any decoding.
    if (width > IMAGE_MAX_SIZE || height > IMAGE_MAX_SIZE)
        return 0;
    return width * height * (uint64_t)(channels * depth) / 8;
}

const char* ZDCheckPngChunks(const uint8_t* bytes, size_t length)
{
    static const uint8_t SIGNATURE[PNG_SIGNATURE_SIZE] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!bytes || length < PNG_SIGNATURE_SIZE || std::memcmp(bytes, SIGNATURE, PNG_SIGNATURE_SIZE) != 0)
        return nullptr;   // not a PNG: nothing to say here
    // The walk follows the chunk lengths exactly as the decoder does (length,
    // type, data, CRC) and refuses, before any allocation, what the decoder
    // would refuse only after allocating. Anything else it does not
    // understand is left to the decoder, which refuses it by itself.
    uint64_t leastDecoded = 0;
    uint64_t imageData = 0;
    size_t at = PNG_SIGNATURE_SIZE;
    while (length - at >= PNG_CHUNK_HEADER_SIZE) {
        const uint32_t chunkLength = ReadBigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        // 64-bit sums: a length near 2^32 cannot wrap the position.
        const uint64_t next = (uint64_t)at + PNG_CHUNK_HEADER_SIZE + chunkLength + PNG_CHUNK_CRC_SIZE;
        if (at == PNG_SIGNATURE_SIZE && std::memcmp(type, "IHDR", 4) == 0 && chunkLength == PNG_HEADER_SIZE &&
            next <= length)
            leastDecoded = LeastDecodedBytes(bytes + at + PNG_CHUNK_HEADER_SIZE);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            // The decoder allocates its image-data buffer at the first
            // non-empty image-data chunk; an empty one before that has it
            // copy zero bytes to a null pointer, which the sanitizer builds
            // stop on. Such a file holds no picture.
            if (imageData == 0 && chunkLength == 0)
                return "the first image-data chunk is empty";
            imageData += chunkLength;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            // The decoder allocates the whole picture before it finds that
            // the data is short: a file of a few bytes claiming 4096 x 4096
            // would cost two 64 MB blocks. Deflate expands a byte into at
            // most 1032, so fewer data bytes than that allows cannot hold
            // the picture.
            if (leastDecoded > (imageData + 1) * DEFLATE_MAX_EXPANSION)
                return "too little image data for the picture's size";
            return nullptr;
        }
        // The decoder grows its image-data buffer to a chunk's stated length
        // before it reads the data: a few bytes stating 2 GB would have it
        // allocate 2 GB. A chunk past the end can never be read whole, and
        // the decoder would refuse the file for it anyway.
        if (next > length)
            return "a chunk runs past the end of the file";
        at = (size_t)next;
    }
    // The decoder decodes at the end chunk only.
    return "the file ends before its end chunk";
}

// Decodes bytes into the decoder's own block (rows top first); on failure
// *reason says why and null is returned.
static uint8_t* DecodePicture(const uint8_t* bytes, size_t length, int* w, int* h, int* comps, const char** reason)
{
    *reason = "no bytes";
    if (!bytes || length == 0 || length > IMAGE_FILE_MAX_BYTES)
        return nullptr;
    if (const char* refused = ZDCheckPngChunks(bytes, length)) {
        *reason = refused;
        return nullptr;
    }
    if (!stbi_info_from_memory(bytes, (int)length, w, h, comps)) {
        *reason = stbi_failure_reason();
        return nullptr;
    }
    if (!AcceptHeader(*w, *h, *comps)) {
        *reason = "larger than 4096 x 4096 or an unusual channel count";
        return nullptr;
    }
    uint8_t* data = stbi_load_from_memory(bytes, (int)length, w, h, comps, 0);
    if (!data) {
        *reason = stbi_failure_reason();
        return nullptr;
    }
    *reason = "larger than 4096 x 4096 or an unusual channel count";
    return data;
}

// Decodes bytes into the scratch; on failure *reason says why.
static int DecodeImage(const uint8_t* bytes, size_t length, const char** reason)
{
    int w = 0, h = 0, comps = 0;
    uint8_t* data = DecodePicture(bytes, length, &w, &h, &comps, reason);
    return StoreDecoded(data, w, h, comps);
}

// Reads a whole picture file into a heap block (the caller frees it); null,
// with the refusal logged, for a file that is missing, not regular, empty or
// too large, or that cannot be read whole.
static uint8_t* ReadPictureFile(const char* path, size_t* length)
{
    // Regular files only: reading a FIFO would block.
    FILE* file = ZDOpenRegularFile(path);
    if (!file) {
        vl_debug_log("Picture %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    // The whole file is read first so that it can be checked before the
    // decoder sees it.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size <= 0 || (unsigned long)size > IMAGE_FILE_MAX_BYTES || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        vl_debug_log("Picture %s refused: %ld bytes (empty, unreadable or above %zu)", path, size,
                     IMAGE_FILE_MAX_BYTES);
        return nullptr;
    }
    uint8_t* bytes = (uint8_t*)std::malloc((size_t)size);
    const size_t got = bytes ? std::fread(bytes, 1, (size_t)size, file) : 0;
    std::fclose(file);
    if (got != (size_t)size) {
        std::free(bytes);
        vl_debug_log("Picture %s refused: could not be read whole", path);
        return nullptr;
    }
    *length = got;
    return bytes;
}

int ZDLoadImage(const char* path)
{
    if (!path)
        return 0;
    size_t length = 0;
    uint8_t* bytes = ReadPictureFile(path, &length);
    if (!bytes)
        return 0;
    const char* reason = nullptr;
    const int ok = DecodeImage(bytes, length, &reason);
    std::free(bytes);
    if (!ok)
        vl_debug_log("Picture %s refused: %s", path, reason ? reason : "undecodable");
    return ok;
}

// Turns the decoder's block (rows top first) into texels bottom row first.
// Four channels are already texels: their rows are swapped in place, so the
// picture costs one block of its size. Other channel counts are converted
// into a block of their own and the decoder's is freed.
static uint32_t* TexelsFromDecoded(uint8_t* data, int w, int h, int comps)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (comps == 4) {
            const size_t rowBytes = (size_t)w * 4;
            uint8_t row[IMAGE_MAX_SIZE * 4];
            for (int top = 0, bottom = h - 1; top < bottom; top++, bottom--) {
                uint8_t* a = data + (size_t)top * rowBytes;
                uint8_t* b = data + (size_t)bottom * rowBytes;
                std::memcpy(row, a, rowBytes);
                std::memcpy(a, b, rowBytes);
                std::memcpy(b, row, rowBytes);
            }
            return (uint32_t*)data;
        }
    }
    uint32_t* texels = (uint32_t*)std::malloc((size_t)w * h * 4);
    if (texels && !ZDConvertPixels(data, w, h, comps, texels)) {
        std::free(texels);
        texels = nullptr;
    }
    stbi_image_free(data);
    return texels;
}

uint32_t* ZDDecodeImageFile(const char* path, int32_t* width, int32_t* height)
{
    if (!path)
        return nullptr;
    size_t length = 0;
    uint8_t* bytes = ReadPictureFile(path, &length);
    if (!bytes)
        return nullptr;
    int w = 0, h = 0, comps = 0;
    const char* reason = nullptr;
    uint8_t* data = DecodePicture(bytes, length, &w, &h, &comps, &reason);
    std::free(bytes);
    if (data && !AcceptHeader(w, h, comps)) {
        stbi_image_free(data);
        data = nullptr;
    }
    const bool decoded = data != nullptr;
    // The decoder allocates with malloc: its block is the caller's to free.
    uint32_t* texels = decoded ? TexelsFromDecoded(data, w, h, comps) : nullptr;
    if (!texels) {
        vl_debug_log("Picture %s refused: %s", path,
                     decoded ? "no memory for its texels" : reason ? reason : "undecodable");
        return nullptr;
    }
    *width = w;
    *height = h;
    return texels;
}

int ZDLoadImageFromMemory(const uint8_t* bytes, int length)
{
    if (!bytes || length <= 0)
        return 0;
    const char* reason = nullptr;
    return DecodeImage(bytes, (size_t)length, &reason);
}

int ZDLoadTexture(int index, const char* path, int generateMipmaps, int wrapS, int wrapT, int magFilter,
                  int minFilter, int freePixels)
{
    if (index < 0 || index >= ZD_TEXTURE_COUNT)
        return 0;
    if (!ZDLoadImage(path))
        return 0;
    const int w = pixelScratch.width;
    const int h = pixelScratch.height;
    uint32_t* block = (uint32_t*)std::malloc((size_t)w * h * 4);
    if (!block)
        return 0;   // the record stays as it was
    std::memcpy(block, pixelScratch.texels, (size_t)w * h * 4);

    ZDTexture* t = &zdTextures[index];
    t->width = w;
    t->height = h;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    t->mipLevels = 1;
    t->format = GL_RGBA;
    t->internalFormat = GL_RGBA;
    std::free(t->pixels[0]);
    t->pixels[0] = block;
    ZDUploadLibraryTexture(index, generateMipmaps, freePixels);
    return 1;
}

int32_t zdTextureUploads;

void ZDUploadLibraryTexture(int index, int generateMipmaps, int freePixels)
{
    if (index < 0 || index >= ZD_TEXTURE_COUNT)
        return;
    zdTextureUploads++;
    ZDTexture* t = &zdTextures[index];
    int levels = t->mipLevels;
    if (levels < 0)
        levels = 0;
    if (levels > ZD_TEXTURE_MAX_LEVELS)
        levels = ZD_TEXTURE_MAX_LEVELS;
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t->wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t->wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->minFilter);
    for (int l = 0; l < levels; l++) {
        glTexImage2D(GL_TEXTURE_2D, l, t->internalFormat, t->width >> l, t->height >> l, 0, t->format,
                     GL_UNSIGNED_BYTE, t->pixels[l]);
    }
    if (generateMipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    // A texture the driver could not make is left empty: it draws as black.
    if (levels > 0 && !GpuStorageMade(GPU_STORAGE_TEXTURES))
        BlankBoundTexture(GL_TEXTURE_2D, levels);
    if (freePixels) {
        for (int l = 0; l < levels; l++) {
            std::free(t->pixels[l]);
            t->pixels[l] = nullptr;
        }
    }
}

void ZDCreateLibraryTextures()
{
    // A slot that made its own name meanwhile (a render target's) keeps it.
    for (int i = 0; i < ZD_TEXTURE_COUNT; i++)
        if (zdTextures[i].glName == 0)
            glGenTextures(1, &zdTextures[i].glName);
}

int zdSoftwareAnisotropy;

namespace {

bool AnisotropicFilteringOffered()
{
    if (glMajorVersion > 4 || (glMajorVersion == 4 && glMinorVersion >= 6))
        return true;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; i++) {
        const char* e = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (e && (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
                  std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
            return true;
    }
    return false;
}

bool SoftwareRenderer()
{
    const char* renderer = (const char*)glGetString(GL_RENDERER);
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

}  // namespace

float ZDTextureAnisotropy(float wanted)
{
    if (wanted <= 1.0f || !AnisotropicFilteringOffered())
        return 1.0f;
    // The extension is offered, so the query is valid; no glGetError here,
    // which would take an earlier call's error from whoever checks for it.
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &most);
    if (!zdSoftwareAnisotropy && SoftwareRenderer())
        return 1.0f;
    return most < wanted ? (most > 1.0f ? most : 1.0f) : wanted;
}

void ZDResetTextures()
{
    zdSoftwareAnisotropy = 0;
    for (int i = 0; i < ZD_TEXTURE_COUNT; i++) {
        for (int l = 0; l < ZD_TEXTURE_MAX_LEVELS; l++)
            std::free(zdTextures[i].pixels[l]);
    }
    ZDClearTable(zdTextures, sizeof zdTextures);
    pixelScratch.width = 0;
    pixelScratch.height = 0;
}
