#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"

#include "draw_test_util.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "stb_image_write.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

uint32_t Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24);
}

std::string BigEndian32(uint32_t v)
{
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

// One PNG chunk: length, type, data and a CRC the decoder does not check.
std::string Chunk(const char* type, const std::string& data, uint32_t length)
{
    return BigEndian32(length) + type + data + std::string(4, '\0');
}

std::string Chunk(const char* type, const std::string& data) { return Chunk(type, data, (uint32_t)data.size()); }

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// The 13 bytes of an IHDR chunk.
std::string Header(uint32_t width, uint32_t height, int depth, int colorType)
{
    return BigEndian32(width) + BigEndian32(height) + (char)depth + (char)colorType + std::string(3, '\0');
}

// IHDR of a 1 x 1 8-bit grey picture.
std::string GreyHeader() { return Chunk("IHDR", Header(1, 1, 8, 0)); }

// The file the image fuzz target found: a signature, a header and an image
// data chunk of length 0 whose CRC is cut short, 44 bytes in all.
std::string EmptyImageDataPng()
{
    std::string png = PNG_SIGNATURE + GreyHeader() + Chunk("IDAT", "");
    png.resize(png.size() - 1);
    return png;
}

// Index of the first chunk of the given type in an encoded PNG.
size_t FindChunk(const std::string& png, const char* type)
{
    size_t at = PNG_SIGNATURE.size();
    while (at + 8 <= png.size() && png.compare(at + 4, 4, type) != 0) {
        const uint8_t* p = (const uint8_t*)png.data() + at;
        at += 12 + (((size_t)p[0] << 24) | ((size_t)p[1] << 16) | ((size_t)p[2] << 8) | p[3]);
    }
    return at;
}

const uint8_t* Bytes(const std::string& s) { return (const uint8_t*)s.data(); }

}  // namespace

TEST(ConvertPixels, ComponentCountsExpandToRgba)
{
    uint32_t out[4];
    // Exactly sized heap buffers, so a read past the pixels is caught.
    const std::vector<uint8_t> grey = {10, 20, 30, 40};
    ASSERT_TRUE(ZDConvertPixels(grey.data(), 2, 2, 1, out));
    EXPECT_EQ(out[2], Texel(10, 10, 10, 255));   // first file row ends up last
    EXPECT_EQ(out[3], Texel(20, 20, 20, 255));
    EXPECT_EQ(out[0], Texel(30, 30, 30, 255));

    const std::vector<uint8_t> greyAlpha = {10, 100, 20, 110, 30, 120, 40, 130};
    ASSERT_TRUE(ZDConvertPixels(greyAlpha.data(), 2, 2, 2, out));
    EXPECT_EQ(out[2], Texel(10, 10, 10, 100));
    EXPECT_EQ(out[3], Texel(20, 20, 20, 110));
    EXPECT_EQ(out[0], Texel(30, 30, 30, 120));
    EXPECT_EQ(out[1], Texel(40, 40, 40, 130));

    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ZDConvertPixels(rgb.data(), 2, 1, 3, out));
    EXPECT_EQ(out[0], Texel(1, 2, 3, 255));
    EXPECT_EQ(out[1], Texel(4, 5, 6, 255));

    const std::vector<uint8_t> rgba = {1, 2, 3, 4};
    ASSERT_TRUE(ZDConvertPixels(rgba.data(), 1, 1, 4, out));
    EXPECT_EQ(out[0], Texel(1, 2, 3, 4));

    // Three pixels a row, two rows: each row lands whole, the file's first
    // row last, its pixels in order.
    uint32_t wide[6];
    const std::vector<uint8_t> rows = {11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34,
                                       41, 42, 43, 44, 51, 52, 53, 54, 61, 62, 63, 64};
    ASSERT_TRUE(ZDConvertPixels(rows.data(), 3, 2, 4, wide));
    EXPECT_EQ(wide[0], Texel(41, 42, 43, 44));
    EXPECT_EQ(wide[1], Texel(51, 52, 53, 54));
    EXPECT_EQ(wide[2], Texel(61, 62, 63, 64));
    EXPECT_EQ(wide[3], Texel(11, 12, 13, 14));
    EXPECT_EQ(wide[4], Texel(21, 22, 23, 24));
    EXPECT_EQ(wide[5], Texel(31, 32, 33, 34));

    EXPECT_FALSE(ZDConvertPixels(rgba.data(), 1, 1, 5, out));
    EXPECT_FALSE(ZDConvertPixels(rgba.data(), 1, 1, 0, out));
}

TEST(LoadImage, FilesOfEachKindAndTheSizeLimit)
{
    TempDir dir;
    const std::string ga = dir.write("ga.png", EncodePng(2, 1, 2, {50, 60, 70, 80}));
    ASSERT_TRUE(ZDLoadImage(ga.c_str()));
    EXPECT_EQ(pixelScratch.width, 2);
    EXPECT_EQ(pixelScratch.height, 1);
    EXPECT_EQ(pixelScratch.texels[0], Texel(50, 50, 50, 60));
    EXPECT_EQ(pixelScratch.texels[1], Texel(70, 70, 70, 80));

    // Pictures at the limit load; one texel more is refused and the scratch
    // keeps the previous picture.
    const std::string wide = dir.write("wide.png", EncodePng(4096, 2, 1, std::vector<uint8_t>(4096 * 2, 7)));
    ASSERT_TRUE(ZDLoadImage(wide.c_str()));
    EXPECT_EQ(pixelScratch.width, 4096);
    const std::string tooWide = dir.write("toowide.png", EncodePng(4097, 1, 3, std::vector<uint8_t>(4097 * 3, 9)));
    const std::string tooTall = dir.write("tootall.png", EncodePng(1, 4097, 1, std::vector<uint8_t>(4097, 9)));
    EXPECT_FALSE(ZDLoadImage(tooWide.c_str()));
    EXPECT_FALSE(ZDLoadImage(tooTall.c_str()));
    EXPECT_EQ(pixelScratch.width, 4096);
    EXPECT_EQ(pixelScratch.height, 2);
    EXPECT_EQ(pixelScratch.texels[0], Texel(7, 7, 7, 255));

    EXPECT_FALSE(ZDLoadImage(dir.file("missing.png").c_str()));
    const std::string junk = dir.write("junk.png", "\x89PNG\r\n\x1a\nthis is not a picture");
    EXPECT_FALSE(ZDLoadImage(junk.c_str()));
    EXPECT_FALSE(ZDLoadImage(nullptr));
}

using TextureGLTest = DrawGLTest;

TEST_F(TextureGLTest, LoadTextureUploadsBottomRowFirstAndFailuresKeepTheRecord)
{
    TempDir dir;
    // 2 x 2 RGB: top row red, green; bottom row blue, white.
    const std::string path =
        dir.write("quad.png", EncodePng(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    ASSERT_TRUE(ZDLoadTexture(12, path.c_str(), 0, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_NEAREST, GL_LINEAR, 0));
    ZDTexture* t = &zdTextures[12];
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->mipLevels, 1);
    EXPECT_EQ(t->wrapT, GL_REPEAT);
    EXPECT_EQ(t->minFilter, GL_LINEAR);
    ASSERT_NE(t->pixels[0], nullptr);
    EXPECT_EQ(t->pixels[0][0], Texel(0, 0, 255, 255));
    EXPECT_EQ(t->pixels[0][2], Texel(255, 0, 0, 255));

    uint32_t gpu[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, gpu);
    EXPECT_EQ(gpu[0], Texel(0, 0, 255, 255));
    EXPECT_EQ(gpu[1], Texel(255, 255, 255, 255));
    EXPECT_EQ(gpu[2], Texel(255, 0, 0, 255));
    EXPECT_EQ(gpu[3], Texel(0, 255, 0, 255));

    // A refused picture leaves record, pixels and GL texture as they were.
    const std::string tooWide = dir.write("toowide.png", EncodePng(4097, 1, 1, std::vector<uint8_t>(4097, 1)));
    uint32_t* before = t->pixels[0];
    EXPECT_FALSE(ZDLoadTexture(12, tooWide.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 1));
    EXPECT_FALSE(ZDLoadTexture(12, dir.file("missing.png").c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                               GL_LINEAR, 1));
    EXPECT_EQ(t->pixels[0], before);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->wrapS, GL_CLAMP_TO_EDGE);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, gpu);
    EXPECT_EQ(gpu[3], Texel(0, 255, 0, 255));

    // Out-of-range records are refused.
    EXPECT_FALSE(ZDLoadTexture(-1, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0));
    EXPECT_FALSE(ZDLoadTexture(ZD_TEXTURE_COUNT, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0));

    // freePixels releases the blocks once uploaded; the GL texture keeps them.
    ASSERT_TRUE(ZDLoadTexture(12, path.c_str(), 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 1));
    EXPECT_EQ(t->pixels[0], nullptr);
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, gpu);   // the generated 1x1 level
    EXPECT_GT(gpu[0] >> 24, 0u);
}

// A texture the driver could not make (GL_OUT_OF_MEMORY) is left without
// storage, an incomplete texture that samples as black, never the texels it
// could not hold; the failure is said once however often it happens. The
// next upload that succeeds makes the texture again.
TEST_F(TextureGLTest, ATextureTheDriverCouldNotMakeIsLeftEmptyAndSaidOnce)
{
    TempDir dir;
    const std::string path = dir.write("white.png", EncodePng(2, 2, 3, std::vector<uint8_t>(12, 255)));
    ResetGpuStorageChecks();
    CapturedLog log;
    auto levelWidth = [](uint32_t name) {
        GLint width = -1;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    };
    for (int attempt = 0; attempt < 3; attempt++) {
        FailNextGpuStorage();
        ASSERT_TRUE(ZDLoadTexture(12, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0));
        EXPECT_EQ(levelWidth(zdTextures[12].glName), 0);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ASSERT_TRUE(ZDLoadTexture(12, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0));
    EXPECT_EQ(levelWidth(zdTextures[12].glName), 2);
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the textures"), 1);
}

TEST_F(TextureGLTest, EveryRecordHasItsOwnGLName)
{
    EXPECT_NE(zdTextures[0].glName, 0u);
    EXPECT_NE(zdTextures[ZD_TEXTURE_COUNT - 1].glName, 0u);
    EXPECT_NE(zdTextures[0].glName, zdTextures[1].glName);
}

// The program leaves the names for later; a slot that made its own name in
// the meantime (a render target's) keeps it, and every other slot gets one
// of its own.
TEST_F(TextureGLTest, LaterNamesGoOnlyToTheSlotsWithoutOne)
{
    ZDResetDrawLayer();
    ZDInit(ZD_INIT_TEXTURE_NAMES_LATER);
    int named = 0;
    for (int i = 0; i < ZD_TEXTURE_COUNT; i++)
        named += zdTextures[i].glName != 0;
    EXPECT_EQ(named, 0);

    GLuint own = 0;
    glGenTextures(1, &own);
    zdTextures[137].glName = own;
    ZDCreateLibraryTextures();
    EXPECT_EQ(zdTextures[137].glName, own);
    std::set<GLuint> names;
    for (int i = 0; i < ZD_TEXTURE_COUNT; i++) {
        EXPECT_NE(zdTextures[i].glName, 0u) << i;
        names.insert(zdTextures[i].glName);
    }
    EXPECT_EQ(names.size(), (size_t)ZD_TEXTURE_COUNT) << "every slot has its own name";
}

// The decoder copies an empty first image-data chunk into a buffer it has not
// allocated yet (a null pointer): the sanitizer builds stopped at font
// loading. It also allocates for a chunk's stated length, and for the whole
// picture, before it finds the data short. The chunk list is checked first.
TEST(LoadImage, PngChunkFaultsAreRefusedBeforeDecoding)
{
    const std::string crash = EmptyImageDataPng();
    ASSERT_EQ(crash.size(), 44u);
    EXPECT_NE(ZDCheckPngChunks(Bytes(crash), crash.size()), nullptr);
    EXPECT_FALSE(ZDLoadImageFromMemory(Bytes(crash), (int)crash.size()));
    TempDir dir;
    EXPECT_FALSE(ZDLoadImage(dir.write("crash.png", crash).c_str()));

    const std::string good = EncodePng(2, 1, 3, {1, 2, 3, 4, 5, 6});
    const size_t idat = FindChunk(good, "IDAT");
    ASSERT_LT(idat, good.size());
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"a whole picture", good, false},
        {"an empty chunk of another kind before an empty image-data chunk",
         PNG_SIGNATURE + GreyHeader() + Chunk("tEXt", "") + Chunk("IDAT", "") + Chunk("IEND", ""), true},
        // Once the first chunk holds data the decoder has its buffer.
        {"an empty image-data chunk before one with data",
         good.substr(0, idat) + Chunk("IDAT", "") + good.substr(idat), true},
        {"an empty image-data chunk with its end", PNG_SIGNATURE + GreyHeader() + Chunk("IDAT", "") + Chunk("IEND", ""),
         true},
        {"an empty image-data chunk after the first one with data",
         good.substr(0, FindChunk(good, "IEND")) + Chunk("IDAT", "") + good.substr(FindChunk(good, "IEND")), false},
        // The walk follows the lengths: an empty image-data chunk inside
        // another chunk's data is not a chunk.
        {"image-data bytes inside a text chunk",
         good.substr(0, idat) + Chunk("tEXt", BigEndian32(0) + "IDAT") + good.substr(idat), false},
        // The decoder would grow its buffer to the stated length first.
        {"an image-data chunk stating 2 GB", good.substr(0, idat) + Chunk("IDAT", "ab", 0x80000000u), true},
        {"a chunk running past the end", PNG_SIGNATURE + GreyHeader() + Chunk("tEXt", "ab", 0xFFFFFFF0u), true},
        {"a chunk running one byte past the end", good.substr(0, FindChunk(good, "IEND") - 1), true},
        {"no end chunk", good.substr(0, FindChunk(good, "IEND")), true},
        {"a signature alone", PNG_SIGNATURE, true},
        // 1032 x 8 grey bytes need 8256 bytes; deflate makes at most 1032
        // of each byte, so 7 data bytes (and the one the bound allows over)
        // might hold them and 6 cannot.
        {"just enough image data for the size", PNG_SIGNATURE + Chunk("IHDR", Header(1032, 8, 8, 0)) +
                                                   Chunk("IDAT", std::string(7, 'x')) + Chunk("IEND", ""),
         false},
        {"too little image data for the size", PNG_SIGNATURE + Chunk("IHDR", Header(1032, 8, 8, 0)) +
                                                  Chunk("IDAT", std::string(3, 'x')) + Chunk("IDAT", std::string(3, 'x')) +
                                                  Chunk("IEND", ""),
         true},
        {"a 4096 x 4096 RGBA header over 100 bytes", PNG_SIGNATURE + Chunk("IHDR", Header(4096, 4096, 8, 6)) +
                                                        Chunk("IDAT", std::string(100, 'x')) + Chunk("IEND", ""),
         true},
        {"16-bit RGBA needs eight bytes a pixel", PNG_SIGNATURE + Chunk("IHDR", Header(129, 8, 16, 6)) +
                                                     Chunk("IDAT", std::string(6, 'x')) + Chunk("IEND", ""),
         true},

        {"not a PNG", std::string("\xFF\xD8\xFF\xE0") + Chunk("IDAT", ""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZDCheckPngChunks(Bytes(c.bytes), c.bytes.size()) != nullptr, c.refused) << c.name;
        // Whatever the check lets through, the decoder handles or refuses
        // by itself (the sanitizer builds watch it do so).
        ZDLoadImageFromMemory(Bytes(c.bytes), (int)c.bytes.size());
    }
    // A later empty chunk leaves the picture whole.
    const std::string later =
        good.substr(0, FindChunk(good, "IEND")) + Chunk("IDAT", "") + good.substr(FindChunk(good, "IEND"));
    ASSERT_TRUE(ZDLoadImageFromMemory(Bytes(later), (int)later.size()));
    EXPECT_EQ(pixelScratch.width, 2);
    EXPECT_EQ(pixelScratch.texels[1], Texel(4, 5, 6, 255));
}

TEST(LoadImage, OnlyRegularFilesAreRead)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ZDLoadImage(fifo.c_str()));   // returns at once: nobody writes to it
    EXPECT_FALSE(ZDLoadImage(dir.path().c_str()));
    EXPECT_FALSE(ZDLoadImage(dir.write("empty.png", "").c_str()));
}

// The system's JPEG decoder writes past its tables on crafted files, and no
// game picture is a JPEG: a JPEG is refused whatever its name.
TEST(LoadImage, JpegIsRefused)
{
    std::string jpeg;
    const std::vector<uint8_t> pixels(4 * 4 * 3, 200);
    ASSERT_TRUE(stbi_write_jpg_to_func(
        [](void* context, void* data, int size) { ((std::string*)context)->append((const char*)data, (size_t)size); },
        &jpeg, 4, 4, 3, pixels.data(), 90));
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_FALSE(ZDLoadImageFromMemory(Bytes(jpeg), (int)jpeg.size()));
    TempDir dir;
    EXPECT_FALSE(ZDLoadImage(dir.write("picture.png", jpeg).c_str()));
}

// A picture decoded into a block of its own comes out as the scratch
// decoder's texels, bottom row first, for every channel count and for odd
// and even row counts (the middle row of an odd picture stays where it is),
// and leaves the scratch as it was.
TEST(DecodeImageFile, EachChannelCountGivesTheScratchDecodersTexelsAndLeavesTheScratchAlone)
{
    struct Case {
        int width, height, components;
    };
    const Case cases[] = {{3, 3, 4}, {2, 4, 4}, {5, 1, 4}, {3, 2, 3}, {2, 3, 2}, {4, 3, 1}};
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels((size_t)c.width * c.height * c.components);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = (uint8_t)(17 + 29 * i);
        const std::string path = dir.write("picture.png", EncodePng(c.width, c.height, c.components, pixels));
        std::vector<uint32_t> expected((size_t)c.width * c.height);
        ASSERT_TRUE(ZDConvertPixels(pixels.data(), c.width, c.height, c.components, expected.data()));

        pixelScratch.width = 9;
        pixelScratch.height = 8;
        pixelScratch.texels[0] = 0x12345678u;
        int32_t width = -1, height = -1;
        uint32_t* texels = ZDDecodeImageFile(path.c_str(), &width, &height);
        ASSERT_NE(texels, nullptr) << c.components;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(std::vector<uint32_t>(texels, texels + expected.size()), expected)
            << c.width << " x " << c.height << ", " << c.components << " channels";
        std::free(texels);
        EXPECT_EQ(pixelScratch.width, 9);
        EXPECT_EQ(pixelScratch.height, 8);
        EXPECT_EQ(pixelScratch.texels[0], 0x12345678u);
    }
    // The first file row of a 2 x 3 RGBA picture is the block's last.
    const std::string rgba = dir.write(
        "rgba.png", EncodePng(2, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28}));
    int32_t width = 0, height = 0;
    uint32_t* texels = ZDDecodeImageFile(rgba.c_str(), &width, &height);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(texels[0], Texel(21, 22, 23, 24));
    EXPECT_EQ(texels[1], Texel(25, 26, 27, 28));
    EXPECT_EQ(texels[2], Texel(11, 12, 13, 14));
    EXPECT_EQ(texels[5], Texel(5, 6, 7, 8));
    std::free(texels);
}

TEST(DecodeImageFile, RefusalsGiveNullAndLeaveTheSizeAlone)
{
    TempDir dir;
    const std::string tooWide = dir.write("toowide.png", EncodePng(4097, 1, 4, std::vector<uint8_t>(4097 * 4, 9)));
    const std::string junk = dir.write("junk.png", "\x89PNG\r\n\x1a\nthis is not a picture");
    const std::string empty = dir.write("empty.png", "");
    const std::string shortData = dir.write("short.png", EmptyImageDataPng());
    for (const std::string& path : {tooWide, junk, empty, shortData, dir.file("missing.png"), dir.path()}) {
        int32_t width = 5, height = 6;
        EXPECT_EQ(ZDDecodeImageFile(path.c_str(), &width, &height), nullptr) << path;
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 6);
    }
    int32_t width = 5, height = 6;
    EXPECT_EQ(ZDDecodeImageFile(nullptr, &width, &height), nullptr);
}
