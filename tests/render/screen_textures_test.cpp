// Pictures rendered into textures: the document and computer layouts (pure),
// the four item screens, the street signs, the layered wall arrays and the
// city map, each drawn for real and read back from its texture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/geometry_pool.h"
#include "gpu/texture_table.h"
#include "items/item.h"
#include "render/city_map.h"
#include "render/level_textures.h"
#include "render/procedural_textures.h"
#include "render/screen_textures.h"
#include "render/sign_textures.h"
#include "rules/map_choice.h"
#include "sim/data_streams.h"
#include "support/captured_log.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "world/block_map.h"
#include "world/build_block.h"
#include "world/mesh_tables.h"
#include "world/world_memory.h"

namespace {

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

std::vector<DocumentLine> Layout(const char* text, int firstY, int skipEmpty)
{
    std::vector<DocumentLine> lines(DOCUMENT_MAX_LINES);
    lines.resize(LayoutDocument(text, firstY, skipEmpty, lines.data(), DOCUMENT_MAX_LINES));
    return lines;
}

TEST(ScreenLayout, DocumentLinesMoveDown32PerLine)
{
    const struct
    {
        const char* text;
        int firstY, skipEmpty;
        std::vector<DocumentLine> want;
    } cases[] = {
        {"", 16, 0, {}},
        {"Hello\nWorld", 16, 0, {{0, 5, 16}, {6, 5, 48}}},
        {"A\n", 16, 0, {{0, 1, 16}}},
        // A memo prints its empty lines; a newspaper only moves down.
        {"\n\nFirst", 16, 0, {{0, 0, 16}, {1, 0, 48}, {2, 5, 80}}},
        {"\n\nFirst", 96, 1, {{2, 5, 160}}},
        {"Top\n\nBottom", 96, 1, {{0, 3, 96}, {5, 6, 160}}},
    };
    for (const auto& c : cases) {
        const std::vector<DocumentLine> got = Layout(c.text, c.firstY, c.skipEmpty);
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].start, c.want[i].start) << c.text << " line " << i;
            EXPECT_EQ(got[i].length, c.want[i].length) << c.text << " line " << i;
            EXPECT_EQ(got[i].y, c.want[i].y) << c.text << " line " << i;
        }
    }
}

TEST(ScreenLayout, ATextWithoutTerminatorStopsAtTheDataAreaEnd)
{
    // 1024 characters and no NUL, followed by more characters in memory.
    std::vector<char> area(4096, 'x');
    const std::vector<DocumentLine> one = Layout(area.data(), 16, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].length, 1023);
    for (int i = 0; i < 4096; i += 2)
        area[i] = '\n';
    const std::vector<DocumentLine> many = Layout(area.data(), 16, 0);
    for (const DocumentLine& l : many)
        EXPECT_LE(l.start + l.length, 1023);
    EXPECT_EQ(many.size(), 512u);
}

TEST(ScreenLayout, ComputerRingLinesAndCursor)
{
    const struct
    {
        int top, k, line;
    } rings[] = {{0, 0, 0}, {0, 22, 22}, {30, 5, 3}, {-1, 0, 31}, {-33, 0, 31}, {64, 1, 1}, {INT_MIN, 0, 0}};
    for (const auto& c : rings)
        EXPECT_EQ(ComputerRingLine(c.top, c.k), c.line) << c.top << " " << c.k;
    const struct
    {
        int cursor, top, shown, row, column;
    } cursors[] = {
        {63, 0, 1, 0, 63},            // column 63 of the top line: x 512, y 16
        {31 * 64, 0, 1, 31, 0},       // a line above the top wraps to the bottom rows
        {5 * 64 + 7, 10, 1, 27, 7},
        {0, -1, 1, 1, 0},
        {-1, 0, 0, 0, 0},
        {2048, 0, 0, 0, 0},
        {-7, 3, 0, 0, 0},
    };
    for (const auto& c : cursors) {
        int row = -99, column = -99;
        ASSERT_EQ(ComputerCursorCell(c.cursor, c.top, &row, &column), c.shown) << c.cursor;
        if (!c.shown)
            continue;
        EXPECT_EQ(row, c.row) << c.cursor;
        EXPECT_EQ(column, c.column) << c.cursor;
    }
    int row, column;
    ComputerCursorCell(63, 0, &row, &column);
    EXPECT_EQ(8 * (column + 1), 512);
    EXPECT_EQ(16 * (row + 1), 16);
}

// ---------------------------------------------------------------------------
// Drawn for real
// ---------------------------------------------------------------------------

struct Rgba
{
    int r, g, b, a;
};

class TexturePasses : public GLTestBase
{
protected:
    int FramebufferWidth() const override { return 200; }
    int FramebufferHeight() const override { return 100; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        StartTestDrawLayer();
        ResetTextureSlots();
        AdoptLibraryTextureNames();
        ASSERT_EQ(InitWorldMemory(), 1);
        ResetProceduralTextures();
        AssignProceduralTextureSlots();
        ResetTextureFramebuffer();
        ResetCityMap();
        ResetItemTables();
        BindTestFramebuffer();
        glViewport(0, 0, 200, 100);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The passes leave alpha writes off and their depth and cull state:
        // give the next test the context's defaults.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
        ResetItemTables();
        ResetTextureSlots();
        // The draw layer stays set up: later tests draw with its textures.
        BindTestFramebuffer();
    }

    bool LoadFont(int slot, const char* name, int flags)
    {
        DataDirScope data;
        return data.ok() && LoadBitmapFont(slot, name, flags);
    }

    // The texture's level 0 as RGBA bytes, rows from the bottom (v = 0).
    static std::vector<uint8_t> ReadTexture(int slot, int w, int h)
    {
        std::vector<uint8_t> out((size_t)w * h * 4);
        glBindTexture(GL_TEXTURE_2D, textureSlots[slot].glTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    // A texel by screen position (y from the top of the drawn picture).
    static Rgba ScreenTexel(const std::vector<uint8_t>& t, int size, int x, int y)
    {
        const uint8_t* p = &t[(((size_t)(size - 1 - y)) * size + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    static int CountBright(const std::vector<uint8_t>& t, int size, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const Rgba p = ScreenTexel(t, size, x, y);
                n += p.r > 200 && p.g > 200 && p.b > 200;
            }
        return n;
    }

    void ExpectPreviousFramebufferAndViewport()
    {
        GLint bound = -1, viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((unsigned)bound, TestFramebufferName());
        EXPECT_EQ(viewport[2], 200);
        EXPECT_EQ(viewport[3], 100);
        EXPECT_FLOAT_EQ(virtualScreenWidth, VIRTUAL_SCREEN_WIDTH);
        EXPECT_FLOAT_EQ(virtualScreenHeight, VIRTUAL_SCREEN_HEIGHT);
    }
};

TEST_F(TexturePasses, ArcadeScreenShowsHelloWorldOnTransparentBlack)
{
    GenerateGlyphAtlasTexture(glyphAtlasTexture);
    const int slot = 1500;
    RenderTextModeScreenTexture(-1, slot);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ExpectPreviousFramebufferAndViewport();
    const std::vector<uint8_t> t = ReadTexture(slot, 512, 512);
    // H in cell 20 at x 16..32, the space (cell 39) at x 96..112, between y 16 and 32.
    EXPECT_GT(CountBright(t, 512, 16, 16, 32, 32), 40);
    EXPECT_EQ(CountBright(t, 512, 96, 16, 112, 32), 0);
    EXPECT_GT(CountBright(t, 512, 112, 16, 128, 32), 40);  // W
    EXPECT_EQ(CountBright(t, 512, 0, 34, 512, 62), 0);
    // The H is upright: its crossbar is in the middle rows, its legs reach the top.
    EXPECT_GT(ScreenTexel(t, 512, 17, 16).r, 200);
    EXPECT_LT(ScreenTexel(t, 512, 22, 16).r, 50);
    EXPECT_GT(ScreenTexel(t, 512, 22, 23).r, 200);
    // The sprite is drawn; the background stays transparent black.
    EXPECT_GT(CountBright(t, 512, 16, 64, 48, 96), 200);
    const Rgba empty = ScreenTexel(t, 512, 400, 400);
    EXPECT_EQ(empty.r + empty.g + empty.b + empty.a, 0);
}

TEST_F(TexturePasses, ComputerScreenDrawsItsRingLinesAndCursor)
{
    ASSERT_TRUE(LoadFont(SCREEN_FONT, "fixedsys", FONT_NEAREST_WHOLE));
    const int item = 3, slot = 1501;
    Item& it = items[item];
    it.inUse = 1;
    it.type = ITEM_COMPUTER;
    it.topLine = 30;
    it.cursor = -1;
    // Ring line 30 is the first shown, line 1 the fourth (30, 31, 0, 1).
    std::memset(it.screenText[30], 'M', 10);
    std::memset(it.screenAttributes[30], 0x0F, ITEM_SCREEN_COLUMNS);
    std::memset(it.screenText[1], 'W', 10);
    std::memset(it.screenAttributes[1], 0x0F, ITEM_SCREEN_COLUMNS);
    RenderComputerScreenTexture(item, slot);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ExpectPreviousFramebufferAndViewport();
    const std::vector<uint8_t> t = ReadTexture(slot, 512, 512);
    EXPECT_GT(CountBright(t, 512, 8, 16, 200, 32), 30);   // row 0
    EXPECT_EQ(CountBright(t, 512, 8, 32, 200, 64), 0);    // rows 1 and 2 are empty
    EXPECT_GT(CountBright(t, 512, 8, 64, 200, 80), 30);   // row 3
    // The cursor (the font's block, character 127) on ring line 31, shown
    // on row 1, column 10: x 88, y 32.
    it.cursor = 31 * 64 + 10;
    RenderComputerScreenTexture(item, slot);
    const std::vector<uint8_t> c = ReadTexture(slot, 512, 512);
    EXPECT_GT(CountBright(c, 512, 88, 32, 104, 48), 10);
    // Without an item only the background is drawn: no text anywhere.
    RenderComputerScreenTexture(-1, slot);
    const std::vector<uint8_t> b = ReadTexture(slot, 512, 512);
    EXPECT_EQ(CountBright(b, 512, 0, 0, 512, 512), 0);
    EXPECT_EQ(ScreenTexel(b, 512, 100, 100).a, 255);
}

TEST_F(TexturePasses, MemoAndNewspaperPrintTheirLines)
{
    ASSERT_TRUE(LoadFont(SCREEN_FONT, "fixedsys", FONT_NEAREST_WHOLE));
    ASSERT_TRUE(LoadFont(README_FONT, "rockwell", 0));
    const int memo = 5, paper = 6;
    items[memo].inUse = items[paper].inUse = 1;
    std::strcpy((char*)ItemDataArea(memo), "MEMO LINE\nSECOND");
    std::strcpy((char*)ItemDataArea(paper), "\n\nNEWS");
    auto darkIn = [](const std::vector<uint8_t>& t, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 8; x < 600; x++) {
                const Rgba p = ScreenTexel(t, 1024, x, y);
                n += p.r < 100;
            }
        return n;
    };
    currentFont = 1;
    RenderDocumentTexture(memo, 1502);
    EXPECT_EQ(currentFont, 1);  // the font in force before is restored
    const std::vector<uint8_t> m = ReadTexture(1502, 1024, 1024);
    EXPECT_GT(darkIn(m, 16, 48), 100);
    EXPECT_GT(darkIn(m, 48, 80), 100);
    EXPECT_EQ(darkIn(m, 90, 400), 0);
    EXPECT_EQ(ScreenTexel(m, 1024, 900, 900).a, 255);  // the page is opaque

    RenderReadmeTexture(paper, 1503);
    const std::vector<uint8_t> n = ReadTexture(1503, 1024, 1024);
    EXPECT_GT(darkIn(n, 16, 64), 100);  // the title
    EXPECT_EQ(darkIn(n, 70, 158), 0);   // two empty lines
    EXPECT_GT(darkIn(n, 160, 192), 50); // the first printed line at y 160

    // An empty memo still clears its page.
    ((char*)ItemDataArea(memo))[0] = '\0';
    RenderDocumentTexture(memo, 1502);
    const std::vector<uint8_t> e = ReadTexture(1502, 1024, 1024);
    EXPECT_EQ(darkIn(e, 0, 1024), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ExpectPreviousFramebufferAndViewport();
}

TEST_F(TexturePasses, SignShowsItsStreetNameCentred)
{
    ASSERT_TRUE(LoadFont(signFontSlot, "overpass", 0));
    const int slot = signTextures[0];
    RenderSignTexture(slot, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ExpectPreviousFramebufferAndViewport();
    std::vector<uint8_t> t((size_t)256 * 64 * 4);
    glBindTexture(GL_TEXTURE_2D, textureSlots[slot].glTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    GLint levels = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &levels);
    EXPECT_EQ(levels, 1);  // the mip chain reaches 1 x 1 (256 = 2^8)
    int x0 = 256, x1 = -1, y0 = 64, y1 = -1, white = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 256; x++) {
            const uint8_t* p = &t[((size_t)y * 256 + x) * 4];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                white++;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    EXPECT_GT(white, 300);
    EXPECT_NEAR((x0 + x1) / 2.0, 128.0, 6.0);
    EXPECT_NEAR((y0 + y1) / 2.0, 32.0, 8.0);
    EXPECT_GT(x1 - x0, 100);  // "First Street" is wide
    // An unknown row shows the sign of row 0.
    RenderSignTexture(signTextures[1], 99);
    std::vector<uint8_t> u(t.size());
    glBindTexture(GL_TEXTURE_2D, textureSlots[signTextures[1]].glTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, u.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(std::memcmp(t.data(), u.data(), t.size()), 0);
}

// A 128 x 128 texture of a known pattern into the slot.
void UploadPattern(int slot, int seed, int alpha)
{
    TextureSlot& s = textureSlots[slot];
    for (uint32_t*& level : s.levels) {
        std::free(level);
        level = nullptr;
    }
    s.width = s.height = 128;
    s.levelCount = 1;
    s.format = s.internalFormat = GL_RGBA;
    s.wrapS = s.wrapT = GL_REPEAT;
    s.magFilter = s.minFilter = GL_NEAREST;
    s.levels[0] = (uint32_t*)std::malloc(128 * 128 * 4);
    uint8_t* p = (uint8_t*)s.levels[0];
    for (int i = 0; i < 128 * 128; i++) {
        p[4 * i] = (uint8_t)(i * 7 + seed);
        p[4 * i + 1] = (uint8_t)(i / 128 + seed);
        p[4 * i + 2] = (uint8_t)(i % 128);
        p[4 * i + 3] = (uint8_t)alpha;
    }
    UploadTexture(slot, 0);
}

TEST_F(TexturePasses, LayeredArraysCopyTheirSourcesAndMarkTheOpeningInColourAlpha)
{
    const int saved = wallTextureLayerCount;
    UploadPattern(cityTextureSlots[5][CITY_TEXTURE_COLOUR], 1, 10);
    UploadPattern(cityTextureSlots[5][CITY_TEXTURE_MATERIAL], 50, 77);
    UploadPattern(cityTextureSlots[6][CITY_TEXTURE_COLOUR], 90, 20);
    UploadPattern(cityTextureSlots[6][CITY_TEXTURE_MATERIAL], 120, 30);
    BuildBlockPanel& panel = buildBlocks[0].panels[2];
    panel.openingOffset = 0.25f;
    panel.openingWidth = 0.5f;
    panel.openingBottom = 0.125f;
    panel.openingHeight = 0.25f;
    wallTextureLayers[0] = WallTextureLayer{5, 0, 2};
    wallTextureLayers[1] = WallTextureLayer{6, -1, 0};  // no block: no opening marked
    wallTextureLayerCount = 2;
    const int layered = 3;
    RenderTextureArrayLayers(layered, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ExpectPreviousFramebufferAndViewport();

    auto readArray = [](int slot) {
        std::vector<uint8_t> v((size_t)128 * 128 * 2 * 4);
        glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[slot].glTexture);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return v;
    };
    const std::vector<uint8_t> colour = readArray(cityTextureSlots[layered][CITY_TEXTURE_COLOUR]);
    const std::vector<uint8_t> material = readArray(cityTextureSlots[layered][CITY_TEXTURE_MATERIAL]);
    const uint8_t* c5 = (const uint8_t*)textureSlots[cityTextureSlots[5][CITY_TEXTURE_COLOUR]].levels[0];
    const uint8_t* m5 = (const uint8_t*)textureSlots[cityTextureSlots[5][CITY_TEXTURE_MATERIAL]].levels[0];
    const uint8_t* c6 = (const uint8_t*)textureSlots[cityTextureSlots[6][CITY_TEXTURE_COLOUR]].levels[0];
    // A material layer is an exact copy of its source.
    EXPECT_EQ(std::memcmp(material.data(), m5, 128 * 128 * 4), 0);
    int marked = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const size_t i = ((size_t)y * 128 + x) * 4;
            ASSERT_EQ(colour[i], c5[i]) << x << " " << y;
            ASSERT_EQ(colour[i + 1], c5[i + 1]);
            ASSERT_EQ(colour[i + 2], c5[i + 2]);
            // The opening: x 32..95, 16 rows from row 16 (y upward).
            const bool inside = x >= 32 && x < 96 && y >= 16 && y < 48;
            ASSERT_EQ(colour[i + 3], inside ? 255 : 10) << x << " " << y;
            marked += inside;
            const size_t j = (size_t)128 * 128 * 4 + i;
            ASSERT_EQ(colour[j], c6[i]);
            ASSERT_EQ(colour[j + 3], 20);
        }
    EXPECT_EQ(marked, 64 * 32);

    // An empty list allocates no layers and draws nothing.
    wallTextureLayerCount = 0;
    RenderTextureArrayLayers(layered, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint depth = -1;
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[cityTextureSlots[layered][CITY_TEXTURE_COLOUR]].glTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    EXPECT_EQ(depth, 0);
    wallTextureLayerCount = saved;
    std::memset(&buildBlocks[0], 0, sizeof buildBlocks[0]);
    std::memset(wallTextureLayers, 0, 2 * sizeof wallTextureLayers[0]);
}

// An array the driver could not make is left empty (it samples as black)
// and nothing is drawn into it; the other array of the pair is made, and the
// log says so once.
TEST_F(TexturePasses, ALayeredArrayTheDriverCouldNotMakeIsLeftEmptyAndNotDrawnInto)
{
    const int saved = wallTextureLayerCount;
    UploadPattern(cityTextureSlots[5][CITY_TEXTURE_COLOUR], 1, 10);
    UploadPattern(cityTextureSlots[5][CITY_TEXTURE_MATERIAL], 50, 77);
    wallTextureLayers[0] = WallTextureLayer{5, -1, 0};
    wallTextureLayers[1] = WallTextureLayer{5, -1, 0};
    wallTextureLayerCount = 2;
    const int layered = 3;
    auto depthOf = [](int slot) {
        GLint depth = -1;
        glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[slot].glTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return depth;
    };
    ResetGpuStorageChecks();
    CapturedLog log;
    for (int attempt = 0; attempt < 2; attempt++) {
        FailNextGpuStorage();   // the colour array's storage
        RenderTextureArrayLayers(layered, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ExpectPreviousFramebufferAndViewport();
        EXPECT_EQ(depthOf(cityTextureSlots[layered][CITY_TEXTURE_COLOUR]), 0);
        EXPECT_EQ(depthOf(cityTextureSlots[layered][CITY_TEXTURE_MATERIAL]), 2);
    }
    RenderTextureArrayLayers(layered, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(depthOf(cityTextureSlots[layered][CITY_TEXTURE_COLOUR]), 2);
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the texture arrays"), 1);
    wallTextureLayerCount = saved;
    std::memset(wallTextureLayers, 0, 2 * sizeof wallTextureLayers[0]);
}

// ---------------------------------------------------------------------------
// City map
// ---------------------------------------------------------------------------

struct CellVertex
{
    float position[3];
    float other[6];
    float texcoord[3];
    float rest[4];
};
static_assert(sizeof(CellVertex) == 64, "cell vertices are 64 bytes");

// A square of side 2h around (x, z) at height 0, both windings.
void UploadSquare(int brick, float x, float z, float h, int material)
{
    CellVertex v[4] = {};
    const float corners[4][2] = {{x - h, z - h}, {x + h, z - h}, {x + h, z + h}, {x - h, z + h}};
    for (int i = 0; i < 4; i++) {
        v[i].position[0] = corners[i][0];
        v[i].position[2] = corners[i][1];
        v[i].texcoord[0] = v[i].texcoord[1] = 0.5f;
    }
    const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, brick, v, sizeof v), 1);
    ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, brick, indices, sizeof indices), 1);
    Brick& b = bricks[brick];
    b.inUse = 1;
    if (brick >= brickPoolExtent)   // as the pool's allocator marks what it handed out
        brickPoolExtent = brick + 1;
    b.groupCount = 1;
    b.groups[0].material = (uint8_t)material;
    b.groups[0].first = 0;
    b.groups[0].count = 4;
}

class CityMap : public TexturePasses
{
protected:
    void SetUp() override
    {
        TexturePasses::SetUp();
        if (HasFatalFailure())
            return;
        ResetGeometryPools();
        SetGeometryPoolChunks(2, 2);
        CreateGeometryPools();
        ResetBlockMaps();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        isRoundMap = 0;
    }
    void TearDown() override
    {
        ResetBlockMaps();
        ResetGeometryPools();
        SetGeometryPoolChunks(GEOMETRY_VERTEX_POOL_CHUNKS, GEOMETRY_INDEX_POOL_CHUNKS);
        isRoundMap = 0;
        ResetCityMap();
        TexturePasses::TearDown();
    }
};

TEST_F(CityMap, TheCentreOfTheCoveredSquareLandsInTheMiddleOfThePicture)
{
    CreateSolidTexture(cityTextureSlots[5][CITY_TEXTURE_COLOUR], GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 255, 0,
                       0, 255);
    CreateSolidTexture(cityTextureSlots[6][CITY_TEXTURE_COLOUR], GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0, 255,
                       0, 255);
    UploadSquare(0, 1920.0f, 1920.0f, 32.0f, 5);   // 16 x 16 texels around the centre
    UploadSquare(1, 1000.0f, 1000.0f, 16.0f, 6);   // 104 units from the corner in x and z
    // A Brick whose index slot holds nothing is left out.
    bricks[2] = bricks[1];
    brickPoolExtent = 3;
    RenderCityMapTexture();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_FLOAT_EQ(mapOrigin.x, 896.0f);
    EXPECT_FLOAT_EQ(mapOrigin.z, 896.0f);
    EXPECT_EQ(cityMapStats.draws, 2);
    EXPECT_EQ(cityMapStats.materials, 2);
    ExpectPreviousFramebufferAndViewport();

    const std::vector<uint8_t> t = ReadTexture(cityMapTexture, 512, 512);
    auto at = [&](int x, int row) {
        const uint8_t* p = &t[((size_t)row * 512 + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    for (int dx : {-7, 0, 7})
        for (int dy : {-7, 0, 7}) {
            const Rgba p = at(256 + dx, 256 + dy);
            EXPECT_EQ(p.r, 255) << dx << " " << dy;
            EXPECT_EQ(p.g, 0);
        }
    EXPECT_EQ(at(256 + 10, 256).r, 0);
    EXPECT_EQ(at(5, 5).r + at(5, 5).g + at(5, 5).b, 0);
    // The green square: 26 texels from the picture's left in x; in the
    // texture's rows, +z runs toward row 0.
    int greenX = -1, greenRow = -1;
    for (int row = 0; row < 512 && greenX < 0; row++)
        for (int x = 0; x < 512; x++)
            if (at(x, row).g == 255) {
                greenX = x;
                greenRow = row;
                break;
            }
    EXPECT_NEAR(greenX, 26 - 4, 1);
    EXPECT_NEAR(greenRow, 511 - 26 - 4 + 1, 1);
}

// The picture shows the whole city as seen from far above, whatever the
// chunk detail of the frames: a material whose faces a near chunk leaves to
// its detail meshes is drawn all the same, also in the chunk right under the
// camera. The layered material's textures are arrays, which the flat program
// cannot sample, so its faces are left out rather than drawn with whatever
// 2D texture happens to be bound.
TEST_F(CityMap, DetailOnlyFacesAreDrawnAndTheLayeredMaterialIsLeftOut)
{
    const int detailOnly = 5, layered = 7;
    CreateSolidTexture(cityTextureSlots[detailOnly][CITY_TEXTURE_COLOUR], GL_REPEAT, GL_REPEAT, GL_NEAREST,
                       GL_NEAREST, 255, 0, 0, 255);
    CreateSolidTexture(cityTextureSlots[layered][CITY_TEXTURE_COLOUR], GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST,
                       0, 255, 0, 255);
    cityTextures[detailOnly].farOnly = 1;
    cityTextures[layered].arrayEntry = 1;
    UploadSquare(0, 1910.0f, 1934.0f, 24.0f, detailOnly);
    bricks[0].brickX = 59;   // the chunk holding the square, under the camera
    bricks[0].brickZ = 60;
    UploadSquare(1, 1000.0f, 1000.0f, 16.0f, layered);
    RenderCityMapTexture();
    cityTextures[detailOnly].farOnly = 0;
    cityTextures[layered].arrayEntry = 0;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(cityMapStats.draws, 1);
    EXPECT_EQ(cityMapStats.materials, 1);

    const std::vector<uint8_t> t = ReadTexture(cityMapTexture, 512, 512);
    auto at = [&](int x, int row) { return &t[((size_t)row * 512 + x) * 4]; };
    // The red square's centre: x 1910 is 254.5 texels from the left, z 1934
    // 258.5 from the bottom row.
    EXPECT_EQ(at(254, 511 - 258)[0], 255);
    EXPECT_EQ(at(254, 511 - 258)[1], 0);
    for (int row = 0; row < 512; row++)
        for (int x = 0; x < 512; x++)
            ASSERT_EQ(at(x, row)[1], 0) << x << " " << row;
}

TEST_F(CityMap, OnTheRoundMapOnlyTheOriginMoves)
{
    isRoundMap = 1;
    TextureSlot& t = textureSlots[cityMapTexture];
    t.width = 7;
    RenderCityMapTexture();
    EXPECT_FLOAT_EQ(mapOrigin.x, 960.0f);
    EXPECT_FLOAT_EQ(mapOrigin.y, 0.0f);
    EXPECT_FLOAT_EQ(mapOrigin.z, 896.0f);
    EXPECT_EQ(t.width, 7);
}

TEST_F(CityMap, WithoutUsablePoolsThePictureIsBlack)
{
    ResetGeometryPools();
    RenderCityMapTexture();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(cityMapStats.draws, 0);
    const std::vector<uint8_t> t = ReadTexture(cityMapTexture, 512, 512);
    for (size_t i = 0; i < t.size(); i += 4 * 97)
        ASSERT_EQ(t[i] + t[i + 1] + t[i + 2], 0);
    ExpectPreviousFramebufferAndViewport();
}

}  // namespace
