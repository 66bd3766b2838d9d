#include "draw_test_util.h"

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/view.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

void ResetDrawTables() { ZDResetDrawLayer(); }

void DrawGLTest::SetUp()
{
    GLTestBase::SetUp();
    if (HasFatalFailure())
        return;
    ZDResetDrawLayer();
    ZDInit(0);
    windowWidth = drawableWidth = renderWidth = 1024;
    windowHeight = drawableHeight = renderHeight = 576;
    virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
    virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
    BindTestFramebuffer();
    ZDBegin2D();
}

void DrawGLTest::TearDown() { ZDResetDrawLayer(); }

DataDirScope::DataDirScope()
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)))
        previous = cwd;
    // Without the variable, the build folder's data set (ctest runs the tests
    // in the build folder).
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    entered = chdir(dir && *dir ? dir : "data") == 0;
}

DataDirScope::~DataDirScope()
{
    if (entered && !previous.empty() && chdir(previous.c_str()) != 0)
        std::perror("chdir back");
}

static void AppendBytes(void* context, void* data, int size)
{
    std::string* out = (std::string*)context;
    out->append((const char*)data, (size_t)size);
}

std::string EncodePng(int width, int height, int components, const std::vector<uint8_t>& pixels)
{
    std::string out;
    stbi_write_png_to_func(AppendBytes, &out, width, height, components, pixels.data(), width * components);
    return out;
}

std::string MakeFontCsv(int cellHeight, const std::vector<std::pair<int, int>>& widths, int defaultWidth)
{
    std::string csv = "Image Width,256\r\nCell Width,16\r\n";
    char line[64];
    std::snprintf(line, sizeof(line), "Cell Height,%d\r\n", cellHeight);
    csv += line;
    for (int ch = 0; ch < 256; ch++) {
        int w = defaultWidth;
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

CwdScope::CwdScope(const std::string& dir)
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)))
        previous = cwd;
    entered = chdir(dir.c_str()) == 0;
}

CwdScope::~CwdScope()
{
    if (entered && !previous.empty() && chdir(previous.c_str()) != 0)
        std::perror("chdir back");
}

bool SaveTestPng(const std::string& path)
{
    const std::vector<uint8_t> px = ReadTestPixels();
    const int w = TestFramebufferWidth(), h = TestFramebufferHeight();
    return stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4) != 0;
}
