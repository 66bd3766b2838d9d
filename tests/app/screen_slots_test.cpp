// Item screen slots: assignment, release, redraw rules, the full table and
// the record reused by an item of the same type between two frames.

#include <gtest/gtest.h>

#include <vector>

#include "app/screen_slots.h"
#include "draw/gl.h"
#include "gpu/texture_table.h"
#include "items/item.h"
#include "models/asset_loading.h"
#include "render/procedural_textures.h"
#include "render/screen_textures.h"
#include "support/draw_layer.h"
#include "support/gl_context.h"

namespace {

class ScreenSlotTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetScreenSlots();
        for (Item& it : items) {
            it.inUse = 0;
            it.type = 0;
            it.screenSlot = -1;
            it.screenUpToDate = 0;
        }
    }
    // What item creation does for these fields.
    static void Create(int i, int type)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].screenSlot = -1;
        items[i].screenUpToDate = 0;
    }
    static int SlotsInUse()
    {
        int n = 0;
        for (const ScreenSlot& s : screenSlots)
            n += s.inUse != 0;
        return n;
    }
};

}  // namespace

TEST_F(ScreenSlotTest, ScreenItemsTakeSlotsAndAreDrawnOnce)
{
    Create(5, ITEM_NEWSPAPER);
    Create(6, ITEM_CASH);
    Create(9, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 0);
    EXPECT_EQ(items[6].screenSlot, -1);
    EXPECT_EQ(items[9].screenSlot, 1);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(screenSlots[1].item, 9);
    EXPECT_EQ(screenSlots[1].itemType, ITEM_COMPUTER);
    EXPECT_EQ(FindFreeScreenSlot(), 2);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_MEMO), 1);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_ARCADE), 1);
    EXPECT_EQ(ItemTypeHasScreen(ITEM_BRIEFCASE), 0);

    // Marked out of date by its own code, a newspaper is drawn again.
    items[5].screenUpToDate = 0;
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(items[5].screenSlot, 0);
}

TEST_F(ScreenSlotTest, FreedItemReleasesItsSlot)
{
    Create(5, ITEM_MEMO);
    UpdateScreenSlots();
    items[5].inUse = 0;
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, -1);
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(ScreenSlotTest, ReuseByAnotherTypeTakesAFreshSlotInTheSameFrame)
{
    Create(5, ITEM_NEWSPAPER);
    UpdateScreenSlots();
    // Freed and taken again by a computer between two frames.
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 1);  // assigned before the old one was released
    EXPECT_EQ(screenSlots[0].inUse, 0);
    EXPECT_EQ(screenSlots[1].itemType, ITEM_COMPUTER);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(SlotsInUse(), 1);
}

TEST_F(ScreenSlotTest, ReuseBySameTypeLeavesNoStaleSlot)
{
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    ASSERT_EQ(items[5].screenSlot, 0);
    // Freed and taken again by another computer between two frames: the new
    // item gets its own slot and is drawn from scratch; the old slot goes.
    Create(5, ITEM_COMPUTER);
    UpdateScreenSlots();
    EXPECT_EQ(items[5].screenSlot, 1);
    EXPECT_EQ(screenSlots[0].inUse, 0);
    EXPECT_EQ(screenSlots[1].inUse, 1);
    EXPECT_EQ(items[5].screenUpToDate, 1);
    EXPECT_EQ(SlotsInUse(), 1);
    // Repeated many times, nothing leaks.
    for (int n = 0; n < 1000; n++) {
        Create(5, ITEM_COMPUTER);
        UpdateScreenSlots();
    }
    EXPECT_EQ(SlotsInUse(), 1);
}

TEST_F(ScreenSlotTest, The257thItemWaitsForAFreeSlot)
{
    for (int i = 0; i < 257; i++)
        Create(i, ITEM_NEWSPAPER);
    UpdateScreenSlots();
    EXPECT_EQ(SlotsInUse(), 256);
    EXPECT_EQ(items[255].screenSlot, 255);
    EXPECT_EQ(items[256].screenSlot, -1);
    EXPECT_EQ(FindFreeScreenSlot(), -1);
    UpdateScreenSlots();
    EXPECT_EQ(items[256].screenSlot, -1);

    items[17].inUse = 0;
    UpdateScreenSlots();  // released this frame (after the assign step)
    EXPECT_EQ(items[256].screenSlot, -1);
    UpdateScreenSlots();  // taken the next frame
    EXPECT_EQ(items[256].screenSlot, 17);
    EXPECT_EQ(items[256].screenUpToDate, 1);
}

TEST_F(ScreenSlotTest, ResetFreesEverySlot)
{
    Create(1, ITEM_MEMO);
    UpdateScreenSlots();
    ResetScreenSlots();
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(FindFreeScreenSlot(), 0);
}

namespace {

// The slots drawn for real: each screen's texture slot is prepared by its
// renderer at the renderer's size, and the arcade's picture is read back.
class ScreenSlotDrawTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        StartTestDrawLayer();
        ResetTextureSlots();
        AdoptLibraryTextureNames();
        ResetProceduralTextures();
        AssignProceduralTextureSlots();
        GenerateGlyphAtlasTexture(glyphAtlasTexture);
        ResetTextureFramebuffer();
        AssignScreenTextureSlots();
        ResetScreenSlots();
        ResetItemTables();
        BindTestFramebuffer();
        // An error an earlier test left unread is not this test's.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        ResetScreenSlots();
        ResetItemTables();
        ResetTextureSlots();
        BindTestFramebuffer();
    }
    static void Create(int i, int type)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].screenSlot = -1;
        items[i].screenUpToDate = 0;
    }
    // Marks the slot's texture as not drawn since.
    static void Forget(int screenSlot) { textureSlots[screenTextures[screenSlot]].width = 7; }
    static int Width(int screenSlot) { return textureSlots[screenTextures[screenSlot]].width; }
    // White texels of the arcade's moving sprite row (y 128..160 from the top).
    static int SpriteTexelsAt(int screenSlot, int x0, int x1)
    {
        std::vector<uint8_t> t(512 * 512 * 4);
        glBindTexture(GL_TEXTURE_2D, textureSlots[screenTextures[screenSlot]].glTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        int n = 0;
        for (int y = 128; y < 160; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* p = &t[((size_t)(511 - y) * 512 + x) * 4];
                n += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return n;
    }
};

}  // namespace

// Each screen is drawn by its own renderer in the frame it gets its slot;
// after that the arcade is drawn every frame and the others only when out
// of date.
TEST_F(ScreenSlotDrawTest, EachRendererRunsInItsFramesOnly)
{
    Create(2, ITEM_NEWSPAPER);
    Create(3, ITEM_MEMO);
    Create(4, ITEM_COMPUTER);
    Create(5, ITEM_ARCADE);
    items[5].count = 0;
    UpdateScreenSlots();
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const int sizes[4] = {DOCUMENT_TEXTURE_SIZE, DOCUMENT_TEXTURE_SIZE, SCREEN_TEXTURE_SIZE, SCREEN_TEXTURE_SIZE};
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(Width(s), sizes[s]) << "slot " << s;
    // The arcade's sprite starts at x 16.
    EXPECT_GT(SpriteTexelsAt(3, 16, 48), 200);
    EXPECT_EQ(SpriteTexelsAt(3, 216, 248), 0);

    // The next frame: only the arcade is drawn again, its sprite moved on
    // with the machine's counter.
    for (int s = 0; s < 4; s++)
        Forget(s);
    items[5].count = 200;
    UpdateScreenSlots();
    EXPECT_EQ(Width(0), 7);
    EXPECT_EQ(Width(1), 7);
    EXPECT_EQ(Width(2), 7);
    EXPECT_EQ(Width(3), SCREEN_TEXTURE_SIZE);
    EXPECT_EQ(SpriteTexelsAt(3, 16, 48), 0);
    EXPECT_GT(SpriteTexelsAt(3, 216, 248), 200);

    // A memo out of date is drawn again, at its renderer's size.
    items[3].screenUpToDate = 0;
    UpdateScreenSlots();
    EXPECT_EQ(Width(1), DOCUMENT_TEXTURE_SIZE);
    EXPECT_EQ(Width(0), 7);
}
