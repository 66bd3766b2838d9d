// Bitmap fonts baked from DejaVu: font/<name>.png (16x16 cells, character ch
// in column ch % 16 and row ch / 16 from the top, white with the coverage as
// alpha, stored as 8-bit palette indices) and font/<name>.csv with "Cell Height," and "Char N Base Width,"
// entries in ascending order, the form the font loader reads.

#include "sample_data.h"

// The tool links the game library, whose drawing layer holds the one
// definition of the stb decoders; only the declarations are taken here.
#include "stb_truetype.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int CELL_SIZE = 32;
constexpr int GRID = 16;
constexpr int PICTURE_SIZE = CELL_SIZE * GRID;

struct FontSlotSource {
    const char* name;       // file name the game loads (slot order 0..4)
    const char* ttf;        // DejaVu face it is baked from
};

// Slot 3 needs whole character widths: it is baked from the fixed-width face.
const FontSlotSource FONT_SOURCES[] = {
    {"vcr", "DejaVuSansMono-Bold.ttf"},
    {"osd-white", "DejaVuSans-Bold.ttf"},
    {"rockwell", "DejaVuSerif.ttf"},
    {"fixedsys", "DejaVuSansMono.ttf"},
    {"overpass", "DejaVuSans.ttf"},
};

// Byte values drawn as their Latin-1 character; the others stay blank.
bool Printable(int ch) { return (ch >= 32 && ch <= 126) || (ch >= 160 && ch <= 255); }

int BakeFont(const SampleDataOptions& options, const FontSlotSource& source)
{
    const std::string ttfPath = options.fontDir + "/" + source.ttf;
    const std::string ttf = ReadBinaryFile(ttfPath);
    stbtt_fontinfo info;
    const unsigned char* data = (const unsigned char*)ttf.data();
    if (ttf.empty() || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
        std::fprintf(stderr, "make_sample_data: cannot read font %s\n", ttfPath.c_str());
        return 0;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, (float)CELL_SIZE);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const int baseline = (int)std::lround(ascent * scale);

    // The coverage, as the alpha of a picture that is white everywhere, so
    // filtering at glyph edges never blends in black.
    std::vector<uint8_t> alpha((size_t)PICTURE_SIZE * PICTURE_SIZE, 0);

    int widths[256];
    int spaceAdvance = 0, spaceLsb = 0;
    stbtt_GetCodepointHMetrics(&info, ' ', &spaceAdvance, &spaceLsb);
    const int spaceWidth = (int)std::lround(spaceAdvance * scale);

    std::vector<uint8_t> glyph;
    for (int ch = 0; ch < 256; ch++) {
        widths[ch] = spaceWidth;
        if (!Printable(ch) || !stbtt_FindGlyphIndex(&info, ch))
            continue;
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, ch, &advance, &lsb);
        int w = (int)std::lround(advance * scale);
        if (w > CELL_SIZE)
            w = CELL_SIZE;
        widths[ch] = w;

        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&info, ch, scale, scale, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw <= 0 || gh <= 0)
            continue;
        glyph.assign((size_t)gw * gh, 0);
        stbtt_MakeCodepointBitmap(&info, glyph.data(), gw, gh, gw, scale, scale, ch);
        const int cellX = (ch % GRID) * CELL_SIZE;
        const int cellY = (ch / GRID) * CELL_SIZE;
        for (int y = 0; y < gh; y++) {
            const int py = baseline + y0 + y;
            if (py < 0 || py >= CELL_SIZE)
                continue;
            for (int x = 0; x < gw; x++) {
                const int px = x0 + x;
                if (px < 0 || px >= CELL_SIZE)
                    continue;
                alpha[((size_t)(cellY + py) * PICTURE_SIZE) + cellX + px] = glyph[(size_t)y * gw + x];
            }
        }
    }

    // Character 127 is the text screens' cursor: a solid block one space wide.
    {
        constexpr int CURSOR_CHARACTER = 127;
        const int cellX = (CURSOR_CHARACTER % GRID) * CELL_SIZE;
        const int cellY = (CURSOR_CHARACTER / GRID) * CELL_SIZE;
        for (int y = CELL_SIZE / 8; y < CELL_SIZE - CELL_SIZE / 8; y++)
            for (int x = 0; x < spaceWidth && x < CELL_SIZE; x++)
                alpha[((size_t)(cellY + y) * PICTURE_SIZE) + cellX + x] = 255;
    }

    std::string csv;
    char line[128];
    std::snprintf(line, sizeof(line), "Image Width,%d\r\nImage Height,%d\r\nCell Width,%d\r\nCell Height,%d\r\n",
                  PICTURE_SIZE, PICTURE_SIZE, CELL_SIZE, CELL_SIZE);
    csv += line;
    std::snprintf(line, sizeof(line), "Start Char,0\r\nFont Name,%s\r\nFont Height,%d\r\n", source.ttf, CELL_SIZE);
    csv += line;
    for (int ch = 0; ch < 256; ch++) {
        std::snprintf(line, sizeof(line), "Char %d Base Width,%d\r\n", ch, widths[ch]);
        csv += line;
    }

    const std::string base = options.dataDir + "/font/" + source.name;
    // Stored as a palette of white with each alpha: the same RGBA picture to
    // the loader, decoded from a quarter of the bytes.
    return WritePngWhiteAlpha(base + ".png", PICTURE_SIZE, PICTURE_SIZE, alpha.data()) &&
           WriteTextFile(base + ".csv", csv);
}

}  // namespace

int WriteFonts(const SampleDataOptions& options)
{
    int ok = 1;
    for (const FontSlotSource& source : FONT_SOURCES)
        ok &= BakeFont(options, source);
    return ok;
}
