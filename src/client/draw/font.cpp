// Font slots: bitmap fonts (16x16 cell picture + CSV of widths) and baked
// TrueType fonts.

#include "draw/font.h"

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "foundation/scan.h"

#include "stb_truetype.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

FontRecord fontRecords[FONT_SLOTS];
int currentFont;
int signFontSlot = 4;

static constexpr int TTF_BAKE_SIZE = 512;
static constexpr float TTF_PIXEL_HEIGHT = 13.0f;
static constexpr int TTF_FIRST_CHAR = 32;
static constexpr int TTF_CHAR_COUNT = 96;
static constexpr int FONT_PATH_SIZE = 512;
static const char* const CURSOR_PICTURE = "texture/mouse01.png";

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

int ZDBuildFontTables(FontRecord* font, const char* csv, int length, int flags)
{
    if (!csv || length < 0)
        length = 0;
    // The widths are read with the text scanner, from the start of the text
    // (the loader's file is already the scanner's text).
    ZDScanSetText(csv, length);

    // A cell height of 0 or below would make every advance infinite or
    // negative (a missing number reads as 0): such a file keeps the default.
    int cellHeight = FONT_DEFAULT_CELL_HEIGHT;
    if (scanLength > 0 && ZDScanSkipTo("Cell Height,")) {
        const int value = ZDScanInt();
        if (value > 0)
            cellHeight = value;
    }

    // Keys stand in ascending order; each search starts where the last ended,
    // so once one is missing no later key is found.
    char key[64];
    for (int ch = 0; ch < 256 && scanLength > 0; ch++) {
        std::snprintf(key, sizeof(key), "Char %d Base Width,", ch);
        if (!ZDScanSkipTo(key))
            continue;
        float w = (float)ZDScanInt();
        if (!(flags & FONT_NEAREST_WHOLE))
            w = w - 0.5f;
        font->advance[ch] = w / (float)cellHeight;
    }

    for (int ch = 0; ch < 256; ch++) {
        const int col = ch % 16;
        const int row = ch / 16;
        const float u = (float)col / 16.0f;
        const float t = (float)(15 - row) / 16.0f;
        const float a = font->advance[ch];
        float* tc = font->texCoords[ch];
        tc[0] = u;
        tc[1] = t + 1.0f / 16.0f;
        tc[2] = u + a / 16.0f;
        tc[3] = t + 1.0f / 16.0f;
        tc[4] = u + a / 16.0f;
        tc[5] = t;
        tc[6] = u;
        tc[7] = t;
        float* box = font->glyphBox[ch];
        box[0] = a;
        box[1] = 1.0f;
        box[2] = 0.0f;
        box[3] = 0.0f;
    }
    if (flags & FONT_LOWER_AS_UPPER) {
        for (int ch = 'a'; ch <= 'z'; ch++)
            std::memcpy(font->texCoords[ch], font->texCoords[ch - 'a' + 'A'], sizeof(font->texCoords[ch]));
    }
    return cellHeight;
}

// True when every texel's colour is white, whatever its alpha.
static bool IsWhitePicture(const uint32_t* texels, size_t count)
{
    uint32_t colour = 0x00FFFFFFu;
    for (size_t i = 0; i < count; i++)
        colour &= texels[i];
    return colour == 0x00FFFFFFu;
}

int ZDTakeFontPixels(FontRecord* font, uint32_t* texels, int width, int height)
{
    if (!texels || width < 1 || height < 1) {
        std::free(texels);
        return 0;
    }
    uint8_t* block = (uint8_t*)texels;
    // The corner cell becomes opaque white: solid rectangles drawn while a
    // font is bound sample texel (0, 0).
    const int cornerW = width / 16;
    const int cornerH = height / 16;
    for (int y = 0; y < cornerH; y++)
        std::memset(block + ((size_t)y * width) * 4, 255, (size_t)cornerW * 4);
    if (cornerW == 0 || cornerH == 0)
        std::memset(block, 255, 4);   // tiny pictures: texel (0, 0) still white
    const size_t count = (size_t)width * height;
    int pixelBytes = 4;
    if (IsWhitePicture(texels, count)) {
        // The colour says nothing: the alpha alone is kept, a quarter of the
        // memory to keep and to upload. Byte i is written after texel i is
        // read, never before, so the block is packed in place.
        for (size_t i = 0; i < count; i++)
            block[i] = (uint8_t)(texels[i] >> 24);
        pixelBytes = 1;
        // Shrinking gives the rest of the block back to the heap.
        if (uint8_t* shrunk = (uint8_t*)std::realloc(block, count))
            block = shrunk;
    }
    std::free(font->pixels);
    font->pixels = block;
    font->pixelBytes = pixelBytes;
    font->imageWidth = width;
    font->imageHeight = height;
    return 1;
}

// ---------------------------------------------------------------------------
// GL and files
// ---------------------------------------------------------------------------

static void UploadFontTexture(FontRecord* font, int nearest)
{
    if (!font->texture)
        glGenTextures(1, &font->texture);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, font->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    if (font->pixelBytes == 1) {
        // Sampled as white with the coverage as alpha, as the RGBA picture
        // it was made from would be.
        static const GLint WHITE_WITH_COVERAGE[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, WHITE_WITH_COVERAGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->imageWidth, font->imageHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font->pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (!GpuStorageMade(GPU_STORAGE_TEXTURES))
            BlankBoundTexture(GL_TEXTURE_2D, 1);
        return;
    }
    // A slot loaded again keeps its texture name, and may have been one
    // channel before.
    static const GLint AS_STORED[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, AS_STORED);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, font->imageWidth, font->imageHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, font->pixels);
    if (!GpuStorageMade(GPU_STORAGE_TEXTURES))
        BlankBoundTexture(GL_TEXTURE_2D, 1);
}

static void LoadCursorPicture(FontRecord* font)
{
    if (!font->cursorTexture)
        glGenTextures(1, &font->cursorTexture);
    int32_t width = 0, height = 0;
    uint32_t* texels = ZDDecodeImageFile(CURSOR_PICTURE, &width, &height);
    if (!texels)
        return;   // the name stays without an image (the loader logged why)
    glBindTexture(GL_TEXTURE_2D, font->cursorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (!GpuStorageMade(GPU_STORAGE_TEXTURES))
        BlankBoundTexture(GL_TEXTURE_2D, 1);
    std::free(texels);
}

static int FontPath(char* out, const char* name, const char* extension)
{
    if (!name || !*name)
        return 0;
    const int n = std::snprintf(out, FONT_PATH_SIZE, "font/%s.%s", name, extension);
    return n > 0 && n < FONT_PATH_SIZE;
}

int LoadBitmapFont(int slot, const char* name, int flags)
{
    // A negative slot is refused like one above 63.
    if (slot < 0 || slot >= FONT_SLOTS)
        return 0;
    char path[FONT_PATH_SIZE];
    if (!FontPath(path, name, "png")) {
        vl_debug_log("Font %s: the name cannot be a file name", name ? name : "(none)");
        return 0;
    }
    // The picture is decoded into the block the slot keeps and uploads from:
    // one block of its size, copied nowhere on the way.
    int32_t width = 0, height = 0;
    uint32_t* texels = ZDDecodeImageFile(path, &width, &height);
    if (!texels) {
        vl_debug_log("Font %s not loaded: its picture %s could not be used", name, path);
        return 0;
    }
    FontRecord* font = &fontRecords[slot];
    if (!ZDTakeFontPixels(font, texels, width, height))
        return 0;
    UploadFontTexture(font, flags & FONT_NEAREST_WHOLE);

    FontPath(path, name, "csv");
    // Without its widths the font still draws, with the default advance.
    if (ZDIsRegularFile(path)) {
        ZDScanLoadFile(path);
    } else {
        vl_debug_log("Font widths %s: missing or not a regular file; default widths are used", path);
        ZDScanSetText("", 0);
    }
    ZDBuildFontTables(font, scanBuffer, scanLength, flags);

    LoadCursorPicture(font);
    font->loaded = 1;
    return 1;
}

int LoadTrueTypeFont(int slot, const char* name)
{
    if (slot < 0 || slot >= FONT_SLOTS)
        return 0;
    char path[FONT_PATH_SIZE];
    if (!FontPath(path, name, "ttf"))
        return 0;
    FILE* f = ZDOpenRegularFile(path);
    if (!f) {
        vl_debug_log("Font %s: %s", path, std::strerror(errno));
        return 0;
    }
    uint8_t* file = (uint8_t*)std::calloc(FONT_TTF_MAX_BYTES, 1);
    if (!file) {
        std::fclose(f);
        return 0;
    }
    const size_t got = std::fread(file, 1, FONT_TTF_MAX_BYTES, f);
    std::fclose(f);

    uint8_t* coverage = (uint8_t*)std::calloc(TTF_BAKE_SIZE * TTF_BAKE_SIZE, 1);
    uint32_t* picture = (uint32_t*)std::malloc(TTF_BAKE_SIZE * TTF_BAKE_SIZE * 4);
    stbtt_bakedchar baked[TTF_CHAR_COUNT];
    std::memset(baked, 0, sizeof(baked));
    stbtt_fontinfo info;
    // A file that is not a font at all is refused before baking.
    const int usable = got > 0 && coverage && picture && stbtt_GetNumberOfFonts(file) > 0 &&
                       stbtt_InitFont(&info, file, stbtt_GetFontOffsetForIndex(file, 0));
    if (usable) {
        stbtt_BakeFontBitmap(file, 0, TTF_PIXEL_HEIGHT, coverage, TTF_BAKE_SIZE, TTF_BAKE_SIZE,
                             TTF_FIRST_CHAR, TTF_CHAR_COUNT, baked);
    }
    std::free(file);
    if (!usable) {
        vl_debug_log("Font %s refused: not a TrueType font", path);
        std::free(coverage);
        std::free(picture);
        return 0;
    }

    // White with the coverage as alpha, bottom row first.
    for (int y = 0; y < TTF_BAKE_SIZE; y++) {
        const uint8_t* src = coverage + (size_t)(TTF_BAKE_SIZE - 1 - y) * TTF_BAKE_SIZE;
        uint32_t* dst = picture + (size_t)y * TTF_BAKE_SIZE;
        for (int x = 0; x < TTF_BAKE_SIZE; x++)
            dst[x] = 0x00FFFFFFu | ((uint32_t)src[x] << 24);
    }
    FontRecord* font = &fontRecords[slot];
    // The slot keeps the picture itself.
    const int ok = ZDTakeFontPixels(font, picture, TTF_BAKE_SIZE, TTF_BAKE_SIZE);
    std::free(coverage);
    if (!ok)
        return 0;
    UploadFontTexture(font, 0);

    const float size = (float)TTF_BAKE_SIZE;
    for (int i = 0; i < TTF_CHAR_COUNT; i++) {
        const stbtt_bakedchar* b = &baked[i];
        const int ch = TTF_FIRST_CHAR + i;
        float* tc = font->texCoords[ch];
        tc[0] = b->x0 / size;
        tc[1] = 1.0f - b->y0 / size;
        tc[2] = b->x1 / size;
        tc[3] = 1.0f - b->y0 / size;
        tc[4] = b->x1 / size;
        tc[5] = 1.0f - b->y1 / size;
        tc[6] = b->x0 / size;
        tc[7] = 1.0f - b->y1 / size;
        font->advance[ch] = b->xadvance / TTF_PIXEL_HEIGHT;
        float* box = font->glyphBox[ch];
        box[0] = (float)(b->x1 - b->x0) / TTF_PIXEL_HEIGHT;
        box[1] = (float)(b->y1 - b->y0) / TTF_PIXEL_HEIGHT;
        box[2] = b->xoff / TTF_PIXEL_HEIGHT;
        box[3] = b->yoff / TTF_PIXEL_HEIGHT + 0.75f;
    }
    LoadCursorPicture(font);
    font->loaded = 1;
    return 1;
}

void ZDResetFonts()
{
    for (int i = 0; i < FONT_SLOTS; i++)
        std::free(fontRecords[i].pixels);
    ZDClearTable(fontRecords, sizeof fontRecords);
    currentFont = 0;
    signFontSlot = 4;
}
