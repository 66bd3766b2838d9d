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
        ZDResetDrawLayer();
        ZDInit(0);
        windowWidth = drawableWidth = renderWidth = 1024;
        windowHeight = drawableHeight = renderHeight = 576;
        virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
        virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
        BindTestFramebuffer();
        ZDBegin2D();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_EQ(chdir(data && data[0] ? data : "data"), 0);
        ASSERT_EQ(LoadBitmapFont(0, "vcr", 0), 1);
        currentFont = 0;
        ResetProfileLock();
    }
    void TearDown() override
    {
        ResetProfileLock();
        ZDResetDrawLayer();
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
    }
    // Pixels of the notice's colour in the band under the title.
    static int NoticePixels()
    {
        ClearTestFramebuffer(0, 0, 0, 0);
        DrawTitleText();
        ZDFlushBatch();
        return CountTestPixelsRgb(0, 236, 1024, 256, TestPixel{255, 204, 77, 255}, 60);
    }
    std::string previous;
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
