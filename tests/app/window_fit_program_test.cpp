// The first start of the real program on a display without a window
// manager (an X server of its own, as a bare X session has): no window-mode
// file beside the program asks for full screen, which nothing carries out
// there, so the program starts in a window that fits the display and its
// log says why the window is smaller than config.txt asks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

namespace {
// How long the program's log may stand still in its start-up before the
// test takes it for stuck: the wait goes on while it writes (WaitForLog).
constexpr int FIT_STARTUP_MS = 240000;
}  // namespace

TEST(WindowFitProgramTest, AFirstStartWithoutAWindowManagerOpensAWindowThatFits)
{
    PrivateDisplay display;
    DisplayScope scope(display);
    REQUIRE_DISPLAY_TOOLS(!display.Name().empty());
    TempDir dir;
    ProgramCopy copy;
    ASSERT_TRUE(PrepareProgramCopy(&copy, dir.path(), ProgramPath())) << "velmora not built beside the tests";
    // A first start: no window-mode file beside the program (desktop full
    // screen), and a window as large as the whole display asked for.
    ASSERT_EQ(unlink((copy.bin + "/tarvek-window.ini").c_str()), 0);
    std::ofstream(copy.profile + "/config.txt", std::ios::binary) << "screenwidth=1280\r\nscreenheight=720\r\n";
    pid_t pid = StartProgramCopy(copy, {}, SampleDataPath());
    ASSERT_GT(pid, 0);
    bool ended = false;
    WaitForLog(copy.log, {"Startup complete: menu ready"}, pid, FIT_STARTUP_MS, &ended);
    // The window's look-ups, from the end of the start-up however long it took.
    Deadline deadline(FIT_STARTUP_MS);
    const std::string log = ReadWholeFile(copy.log);
    EXPECT_FALSE(ended) << ReadWholeFile(copy.out) << log;
    EXPECT_NE(log.find("Startup complete: menu ready"), std::string::npos) << log;

    // The window the X server has: the windowed size, cut to three quarters
    // of the 1280 x 720 display, not a full-screen picture in a smaller one.
    const std::string window = FindProgramWindow(pid, "^Velmora$", {copy.log, copy.out}, FIT_STARTUP_MS);
    int w = 0, h = 0;
    EXPECT_TRUE(!window.empty() && GetWindowSize(window, &w, &h, deadline.Cap(X11_COMMAND_MS))) << log;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    EXPECT_NE(log.find("Window 1280x720 is larger than three quarters of the display (1280x720): the windowed size "
                       "is 960x540"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Full-screen mode 1 did not take: no window manager runs on this display, and the window "
                       "stayed 1280x720 at 16,16 on the display's 1280x720 at 0,0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Window 960x540, mode 0"), std::string::npos) << log;
    // Nothing was chosen by the player: the file stays unwritten, so a start
    // under a window manager still opens in full screen.
    EXPECT_TRUE(ReadWholeFile(copy.bin + "/tarvek-window.ini").empty());
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
