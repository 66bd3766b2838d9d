// The screenshot as a player takes one: the program shows its main menu in a
// 320 x 180 window on a private X server, F12 is pressed, and scsht000.tga
// appears in the per-user folder, a 512 x 512 24-bit TGA whose lower-left
// corner is the menu's picture. Every wait is bounded; the program is killed
// when the test ends early.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/program_shots.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

namespace screenshot_program {

// The waits go on while the program runs and writes its log (WaitForLog):
// these are how long its log may stand still, which only a stuck program
// reaches; a busy machine's sanitizer build takes a minute and more over its
// start-up.
constexpr int STARTUP_MS = 240000;  // to the menu
constexpr int STEP_MS = 120000;     // the window found, the key pressed, the picture written
constexpr int STOP_MS = 10000;     // a stopping copy using no processor time, then killed
constexpr int POLL_MS = 100;
constexpr int WINDOW_W = 320;
constexpr int WINDOW_H = 180;
// The menu's background colour, red, green, blue.
const uint8_t MENU_BACKGROUND[3] = {9, 16, 21};

std::string DataDir()
{
    return SampleDataPath();
}

class ScreenshotProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (pid <= 0)
            return;
        // A copy that uses no processor time for STOP_MS is not stopping.
        StopPrograms({pid}, STOP_MS);
    }

    TempDir dir;
    PrivateDisplay display;
    pid_t pid = -1;
};

}  // namespace screenshot_program

using screenshot_program::ScreenshotProgramTest;
namespace sp = screenshot_program;

TEST_F(ScreenshotProgramTest, F12InTheMenuSavesThePictureIntoTheProfileFolder)
{
    DisplayScope use(display);
    REQUIRE_DISPLAY_TOOLS(true);
    ProgramCopy copy;
    ASSERT_TRUE(PrepareProgramCopy(&copy, dir.path(), ProgramPath()));
    dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
    ASSERT_EQ(copy.profile, dir.file("profile"));
    pid = StartProgramCopy(copy, {}, sp::DataDir(), {display.Env()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(copy.log, {"Startup complete: menu ready"}, pid, sp::STARTUP_MS)) << ReadWholeFile(copy.out);
    const std::string window = FindProgramWindow(pid, "^Velmora$", {copy.log, copy.out}, sp::STEP_MS);
    Deadline deadline(sp::STEP_MS * 3);
    ASSERT_FALSE(window.empty());
    const std::string shot = copy.profile + "/scsht000.tga";
    EXPECT_TRUE(ReadWholeFile(shot).empty()) << "a screenshot before the key";

    ASSERT_NE(PressKey(window, "F12", deadline), KEY_NOT_SENT);
    ASSERT_TRUE(WaitForLog(copy.log, {"Screenshot saved: " + shot}, pid, sp::STEP_MS)) << ReadWholeFile(copy.log);
    const std::string file = ReadWholeFile(shot);
    ASSERT_EQ(file.size(), 786450u);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x02, 24, 0};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ((uint8_t)file[i], header[i]) << "header byte " << i;
    // The window is the lower-left 320 x 180 of the picture: mostly the
    // menu's background, stored blue, green, red.
    int background = 0;
    for (int y = 0; y < sp::WINDOW_H; y++)
        for (int x = 0; x < sp::WINDOW_W; x++) {
            const size_t at = 18 + ((size_t)y * 512 + x) * 3;
            if ((uint8_t)file[at] == sp::MENU_BACKGROUND[2] && (uint8_t)file[at + 1] == sp::MENU_BACKGROUND[1] &&
                (uint8_t)file[at + 2] == sp::MENU_BACKGROUND[0])
                background++;
        }
    EXPECT_GT(background, sp::WINDOW_W * sp::WINDOW_H / 2);
    // Nothing is written into the shared data folder.
    EXPECT_TRUE(ReadWholeFile(sp::DataDir() + "/scsht000.tga").empty());
}
