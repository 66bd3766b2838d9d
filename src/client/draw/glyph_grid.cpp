// Attributed text and text-mode cells through the batch in quad mode.

#include "draw/glyph_grid.h"

#include "draw/batch.h"
#include "draw/font.h"

static constexpr float TWO_THIRDS = 2.0f / 3.0f;
static constexpr float ONE_THIRD = 1.0f / 3.0f;
static constexpr int TEXT_MODE_FIRST_LETTER_CELL = 13;   // "A"
static constexpr int TEXT_MODE_OTHER_CELL = 39;

// Bit 0 of the index is blue, bit 1 green, bit 2 red, each worth two thirds, and bit 3 adds one
// third to all channels. Entry 6 departs from this: its green is one third.
const float attributePalette[ATTRIBUTE_PALETTE_SIZE][3] = {
    {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, TWO_THIRDS},
    {0.0f, TWO_THIRDS, 0.0f},
    {0.0f, TWO_THIRDS, TWO_THIRDS},
    {TWO_THIRDS, 0.0f, 0.0f},
    {TWO_THIRDS, 0.0f, TWO_THIRDS},
    {TWO_THIRDS, ONE_THIRD, 0.0f},
    {TWO_THIRDS, TWO_THIRDS, TWO_THIRDS},
    {ONE_THIRD, ONE_THIRD, ONE_THIRD},
    {ONE_THIRD, ONE_THIRD, 1.0f},
    {ONE_THIRD, 1.0f, ONE_THIRD},
    {ONE_THIRD, 1.0f, 1.0f},
    {1.0f, ONE_THIRD, ONE_THIRD},
    {1.0f, ONE_THIRD, 1.0f},
    {1.0f, 1.0f, ONE_THIRD},
    {1.0f, 1.0f, 1.0f},
};

// Vertices that batchState still counts are dropped here undrawn, so anything pending must be
// flushed before a drawer runs.
static void BeginQuads()
{
    batchState.mode = BATCH_QUADS;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
}

// One quad with the given corner texture coordinates (top-left, top-right,
// bottom-right, bottom-left) in the current batch colour.
static void PushQuad(float left, float top, float right, float bottom, const float tc[8])
{
    SetBatchTexCoord(tc[0], tc[1]);
    ZDVertex2f(left, top);
    SetBatchTexCoord(tc[2], tc[3]);
    ZDVertex2f(right, top);
    SetBatchTexCoord(tc[4], tc[5]);
    ZDVertex2f(right, bottom);
    SetBatchTexCoord(tc[6], tc[7]);
    ZDVertex2f(left, bottom);
}

void DrawAttributedText(const char* text, const uint8_t* attributes, float x, float y, float size)
{
    BeginQuads();
    const int font = currentFont;
    if (text && attributes && font >= 0 && font < FONT_SLOTS) {
        const FontRecord* f = &fontRecords[font];
        // All four corners sit on texel (0, 0), which font textures keep opaque white, so the quad
        // shows the plain background colour.
        static const float WHITE_TEXEL[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        float pen = 0.0f;
        for (int i = 0; i < GLYPH_GRID_MAX_CHARS && text[i]; i++) {
            // Where char is signed, a byte above 127 would otherwise index the tables below zero.
            const unsigned char ch = (unsigned char)text[i];
            const uint8_t attr = attributes[i];
            const float w = f->advance[ch] * size;
            // Attribute 0x1F gives background 1 (blue) and glyph 15 (white).
            const float* back = attributePalette[attr >> 4];
            const float* fore = attributePalette[attr & 15];
            SetBatchColor(back[0], back[1], back[2], 1.0f);
            // The background goes in first so that the glyph quad over the same box lands on top
            // of it.
            PushQuad(x + pen, y, x + pen + w, y + size, WHITE_TEXEL);
            SetBatchColor(fore[0], fore[1], fore[2], 1.0f);
            PushQuad(x + pen, y, x + pen + w, y + size, f->texCoords[ch]);
            pen = pen + w;
        }
    }
    ZDFlushBatch();
}

int TextModeCell(unsigned char ch)
{
    // "C" becomes 13 + 2 = 15; lower case, digits and spaces all share cell 39.
    if (ch >= 'A' && ch <= 'Z')
        return TEXT_MODE_FIRST_LETTER_CELL + (ch - 'A');
    return TEXT_MODE_OTHER_CELL;
}

// Rows count up from v = 0, unlike the bitmap font tables, where row 0 has the highest v. Cell 39
// is column 7, row 2: u 0.4375 to 0.5, v 0.125 to 0.1875, the larger v going to the quad's top
// edge.
static void CellCoords(int n, float tc[8])
{
    const float col = (float)(n % 16) / 16.0f;
    const float row = (float)(n / 16) / 16.0f;
    const float step = 1.0f / 16.0f;
    tc[0] = col;
    tc[1] = row + step;
    tc[2] = col + step;
    tc[3] = row + step;
    tc[4] = col + step;
    tc[5] = row;
    tc[6] = col;
    tc[7] = row;
}

void DrawTextModeLine(const char* text, float x, float y, float w)
{
    BeginQuads();
    SetBatchColor(1.0f, 1.0f, 1.0f, 1.0f);
    float pen = 0.0f;
    for (int i = 0; text && i < GLYPH_GRID_MAX_CHARS && text[i]; i++) {
        float tc[8];
        CellCoords(TextModeCell((unsigned char)text[i]), tc);
        PushQuad(x + pen, y, x + pen + w, y + w, tc);
        pen = pen + w;
    }
    ZDFlushBatch();
}

void DrawGlyphGrid(int first, float x, float y, float size)
{
    BeginQuads();
    SetBatchColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int k = 0; k < 4; k++) {
        const int cell = first + k;
        // A cell outside the atlas leaves its place empty and the others stay put: first = 254
        // fills the top row only.
        if (cell < 0 || cell > 255)
            continue;
        float tc[8];
        CellCoords(cell, tc);
        const float left = x + (float)(k % 2) * size;
        const float top = y + (float)(k / 2) * size;
        PushQuad(left, top, left + size, top + size, tc);
    }
    ZDFlushBatch();
}
