#pragma once

// Font slots: bitmap fonts (a picture of 16x16 character cells and a CSV of
// widths) and baked TrueType fonts, with the per-character tables the text
// drawers read. Texel (0, 0) of every font texture is opaque white so solid
// rectangles drawn with a font bound come out in their plain colour.

#include <cstdint>

constexpr int FONT_SLOTS = 64;
constexpr int FONT_DEFAULT_CELL_HEIGHT = 64;
constexpr int FONT_CSV_MAX_BYTES = 1048574;
constexpr int FONT_TTF_MAX_BYTES = 1048576;

// LoadBitmapFont flags.
constexpr int FONT_NEAREST_WHOLE = 1;     // nearest filtering, widths taken whole
constexpr int FONT_LOWER_AS_UPPER = 2;    // "a".."z" show the capitals' cells

struct FontRecord {
    int32_t loaded;
    uint32_t texture;
    uint32_t cursorTexture;           // this slot's copy of "texture/mouse01.png"
    int32_t imageWidth;
    int32_t imageHeight;
    uint8_t* pixels;                  // the atlas, bottom row first, pixelBytes a texel
    int32_t pixelBytes;               // 1: coverage of a white picture, 4: RGBA
    float advance[256];               // pen advance in units of the text size
    float texCoords[256][8];          // (u, v) of top-left, top-right, bottom-right, bottom-left
    float glyphBox[256][4];           // width, height, x offset, y offset (units of size)
};

extern FontRecord fontRecords[FONT_SLOTS];
extern int currentFont;
extern int signFontSlot;

// ---- Pure table building (no GL, no files) ---------------------------------

// Reads "Cell Height," and then "Char %d Base Width," for 0..255 in order from
// csv (length bytes; it becomes the text scanner's text) into the slot's
// advance table, then builds texCoords and
// glyphBox for all 256 characters; flag 2 copies the capitals' texCoords over
// the lower case. A cell height of 0 or below is ignored (64 stays).
// Characters whose key is missing keep their advance. Returns the cell height used.
int ZDBuildFontTables(FontRecord* font, const char* csv, int length, int flags);

// The slot takes texels (a malloc block of width * height texels, bottom row
// first) as its pixels, without a copy, and makes the corner cell (width/16 x
// height/16 texels at texel (0, 0)) opaque white in place. A picture white
// in every texel is then kept as its alpha alone, one byte a texel in the
// front of the same block (pixelBytes 1), and uploaded as one channel that
// samples as white with that alpha; any other keeps its RGBA (pixelBytes 4).
// Returns 0 for a null block or a size below 1 x 1 (the block is then freed
// and the slot unchanged).
int ZDTakeFontPixels(FontRecord* font, uint32_t* texels, int width, int height);

// ---- Loading ---------------------------------------------------------------

// Loads "font/<name>.png" and "font/<name>.csv" into slot (0..63). Returns 1,
// or 0 for a slot outside 0..63, a name unusable as a file name, or a picture
// that cannot be loaded (the slot is then unchanged).
int LoadBitmapFont(int slot, const char* name, int flags);

// Bakes "font/<name>.ttf" at 13 px, characters 32..127, into a 512x512 atlas.
// Returns 1 when loaded (0 for a bad slot or a missing or unusable file).
int LoadTrueTypeFont(int slot, const char* name);

// Frees every slot's pixels and clears the table; currentFont 0, signFontSlot 4.
void ZDResetFonts();
