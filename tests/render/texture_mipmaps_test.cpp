// The CPU mip chains of the drawing layer's texture slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "draw/texture.h"
#include "gpu/texture_mipmaps.h"

namespace {

class TextureMipmapsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int slot : {0, 5})
            Clear(slot);
    }
    // Slot with a level 0 of w x h pixels and nothing else.
    static ZDTexture* Make(int slot, int w, int h)
    {
        Clear(slot);
        ZDTexture* t = &zdTextures[slot];
        t->width = w;
        t->height = h;
        t->mipLevels = 1;
        t->pixels[0] = static_cast<uint32_t*>(std::malloc((size_t)w * h * 4));
        for (int i = 0; i < w * h; i++)
            t->pixels[0][i] = 0xFF000000u | (uint32_t)(i * 40);
        return t;
    }
    static void Clear(int slot)
    {
        ZDTexture* t = &zdTextures[slot];
        for (int l = 0; l < ZD_TEXTURE_MAX_LEVELS; l++)
            std::free(t->pixels[l]);
        std::memset(t, 0, sizeof *t);
    }
};

}  // namespace

// Each level halves the sides down to 1 x 1; a side of 1 stays 1. Slot 0
// is a slot like any other.
TEST_F(TextureMipmapsTest, ChainsGoDownToOnePixel)
{
    const struct
    {
        int slot, w, h, levels;
    } cases[] = {{0, 1, 4, 3}, {5, 8, 2, 4}, {5, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ZDTexture* t = Make(c.slot, c.w, c.h);
        BuildLibraryTextureMipmaps(c.slot);
        EXPECT_EQ(t->mipLevels, c.levels);
        for (int l = 0; l < ZD_TEXTURE_MAX_LEVELS; l++)
            EXPECT_EQ(t->pixels[l] != nullptr, l < c.levels) << "level " << l;
    }
}

// A side that is not a power of two leaves the slot as it was.
TEST_F(TextureMipmapsTest, SidesNotPowersOfTwoGetNoChain)
{
    for (int w : {3, 0}) {
        ZDTexture* t = Make(5, w == 0 ? 4 : w, 4);
        t->width = w;
        BuildLibraryTextureMipmaps(5);
        EXPECT_EQ(t->mipLevels, 1) << w;
        EXPECT_EQ(t->pixels[1], nullptr) << w;
    }
}
