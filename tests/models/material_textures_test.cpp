// City material textures: reading the two maps of each used city texture
// from the map folder, the fallback colours, alpha 0 with a full mip chain,
// the power-of-two refusal, re-reads, and names that can't be file names.
#include <gtest/gtest.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include "stb_image_write.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw/gl.h"
#include "draw/texture.h"
#include "gpu/texture_table.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "world/generate_world.h"
#include "world/map_folder.h"
#include "world/material_textures.h"
#include "world/mesh_tables.h"
#include "world/world_archive.h"
#include "world/world_memory.h"

namespace {

// Loads the colour and material PNG of a city texture into two texture slots and checks the
// pixels, the mip levels and the PNG bytes that are kept. Loading goes through the list of used
// textures: the name gives the file in each of the two map folders, the bytes are held in
// cityTexturePngs, and the decoded picture goes to the slot given by cityTextureSlots. A missing
// map becomes a solid 1x1 picture. The folder scan, which fills that list, is tested too. Most
// tests need no GL context; the last fixture repeats the load with real GL textures. The tables
// are global, so both fixtures reset them before and after each test.
constexpr int TEXTURE = 5;
constexpr int COLOUR_SLOT = 3000;
constexpr int MATERIAL_SLOT = 3001;

// Alpha bytes sit at i = 4k + 3 and get 28k + 22, which is never a multiple of 256. The alpha in
// the file is thus never 0, and a 0 found after loading was set by the loader.
void WritePng(const std::string& path, int w, int h)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (uint8_t)(i * 7 + 1);
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4), 0);
}

// Reads the texel in memory order, so c = 0 to 3 means red, green, blue, alpha whatever the byte
// order of the machine.
uint8_t Byte(uint32_t texel, int c)
{
    return ((const uint8_t*)&texel)[c];
}

class MaterialTexturesTest : public ::testing::Test
{
protected:
    TempDir dir;
    void SetUp() override
    {
        Clear();
        // Colour maps are read from texture and material maps from texturematerial, under the same
        // file name.
        mkdir(dir.file("texture").c_str(), 0755);
        mkdir(dir.file("texturematerial").c_str(), 0755);
        SetMapFolder(dir.path().c_str());
        // Ties the test's texture to two slot numbers of its own, so that each map can be checked
        // separately.
        cityTextureSlots[TEXTURE][CITY_TEXTURE_COLOUR] = COLOUR_SLOT;
        cityTextureSlots[TEXTURE][CITY_TEXTURE_MATERIAL] = MATERIAL_SLOT;
        Use("brick");
    }
    void TearDown() override { Clear(); }
    // Runs before and after each test. The slot numbers are cleared by hand, next to the reset
    // functions.
    static void Clear()
    {
        ResetTextureSlots();
        ResetCityTexturePngs();
        SetMapFolder("");
        usedCityTextureCount = 0;
        ResetMeshTables();
        cityTextureSlots[TEXTURE][CITY_TEXTURE_COLOUR] = 0;
        cityTextureSlots[TEXTURE][CITY_TEXTURE_MATERIAL] = 0;
    }
    // Names the test's texture and makes it the one entry in the used list, which is what
    // LoadMaterialTextures goes through.
    static void Use(const char* name)
    {
        std::snprintf(cityTextures[TEXTURE].name, sizeof cityTextures[TEXTURE].name, "%s", name);
        usedCityTextures[0] = TEXTURE;
        usedCityTextureCount = 1;
    }
    // A fallback has a single level, so its filter must be GL_LINEAR. A mipmap filter is meant for
    // pictures with a full chain, as the decoded ones have.
    static void ExpectSolid(int slot, const uint8_t colour[4])
    {
        const TextureSlot& t = textureSlots[slot];
        ASSERT_EQ(t.width, 1);
        ASSERT_EQ(t.height, 1);
        ASSERT_EQ(t.levelCount, 1);
        ASSERT_NE(t.levels[0], nullptr);
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(Byte(t.levels[0][0], c), colour[c]) << "byte " << c;
        EXPECT_EQ(t.wrapS, GL_REPEAT);
        EXPECT_EQ(t.minFilter, GL_LINEAR);
    }
};

TEST_F(MaterialTexturesTest, ColourMapDecodesWithAlphaZeroAndMipsMissingMaterialIsSolid)
{
    WritePng(dir.file("texture/brick.png"), 8, 4);
    LoadMaterialTextures();

    const TextureSlot& colour = textureSlots[COLOUR_SLOT];
    EXPECT_EQ(colour.width, 8);
    EXPECT_EQ(colour.height, 4);
    EXPECT_EQ(colour.levelCount, 4);  // 8x4, 4x2, 2x1, 1x1
    EXPECT_EQ(colour.minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(colour.wrapT, GL_REPEAT);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(Byte(colour.levels[0][i], 3), 0) << "texel " << i;
    // The PNG file's own bytes stay in memory beside the decoded picture. A missing map has size 0
    // and a null pointer.
    EXPECT_GT(cityTexturePngs[TEXTURE].colourPngSize, 0);
    EXPECT_EQ(cityTexturePngs[TEXTURE].materialPngSize, 0);
    EXPECT_EQ(cityTexturePngs[TEXTURE].materialPng, nullptr);
    ExpectSolid(MATERIAL_SLOT, CITY_MATERIAL_FALLBACK);
}

TEST_F(MaterialTexturesTest, BothMissingGiveBothFallbacks)
{
    LoadMaterialTextures();
    ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
    ExpectSolid(MATERIAL_SLOT, CITY_MATERIAL_FALLBACK);
    // The exact bytes are fixed here because the other tests compare with the constants and would
    // not notice a changed colour. Alpha is 0 in both, as in a decoded map.
    const uint8_t pink[4] = {255, 64, 128, 0}, green[4] = {32, 192, 0, 0};
    EXPECT_EQ(std::memcmp(CITY_COLOUR_FALLBACK, pink, 4), 0);
    EXPECT_EQ(std::memcmp(CITY_MATERIAL_FALLBACK, green, 4), 0);
}

TEST_F(MaterialTexturesTest, MaterialMapGoesToTheMaterialSlot)
{
    WritePng(dir.file("texturematerial/brick.png"), 2, 2);
    LoadMaterialTextures();
    EXPECT_EQ(textureSlots[MATERIAL_SLOT].width, 2);
    // 2x2 and 1x1 make two levels. The colour map is missing, so each of the two maps falls back
    // on its own.
    EXPECT_EQ(textureSlots[MATERIAL_SLOT].levelCount, 2);
    ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
}

TEST_F(MaterialTexturesTest, NonPowerOfTwoMapKeepsTheSlotsEarlierPicture)
{
    WritePng(dir.file("texture/brick.png"), 4, 4);
    LoadMaterialTextures();
    ASSERT_EQ(textureSlots[COLOUR_SLOT].width, 4);
    // 256 is a power of two and 300 is not, so one bad side is enough for refusal. A refused
    // picture leaves the slot alone, unlike a missing file, which puts the fallback there.
    WritePng(dir.file("texture/brick.png"), 300, 256);
    LoadMaterialTextures();
    EXPECT_EQ(textureSlots[COLOUR_SLOT].width, 4);
    EXPECT_EQ(textureSlots[COLOUR_SLOT].height, 4);
    // The bytes are still held for the world archive.
    EXPECT_GT(cityTexturePngs[TEXTURE].colourPngSize, 0);
}

TEST_F(MaterialTexturesTest, ReReadReplacesTheBytesAndAFileGoneGivesTheFallback)
{
    WritePng(dir.file("texture/brick.png"), 4, 4);
    LoadMaterialTextures();
    const int32_t first = cityTexturePngs[TEXTURE].colourPngSize;
    WritePng(dir.file("texture/brick.png"), 16, 16);
    LoadMaterialTextures();  // the first block is freed (the sanitizer build checks)
    EXPECT_NE(cityTexturePngs[TEXTURE].colourPngSize, first);
    EXPECT_EQ(textureSlots[COLOUR_SLOT].width, 16);
    // Once the file is gone, a new load must also drop the bytes held from before, or the old
    // picture would live on in memory.
    std::remove(dir.file("texture/brick.png").c_str());
    LoadMaterialTextures();
    EXPECT_EQ(cityTexturePngs[TEXTURE].colourPngSize, 0);
    EXPECT_EQ(cityTexturePngs[TEXTURE].colourPng, nullptr);
    ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
}

TEST_F(MaterialTexturesTest, EmptyFileAndFolderOfThatNameAreMissing)
{
    dir.write("texture/brick.png", "");
    // A folder can have the name of a PNG, so finding the name is not enough to treat it as a
    // file.
    mkdir(dir.file("texturematerial/brick.png").c_str(), 0755);
    LoadMaterialTextures();
    ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
    ExpectSolid(MATERIAL_SLOT, CITY_MATERIAL_FALLBACK);
}

TEST_F(MaterialTexturesTest, NamesThatAreNotBareFileNamesReadNothing)
{
    // This PNG really exists where "../secret" would lead from the texture folder, so a size of 0
    // shows that the name was refused and not that the file was absent.
    WritePng(dir.file("secret.png"), 4, 4);
    WritePng(dir.file("texture/ok.png"), 4, 4);
    for (const char* name : {"../secret", "..", "sub/ok", "", "a\\b"})
    {
        Use(name);
        LoadMaterialTextures();
        EXPECT_EQ(cityTexturePngs[TEXTURE].colourPngSize, 0) << name;
        ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
    }
    // A name filling its whole block without an end is refused too.
    std::memset(cityTextures[TEXTURE].name, 'a', sizeof cityTextures[TEXTURE].name);
    LoadMaterialTextures();
    EXPECT_EQ(cityTexturePngs[TEXTURE].colourPngSize, 0);
}

TEST_F(MaterialTexturesTest, DecodeUsesTheHeldBytesWithoutReadingFiles)
{
    WritePng(dir.file("texture/brick.png"), 4, 4);
    LoadMaterialTextures();
    // With the slot emptied and the file deleted, the held bytes are the one source left for the
    // picture.
    ResetTextureSlots();
    std::remove(dir.file("texture/brick.png").c_str());
    DecodeCityTexture(TEXTURE);
    EXPECT_EQ(textureSlots[COLOUR_SLOT].width, 4);
    ExpectSolid(MATERIAL_SLOT, CITY_MATERIAL_FALLBACK);
    DecodeCityTexture(-1);  // outside the table: nothing
    DecodeCityTexture(MAX_CITY_TEXTURES);
}

TEST_F(MaterialTexturesTest, ListEntriesOutsideTheTableAreSkipped)
{
    // The valid entry comes last, so the loader must skip the two bad ones and go on; stopping at
    // the first would leave the slot empty.
    usedCityTextures[0] = -1;
    usedCityTextures[1] = MAX_CITY_TEXTURES;
    usedCityTextures[2] = TEXTURE;
    usedCityTextureCount = 3;
    LoadMaterialTextures();
    ExpectSolid(COLOUR_SLOT, CITY_COLOUR_FALLBACK);
}

TEST_F(MaterialTexturesTest, ScanRegistersSortedNamesCutAtTheFirstDot)
{
    // The files hold a single letter and not a picture: the scan goes by name and does not decode.
    for (const char* name : {"texture/b.c.png", "texture/Zeta.png", "texture/alpha.png", "texture/notes.txt"})
        dir.write(name, "x");
    // A folder ending in .png is not registered.
    mkdir(dir.file("texture/folder.png").c_str(), 0755);
    EXPECT_EQ(ScanTextureFolder(), 3);
    // The first four entries of the table are taken before the scan, so the three files get 4, 5
    // and 6 in byte order, capitals first.
    EXPECT_EQ(cityTextureCount, 7);
    ASSERT_EQ(usedCityTextureCount, 3);
    const char* expected[3] = {"Zeta", "alpha", "b"};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(usedCityTextures[i], 4 + i);
        EXPECT_STREQ(cityTextures[4 + i].name, expected[i]);
    }
    // A second scan replaces the registration instead of adding to it.
    std::remove(dir.file("texture/Zeta.png").c_str());
    EXPECT_EQ(ScanTextureFolder(), 2);
    // 4 + 2 = 6, and alpha moves from entry 5 to entry 4. An index into this table is therefore
    // not valid across a scan.
    EXPECT_EQ(cityTextureCount, 6);
    EXPECT_STREQ(cityTextures[4].name, "alpha");
}

TEST_F(MaterialTexturesTest, ScanStopsAtTheTableAndSkipsNamesTooLong)
{
    // 260 files are more than the table can take. The names have the same length, so byte order is
    // also number order.
    for (int i = 0; i < 260; i++)
        dir.write("texture/t" + std::to_string(1000 + i) + ".png", "");
    // This name sorts before the others. If it were registered, it would take the first place and
    // push the last one back from t1251 to t1250.
    dir.write("texture/" + std::string(70, 'n') + ".png", "");
    EXPECT_EQ(ScanTextureFolder(), MAX_CITY_TEXTURES - 4);
    EXPECT_EQ(cityTextureCount, MAX_CITY_TEXTURES);
    EXPECT_STREQ(cityTextures[MAX_CITY_TEXTURES - 1].name, "t1251");
}

TEST_F(MaterialTexturesTest, ScanOfAMissingFolderRegistersNothing)
{
    // Leaves one used texture in the list, so the check can see that a scan of a missing folder
    // clears it.
    Use("old");
    SetMapFolder(dir.file("nowhere").c_str());
    EXPECT_EQ(ScanTextureFolder(), 0);
    EXPECT_EQ(usedCityTextureCount, 0);
    EXPECT_EQ(cityTextureCount, 4);
}

class MaterialTexturesGLTest : public GLTestBase
{
protected:
    TempDir dir;
    GLuint names[2] = {0, 0};
    void SetUp() override
    {
        // The base class goes first, because glGenTextures below needs its GL context.
        GLTestBase::SetUp();
        ResetTextureSlots();
        ResetCityTexturePngs();
        ResetMeshTables();
        mkdir(dir.file("texture").c_str(), 0755);
        SetMapFolder(dir.path().c_str());
        glGenTextures(2, names);
        // The slots are given their GL textures in advance, so the loader uploads into these
        // names.
        textureSlots[COLOUR_SLOT].glTexture = names[0];
        textureSlots[MATERIAL_SLOT].glTexture = names[1];
        cityTextureSlots[TEXTURE][CITY_TEXTURE_COLOUR] = COLOUR_SLOT;
        cityTextureSlots[TEXTURE][CITY_TEXTURE_MATERIAL] = MATERIAL_SLOT;
        std::snprintf(cityTextures[TEXTURE].name, sizeof cityTextures[TEXTURE].name, "brick");
        usedCityTextures[0] = TEXTURE;
        usedCityTextureCount = 1;
    }
    void TearDown() override
    {
        glDeleteTextures(2, names);
        ResetTextureSlots();
        ResetCityTexturePngs();
        ResetMeshTables();
        SetMapFolder("");
        usedCityTextureCount = 0;
        cityTextureSlots[TEXTURE][CITY_TEXTURE_COLOUR] = 0;
        cityTextureSlots[TEXTURE][CITY_TEXTURE_MATERIAL] = 0;
    }
};

TEST_F(MaterialTexturesGLTest, MapsUploadCompleteWithAnisotropyOnTheirOwnTextures)
{
    WritePng(dir.file("texture/brick.png"), 4, 2);
    // A texture that belongs to no slot, as a control: loading must not change its settings.
    GLuint other = 0;
    glGenTextures(1, &other);
    zdSoftwareAnisotropy = 1;   // the software driver of the tests filters too
    LoadMaterialTextures();
    zdSoftwareAnisotropy = 0;
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The material map has no file, so its texture is the 1x1 fallback and a single texel is
    // enough to read it back.
    glBindTexture(GL_TEXTURE_2D, names[1]);
    uint32_t texel = 0;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(Byte(texel, c), CITY_MATERIAL_FALLBACK[c]);

    glBindTexture(GL_TEXTURE_2D, names[0]);
    GLint w = 0, h = 0;
    // A 4x2 picture has the levels 4x2, 2x1 and 1x1, so a 1x1 level 2 means that the chain was
    // uploaded to its end.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);

    GLfloat most = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &most);
    // A driver without anisotropy answers the query with a GL error. Reading the error here also
    // clears it for the calls that follow.
    const bool supported = glGetError() == GL_NO_ERROR && most > 1.0f;
    for (GLuint name : {names[0], names[1], other})
    {
        glBindTexture(GL_TEXTURE_2D, name);
        GLfloat level = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &level);
        // With support, the loaded textures get the driver's maximum but no more than 8: a limit
        // of 16 gives 8, a limit of 4 gives 4. The control keeps GL's default of 1.
        if (!supported || name == other)
            EXPECT_FLOAT_EQ(level, 1.0f);
        else
            EXPECT_FLOAT_EQ(level, most < 8.0f ? most : 8.0f);
    }
    glDeleteTextures(1, &other);
}

} // namespace
