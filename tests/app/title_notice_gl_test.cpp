// The main menu tells the player, under the title, that nothing is saved this
// run while the per-user folder is closed to saves (another copy holds it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/menu_screens.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/view.h"
#include "foundation/profile_lock.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"

namespace {

class TitleNoticeTest : public GLTestBase
{
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        StartTestDrawLayer();
        BindTestFramebuffer();
        ZDBegin2D();
        ASSERT_TRUE(data.ok());
        ASSERT_EQ(LoadBitmapFont(0, "vcr", 0), 1);
        currentFont = 0;
        ResetProfileLock();
    }
    void TearDown() override
    {
        ResetProfileLock();
        ZDResetDrawLayer();
    }
    // Pixels of the notice's colour in the band under the title.
    static int NoticePixels()
    {
        ClearTestFramebuffer(0, 0, 0, 0);
        DrawTitleText();
        ZDFlushBatch();
        return CountTestPixelsRgb(0, 236, 1024, 256, TestPixel{255, 204, 77, 255}, 60);
    }
    DataDirScope data;
};

TEST_F(TitleNoticeTest, TheNoticeShowsOnlyWhileTheFolderIsClosed)
{
    EXPECT_EQ(NoticePixels(), 0);
    CloseProfileFolder("/profile", "another copy of the program is using the per-user folder");
    EXPECT_GT(NoticePixels(), 100);
    ResetProfileLock();
    EXPECT_EQ(NoticePixels(), 0);
}

}  // namespace
