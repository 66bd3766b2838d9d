/*
 * Starts and resets the drawing layer around each GL test, and builds PNG and font CSV data in
 * memory. EncodePng and MakeFontCsv return byte strings that a test can write to a folder for the
 * loaders, while MakeTableFont puts a CSV's tables straight into a slot of the shared fontRecords.
 */
#include "draw_test_util.h"

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/view.h"
#include "support/draw_layer.h"

// The writer's code is in the test support library.
#include "stb_image_write.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

void ResetDrawTables() { ZDResetDrawLayer(); }

void DrawGLTest::SetUp()
{
    GLTestBase::SetUp();
    // A fatal assertion in the base only ends the base's own SetUp, so without this check the
    // layer would start after a failed setup.
    if (HasFatalFailure())
        return;
    StartTestDrawLayer();
    BindTestFramebuffer();
    ZDBegin2D();
}

void DrawGLTest::TearDown() { ZDResetDrawLayer(); }

static void AppendBytes(void* context, void* data, int size)
{
    std::string* out = (std::string*)context;
    out->append((const char*)data, (size_t)size);
}

std::string EncodePng(int width, int height, int components, const std::vector<uint8_t>& pixels)
{
    std::string out;
    // The last argument is the row stride: rows are packed, so pixels must hold width * components
    // * height bytes, 4096 for 32 x 32 with 4 components.
    stbi_write_png_to_func(AppendBytes, &out, width, height, components, pixels.data(), width * components);
    return out;
}

std::string MakeFontCsv(int cellHeight, const std::vector<std::pair<int, int>>& widths, int defaultWidth)
{
    std::string csv = "Image Width,256\r\nCell Width,16\r\n";
    char line[64];
    std::snprintf(line, sizeof(line), "Cell Height,%d\r\n", cellHeight);
    csv += line;
    // Keys go out in ascending order because ZDBuildFontTables does not find an entry that stands
    // before its predecessor's.
    for (int ch = 0; ch < 256; ch++) {
        int w = defaultWidth;
        // If a character is listed twice, the last pair wins.
        for (const auto& given : widths)
            if (given.first == ch)
                w = given.second;
        std::snprintf(line, sizeof(line), "Char %d Base Width,%d\r\n", ch, w);
        csv += line;
    }
    return csv;
}

void MakeTableFont(int slot, const std::string& csv, int flags)
{
    FontRecord* f = &fontRecords[slot];
    ZDBuildFontTables(f, csv.data(), (int)csv.size(), flags);
    f->loaded = 1;
}

bool SaveTestPng(const std::string& path)
{
    const std::vector<uint8_t> px = ReadTestPixels();
    const int w = TestFramebufferWidth(), h = TestFramebufferHeight();
    return stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4) != 0;
}
