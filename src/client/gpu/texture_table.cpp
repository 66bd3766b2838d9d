// The texture table and its image loaders.
#include "gpu/texture_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "foundation/clear_table.h"
#include "foundation/invariant.h"

TextureSlot textureSlots[MAX_TEXTURE_SLOTS];
char lastImagePath[LAST_IMAGE_PATH_SIZE];

void AdoptLibraryTextureNames()
{
    static_assert(TEXTURE_SLOTS_WITH_GL == ZD_TEXTURE_COUNT, "slot i shares the drawing layer's texture i");
    // The names are copied, so a later change in zdTextures reaches the slots only when this runs
    // again.
    for (int i = 0; i < TEXTURE_SLOTS_WITH_GL; i++)
        textureSlots[i].glTexture = zdTextures[i].glName;
}

int TextureLevelSize(int size, int level)
{
    // A side shifted down to 0 is held at 1: size 5 gives 2 at level 1 and 1 at levels 2 and 3.
    // The level must stay below 32, the width of the shifted int.
    const int s = size >> level;
    return s > 0 ? s : 1;
}

int DecodeImageFile(const char* path)
{
    return ZDLoadImage(path);
}

int DecodeImageMemory(int size, const uint8_t* data)
{
    if (size <= 0)
        return 0;
    return ZDLoadImageFromMemory(data, size);
}

static TextureSlot* Slot(int slot)
{
    VL_ASSERT_INDEX(slot, MAX_TEXTURE_SLOTS);
    return &textureSlots[slot];
}

// Paths too long for the cache are never cached: the next sub-image load of
// them decodes again.
static void RememberPath(const char* path)
{
    // The strict comparison leaves a byte for the terminator: 127 characters are remembered, 128
    // empty the cache.
    if (std::strlen(path) < LAST_IMAGE_PATH_SIZE)
        std::snprintf(lastImagePath, sizeof lastImagePath, "%s", path);
    else
        lastImagePath[0] = 0;
}

void UploadTexture(int slot, int freeLevels)
{
    TextureSlot* t = Slot(slot);
    // Without a GL name only the upload is skipped; the freeing below still happens.
    if (t->glTexture != 0) {
        glBindTexture(GL_TEXTURE_2D, t->glTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t->wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t->wrapT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->minFilter);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Each level's size is worked out again from level 0, so the arrays must have been
        // allocated with TextureLevelSize too.
        for (int l = 0; l < t->levelCount; l++)
            glTexImage2D(GL_TEXTURE_2D, l, t->internalFormat, TextureLevelSize(t->width, l),
                         TextureLevelSize(t->height, l), 0, (GLenum)t->format, GL_UNSIGNED_BYTE, t->levels[l]);
        // A texture the driver could not make is left empty: it draws as black.
        if (t->levelCount > 0 && !GpuStorageMade(GPU_STORAGE_TEXTURES))
            BlankBoundTexture(GL_TEXTURE_2D, t->levelCount);
    }
    // levelCount keeps its value after the arrays are freed. BuildTextureMipmaps then returns
    // early, as level 0 is null, until a loader fills the slot again.
    if (freeLevels) {
        for (int l = 0; l < t->levelCount; l++) {
            std::free(t->levels[l]);
            t->levels[l] = nullptr;
        }
    }
}

void HalveTextureLevel(const uint32_t* in32, int pw, int ph, uint32_t* out)
{
    // An odd side rounds down, so its last row or column is not read: a width of 5 gives 2 texels,
    // made from columns 0 to 3.
    const int w = TextureLevelSize(pw, 1), h = TextureLevelSize(ph, 1);
    const uint8_t* in = (const uint8_t*)in32;
    for (int y = 0; y < h; y++) {
        // A side already at 1 texel takes the same row or column twice.
        const int y0 = ph > 1 ? 2 * y : 0, y1 = ph > 1 ? 2 * y + 1 : 0;
        for (int x = 0; x < w; x++) {
            const int x0 = pw > 1 ? 2 * x : 0, x1 = pw > 1 ? 2 * x + 1 : 0;
            uint8_t* o = (uint8_t*)&out[y * w + x];
            for (int c = 0; c < 4; c++) {
                // On a side of 1 texel two of the samples repeat, so the sum holds each texel
                // twice and the shift still gives the average of the pair.
                const int sum = in[4 * (y0 * pw + x0) + c] + in[4 * (y0 * pw + x1) + c] + in[4 * (y1 * pw + x0) + c] +
                                in[4 * (y1 * pw + x1) + c];
                // Four bytes add up to 1020 at most, and 1020 >> 2 is 255, so the cast loses
                // nothing. Bytes 10, 11, 11, 11 add up to 43 and give 10.
                o[c] = (uint8_t)(sum >> 2);
            }
        }
    }
}

void BuildTextureMipmaps(int slot)
{
    TextureSlot* t = Slot(slot);
    if ((t->format != GL_RGB && t->format != GL_RGBA) || t->levels[0] == nullptr)
        return;
    const int longer = t->width > t->height ? t->width : t->height;
    int count = 1;
    // The longer side sets the count: 8 x 2 passes 4, 2 and 1 and stops at count 4, levels 0 to 3.
    while ((longer >> count) > 0 && count < MAX_TEXTURE_LEVELS)
        count++;
    // A larger picture held earlier may have left more levels than this one needs; they are freed
    // here because the loop below replaces only levels under count.
    for (int l = count; l < MAX_TEXTURE_LEVELS; l++) {
        std::free(t->levels[l]);
        t->levels[l] = nullptr;
    }
    // Levels must be built in rising order, since each one reads the level just before it.
    for (int l = 1; l < count; l++) {
        const int w = TextureLevelSize(t->width, l), h = TextureLevelSize(t->height, l);
        std::free(t->levels[l]);
        uint32_t* out = (uint32_t*)std::malloc(sizeof(uint32_t) * (size_t)w * (size_t)h);
        VL_ASSERT(out != nullptr);
        HalveTextureLevel(t->levels[l - 1], TextureLevelSize(t->width, l - 1), TextureLevelSize(t->height, l - 1), out);
        t->levels[l] = out;
    }
    t->levelCount = count;
}

// Takes the scratch's size and the given parameters, one level, GL_RGBA,
// and a fresh level 0 of that size (contents left to the caller).
static uint32_t* PrepareSlot(TextureSlot* t, int width, int height, int wrapS, int wrapT, int magFilter, int minFilter)
{
    // The GL name and any levels above 0 are left as they are. A levelCount of 1 keeps those older
    // levels out of an upload until BuildTextureMipmaps frees or replaces them.
    t->width = width;
    t->height = height;
    t->levelCount = 1;
    t->format = t->internalFormat = GL_RGBA;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    // The new picture may differ in size, so the old buffer is replaced, not reused. Pointers
    // taken from levels[0] earlier are invalid after this call.
    std::free(t->levels[0]);
    t->levels[0] = (uint32_t*)std::malloc(sizeof(uint32_t) * (size_t)width * (size_t)height);
    VL_ASSERT(t->levels[0] != nullptr);
    return t->levels[0];
}

static bool PowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

static void CopyScratchWithAlpha(uint32_t* out, int alpha)
{
    const size_t count = (size_t)pixelScratch.width * (size_t)pixelScratch.height;
    for (size_t i = 0; i < count; i++) {
        // The alpha goes into the scratch texel first and the whole word is copied after, so a
        // later LoadTextureSubImage that reuses the scratch sees this alpha as well. Only the low
        // byte of alpha counts: -1 stores 255.
        uint8_t* texel = (uint8_t*)&pixelScratch.texels[i];
        texel[3] = (uint8_t)alpha;
        out[i] = pixelScratch.texels[i];
    }
}

int LoadTextureFile(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    TextureSlot* t = Slot(slot);
    // Decoding comes before PrepareSlot, so a failed load returns while the slot still holds its
    // old texels and parameters.
    if (!DecodeImageFile(path))
        return 0;
    RememberPath(path);
    uint32_t* level =
        PrepareSlot(t, pixelScratch.width, pixelScratch.height, wrapS, wrapT, magFilter, minFilter);
    std::memcpy(level, pixelScratch.texels, sizeof(uint32_t) * (size_t)t->width * (size_t)t->height);
    if (mipmaps)
        BuildTextureMipmaps(slot);
    // The main memory copy is freed once it has been sent, mip levels included, unlike in the
    // other loaders here, which pass 0 and keep their texels.
    UploadTexture(slot, 1);
    return 1;
}

void LoadTextureSubImage(int slot, const char* path, int x, int y, int width, int height)
{
    TextureSlot* t = Slot(slot);
    if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIZE || height > IMAGE_MAX_SIZE)
        return;
    // When the path matches, the texels are taken from pixelScratch as it stands, which lets many
    // rectangles be cut from one picture after a single decode.
    if (std::strcmp(path, lastImagePath) != 0) {
        if (!DecodeImageFile(path))
            return;
        RememberPath(path);
    }
    // The slot gets a single level, and GL_LINEAR as minifying filter needs no mip chain to be
    // complete.
    uint32_t* level = PrepareSlot(t, width, height, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
    // Only texels inside the decoded image are copied; the rest stay 0.
    std::memset(level, 0, sizeof(uint32_t) * (size_t)width * (size_t)height);
    for (int i = 0; i < height; i++) {
        // Rows and columns may start outside the picture: with x = -2 and width 4, j = 0 and 1
        // stay 0 and j = 2 takes column 0.
        const int row = y + i;
        if (row < 0 || row >= pixelScratch.height)
            continue;
        for (int j = 0; j < width; j++) {
            const int column = x + j;
            if (column >= 0 && column < pixelScratch.width)
                level[i * width + j] = pixelScratch.texels[row * pixelScratch.width + column];
        }
    }
    UploadTexture(slot, 0);
}

int LoadTextureFileAlpha(int slot, const char* path, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter,
                         int alpha)
{
    TextureSlot* t = Slot(slot);
    if (!DecodeImageFile(path))
        return 0;
    // The size is known only after decoding, so this test follows it, but it still precedes the
    // first change to the slot.
    if (!PowerOfTwo(pixelScratch.width) || !PowerOfTwo(pixelScratch.height))
        return 0;
    RememberPath(path);
    CopyScratchWithAlpha(PrepareSlot(t, pixelScratch.width, pixelScratch.height, wrapS, wrapT, magFilter, minFilter),
                         alpha);
    if (mipmaps)
        BuildTextureMipmaps(slot);
    UploadTexture(slot, 0);
    return 1;
}

void LoadTextureFromMemory(int slot, int size, const uint8_t* data, int mipmaps, int wrapS, int wrapT, int magFilter,
                           int minFilter, int alpha)
{
    TextureSlot* t = Slot(slot);
    if (size <= 0 || !DecodeImageMemory(size, data))
        return;
    if (!PowerOfTwo(pixelScratch.width) || !PowerOfTwo(pixelScratch.height))
        return;
    // The scratch now holds a picture that has no path; the emptied name makes the next sub-image
    // load from a named file decode again.
    lastImagePath[0] = 0;
    CopyScratchWithAlpha(PrepareSlot(t, pixelScratch.width, pixelScratch.height, wrapS, wrapT, magFilter, minFilter),
                         alpha);
    if (mipmaps)
        BuildTextureMipmaps(slot);
    UploadTexture(slot, 0);
}

// The city textures' maps carry no alpha: it becomes 0.
void LoadTextureFromMemory(int slot, int size, const uint8_t* data, int mipmaps, int wrapS, int wrapT, int magFilter,
                           int minFilter)
{
    LoadTextureFromMemory(slot, size, data, mipmaps, wrapS, wrapT, magFilter, minFilter, 0);
}

void ResetTextureSlots()
{
    // The levels are freed before the table is cleared, because clearing would lose the pointers
    // to them. Slots without texels hold null, which free accepts.
    for (TextureSlot& t : textureSlots)
        for (uint32_t*& level : t.levels)
            std::free(level);
    ZDClearTable(textureSlots, sizeof textureSlots);
    lastImagePath[0] = 0;
}
