// The texture table: decode layout, alpha rules, the power-of-two refusal,
// the sub-image cache and clipping, complete mip chains, and a real upload.
#include <gtest/gtest.h>

// The writer's code is in the test support library.
#include "stb_image_write.h"

#include <cstring>
#include <string>
#include <vector>

#include "draw/gl.h"
#include "draw/texture.h"
#include "gpu/texture_table.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

namespace {

// Pixel (x, y) counted from the TOP row of the file, components per pixel.
std::vector<uint8_t> Picture(int w, int h, int components)
{
    // The fill formula lets a texel tell where it came from: one step right adds 1, one row down
    // adds 7, one component on adds 10. The cast keeps the low byte, so wide pictures such as 256
    // x 256 wrap around.
    std::vector<uint8_t> px((size_t)w * h * components);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < components; c++)
                px[((size_t)y * w + x) * components + c] = (uint8_t)(10 * c + x + 7 * y);
    return px;
}

// Writes the Picture pattern into the test's temporary directory and returns the full path. Rows
// are packed without padding, hence the stride of w * components. A failed write is recorded by
// EXPECT, but the path is still returned.
std::string WritePng(const TempDir& dir, const char* name, int w, int h, int components)
{
    const std::string path = dir.file(name);
    const auto px = Picture(w, h, components);
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, components, px.data(), w * components), 0);
    return path;
}

// Output callback for stbi_write_png_to_func, with the target vector passed as context. Appending
// keeps the result whole however many pieces the writer delivers.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = (std::vector<uint8_t>*)context;
    out->insert(out->end(), (uint8_t*)data, (uint8_t*)data + size);
}

// Reads component c in memory order, which is the order GL_RGBA with GL_UNSIGNED_BYTE uses, so 0
// is red and 3 is alpha whatever the machine's byte order.
uint8_t Byte(uint32_t texel, int c)
{
    return ((const uint8_t*)&texel)[c];
}

// The slot table is global, so it is reset on both sides of a test to keep slots from carrying
// over.
class TextureTableTest : public ::testing::Test
{
protected:
    TempDir dir;
    void SetUp() override { ResetTextureSlots(); }
    void TearDown() override { ResetTextureSlots(); }
};

TEST_F(TextureTableTest, RgbFileGetsOpaqueAlphaAndTheTopRowLast)
{
    const std::string path = WritePng(dir, "rgb.png", 4, 2, 3);
    const int slot = 3000;  // no GL name: filled, never uploaded
    ASSERT_EQ(LoadTextureFileAlpha(slot, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 255), 1);
    const TextureSlot& t = textureSlots[slot];
    ASSERT_EQ(t.width, 4);
    ASSERT_EQ(t.height, 2);
    EXPECT_EQ(t.format, GL_RGBA);
    // File row 0 (top) is the last row; file (x=1, y=0) has R = 1, G = 11.
    const uint32_t top = t.levels[0][1 * 4 + 1];
    EXPECT_EQ(Byte(top, 0), 1);
    EXPECT_EQ(Byte(top, 1), 11);
    EXPECT_EQ(Byte(top, 3), 255);
    // File row 1 comes first in memory: x = 1, y = 1 gives R = 1 + 7 = 8.
    const uint32_t bottom = t.levels[0][0 * 4 + 1];
    EXPECT_EQ(Byte(bottom, 0), 8);
    EXPECT_STREQ(lastImagePath, path.c_str());

    // LoadTextureFile keeps the image's own alpha (255 for RGB) and frees the texels.
    ASSERT_EQ(LoadTextureFile(slot, path.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR), 1);
    EXPECT_EQ(textureSlots[slot].levels[0], nullptr);
    // The slot's texels are gone by now, so the alpha has to be read from the decode scratch.
    EXPECT_EQ(Byte(pixelScratch.texels[0], 3), 255);
}

TEST_F(TextureTableTest, GreyImagesExpandAndAlphaArgumentUsesItsLowByte)
{
    const std::string grey = WritePng(dir, "grey.png", 2, 2, 1);
    const std::string greyAlpha = WritePng(dir, "greya.png", 2, 2, 2);
    ASSERT_EQ(LoadTextureFileAlpha(10, grey.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 256), 1);
    // Index 2 is row 1, column 0 of a 2 x 2 image, and the last row in memory is the file's top
    // row.
    const uint32_t t = textureSlots[10].levels[0][2];  // file (0, 0)
    EXPECT_EQ(Byte(t, 0), 0);
    EXPECT_EQ(Byte(t, 1), 0);
    EXPECT_EQ(Byte(t, 3), 0);  // 256 writes 0
    const uint32_t u = textureSlots[10].levels[0][3];  // file (1, 0): grey 1
    EXPECT_EQ(Byte(u, 0), 1);
    EXPECT_EQ(Byte(u, 2), 1);
    ASSERT_EQ(LoadTextureFile(11, greyAlpha.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR), 1);
    // Component 1 of the two-component file is its alpha: at file (1, 0) that is 10 + 1 = 11.
    EXPECT_EQ(Byte(pixelScratch.texels[3], 3), 11);  // the grey image's own alpha
}

// One bad side is enough: 64 is a power of two, 100 is not. The refusal returns 0 and leaves the
// slot's size, texels and the last path as the good image set them.
TEST_F(TextureTableTest, NonPowerOfTwoIsRefusedWithTheSlotKept)
{
    const std::string good = WritePng(dir, "good.png", 4, 4, 4);
    const std::string odd = WritePng(dir, "odd.png", 100, 64, 4);
    ASSERT_EQ(LoadTextureFileAlpha(12, good.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 9), 1);
    // Comparing the pointer as well as the width shows that the old texels were not freed and
    // replaced.
    const uint32_t* before = textureSlots[12].levels[0];
    EXPECT_EQ(LoadTextureFileAlpha(12, odd.c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 9), 0);
    EXPECT_EQ(textureSlots[12].width, 4);
    EXPECT_EQ(textureSlots[12].levels[0], before);
    EXPECT_EQ(pixelScratch.width, 100);  // the scratch holds the refused image
    EXPECT_STREQ(lastImagePath, good.c_str());
    EXPECT_EQ(LoadTextureFileAlpha(12, dir.file("missing.png").c_str(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 9), 0);
}

TEST_F(TextureTableTest, MemoryLoadSetsAlphaEmptiesThePathAndRefusesOddSides)
{
    std::vector<uint8_t> png;
    const auto px = Picture(8, 4, 4);
    stbi_write_png_to_func(AppendBytes, &png, 8, 4, 4, px.data(), 8 * 4);
    // A stale path is planted so that the check below can tell that the memory load changed it.
    std::strcpy(lastImagePath, "x.png");
    LoadTextureFromMemory(20, (int)png.size(), png.data(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0);
    ASSERT_EQ(textureSlots[20].width, 8);
    // The picture's own alpha runs from 30 to 58, so a 0 can only come from the alpha argument. It
    // is written to the scratch as well as to the slot.
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(Byte(textureSlots[20].levels[0][i], 3), 0);
        EXPECT_EQ(Byte(pixelScratch.texels[i], 3), 0);
    }
    EXPECT_STREQ(lastImagePath, "");
    // Slot 21 takes three refused loads in turn: no bytes, a side of 3, and junk. Its width must
    // stay at the 0 left by the reset each time.
    LoadTextureFromMemory(21, 0, png.data(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0);
    EXPECT_EQ(textureSlots[21].width, 0);
    std::vector<uint8_t> odd;
    const auto opx = Picture(3, 4, 4);
    stbi_write_png_to_func(AppendBytes, &odd, 3, 4, 4, opx.data(), 3 * 4);
    LoadTextureFromMemory(21, (int)odd.size(), odd.data(), 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0);
    EXPECT_EQ(textureSlots[21].width, 0);
    // Garbage bytes decode to nothing.
    const uint8_t junk[16] = {1, 2, 3};
    LoadTextureFromMemory(21, sizeof junk, junk, 0, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0);
    EXPECT_EQ(textureSlots[21].width, 0);
}

TEST_F(TextureTableTest, SubImageDecodesOncePerPathAndClipsToTheImage)
{
    const std::string a = WritePng(dir, "a.png", 4, 4, 4);
    // The rectangle is x, y, width, height in scratch coordinates, so y = 0 is the bottom row of
    // the file.
    LoadTextureSubImage(30, a.c_str(), 1, 0, 2, 2);
    ASSERT_EQ(textureSlots[30].width, 2);
    // Scratch row 0 is the file's bottom row (y = 3): R = x + 21 -> x 1 gives 22.
    EXPECT_EQ(Byte(textureSlots[30].levels[0][0], 0), 22);
    EXPECT_EQ(textureSlots[30].wrapS, GL_CLAMP_TO_EDGE);
    // Same path: the scratch is used as it stands (mark it to prove it).
    pixelScratch.texels[1] = 0xAABBCCDD;
    LoadTextureSubImage(31, a.c_str(), 1, 0, 1, 1);
    EXPECT_EQ(textureSlots[31].levels[0][0], 0xAABBCCDDu);
    // A rectangle reaching past the image gets 0 outside it.
    LoadTextureSubImage(32, a.c_str(), 3, 3, 3, 3);
    // Only (3, 3) lies inside the 4 x 4 image. Index 1 stands for (4, 3) and index 3 for (3, 4),
    // both outside.
    EXPECT_NE(textureSlots[32].levels[0][0], 0u);
    EXPECT_EQ(textureSlots[32].levels[0][1], 0u);
    EXPECT_EQ(textureSlots[32].levels[0][3], 0u);
    // Columns -2 and -1 lie wholly to the left of the image, so nothing is copied.
    LoadTextureSubImage(33, a.c_str(), -2, 0, 2, 1);
    EXPECT_EQ(textureSlots[33].levels[0][0], 0u);
    // Another path decodes again.
    const std::string b = WritePng(dir, "b.png", 2, 2, 3);
    LoadTextureSubImage(34, b.c_str(), 0, 0, 1, 1);
    EXPECT_EQ(pixelScratch.width, 2);
    EXPECT_STREQ(lastImagePath, b.c_str());
}

TEST_F(TextureTableTest, MipChainsAreCompleteForEveryShape)
{
    struct Case
    {
        int w, h, levels;
    };
    // The longer side sets the count: 8 x 2 goes through 4 x 1 and 2 x 1 to 1 x 1, four levels,
    // with the shorter side held at 1.
    const Case cases[] = {{256, 256, 9}, {8, 2, 4}, {2, 8, 4}, {1, 1, 1}};
    for (const Case& c : cases) {
        // The same file name is rewritten for each shape, so the load must decode afresh: 8 x 2
        // has to give 4 levels right after 256 x 256 gave 9.
        const std::string path = WritePng(dir, "m.png", c.w, c.h, 4);
        ASSERT_EQ(LoadTextureFileAlpha(40, path.c_str(), 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 255), 1);
        const TextureSlot& t = textureSlots[40];
        EXPECT_EQ(t.levelCount, c.levels) << c.w << "x" << c.h;
        for (int l = 0; l < t.levelCount; l++)
            EXPECT_NE(t.levels[l], nullptr);
    }
    // 8 x 2: level 1 is 4 x 1, its texel 0 the average of texels (0,0), (1,0), (0,1), (1,1).
    const TextureSlot& t = textureSlots[40];
    (void)t;
    const std::string path = WritePng(dir, "w.png", 8, 2, 4);
    ASSERT_EQ(LoadTextureFileAlpha(41, path.c_str(), 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 255), 1);
    const uint32_t* l0 = textureSlots[41].levels[0];
    // Level 0 is 8 wide, so indices 8 and 9 sit above 0 and 1 in the next row. The reds are 7 + 8
    // + 0 + 1 = 16, and the shift makes 4.
    const int sum = Byte(l0[0], 0) + Byte(l0[1], 0) + Byte(l0[8], 0) + Byte(l0[9], 0);
    EXPECT_EQ(Byte(textureSlots[41].levels[1][0], 0), sum >> 2);
    // Level 3 (1 x 1) averages level 2's two texels with themselves.
    const uint32_t* l2 = textureSlots[41].levels[2];
    // Level 2 is 2 x 1 and has no second row, so its single row counts twice to keep the divisor
    // at 4.
    EXPECT_EQ(Byte(textureSlots[41].levels[3][0], 0), (2 * Byte(l2[0], 0) + 2 * Byte(l2[1], 0)) >> 2);
    // LoadTextureFile frees every level after the upload.
    ASSERT_EQ(LoadTextureFile(42, WritePng(dir, "f.png", 256, 256, 4).c_str(), 1, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                              GL_LINEAR_MIPMAP_LINEAR),
              1);
    // The count outlives the texels, so a levelCount above 0 does not mean that the level pointers
    // can be read.
    EXPECT_EQ(textureSlots[42].levelCount, 9);
    for (int l = 0; l < 9; l++)
        EXPECT_EQ(textureSlots[42].levels[l], nullptr);
}

class TextureUploadGLTest : public GLTestBase
{
protected:
    TempDir dir;
    void SetUp() override
    {
        // This override replaces the base version, so the GL setup has to be called by hand before
        // the slots are reset.
        GLTestBase::SetUp();
        ResetTextureSlots();
    }
    void TearDown() override { ResetTextureSlots(); }
};

TEST_F(TextureUploadGLTest, NonSquareMipChainUploadsCompleteAndReadsBack)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // The slot needs its GL name before the load, since a slot without one is filled but not
    // uploaded.
    textureSlots[5].glTexture = name;
    const std::string path = WritePng(dir, "wide.png", 8, 2, 4);
    ASSERT_EQ(LoadTextureFileAlpha(5, path.c_str(), 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 77), 1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint w = 0, h = 0;
    // The queries act on the bound texture, so they rely on the load leaving slot 5's texture
    // bound. Level 3 is the last of 8 x 2.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    std::vector<uint32_t> texels(16);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(texels[i], textureSlots[5].levels[0][i]);
    EXPECT_EQ(Byte(texels[0], 3), 77);
    // Level count 0 only binds and sets the parameters.
    textureSlots[5].levelCount = 0;
    // Differs from the filter given at load time, so reading it back proves that this second call
    // set the parameter.
    textureSlots[5].minFilter = GL_NEAREST;
    UploadTexture(5, 0);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST);
    glDeleteTextures(1, &name);
}

}  // namespace
