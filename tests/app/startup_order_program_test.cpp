// The order of the real program's start-up: the first menu frame comes
// before the game pads and the sound device start (neither is needed to
// draw the menu), and both then start, as do the watchdog's status lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

namespace {

// How long the program's log may stand still in its start-up before the
// test takes it for stuck: the wait goes on while it writes (WaitForLog).
constexpr int ORDER_STARTUP_MS = 240000;
}  // namespace

TEST(StartupOrderProgramTest, TheMenuShowsBeforeThePadsAndTheSoundStartAndThenBothStart)
{
    PrivateDisplay display;
    DisplayScope scope(display);
    REQUIRE_DISPLAY_TOOLS(!display.Name().empty());
    TempDir dir;
    ProgramCopy copy;
    ASSERT_TRUE(PrepareProgramCopy(&copy, dir.path(), ProgramPath())) << "velmora not built beside the tests";
    // SDL's dummy sound driver (StartProgramCopy) opens a device as a real
    // one would; status lines every 100 ms.
    pid_t pid = StartProgramCopy(copy, {}, SampleDataPath(), {"VELMORA_STATUS_MS=100"});
    ASSERT_GT(pid, 0);
    bool ended = false;
    WaitForLog(copy.log, {"Startup complete: menu ready", "] STATUS: "}, pid, ORDER_STARTUP_MS, &ended);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    const std::string log = ReadWholeFile(copy.log);
    EXPECT_FALSE(ended) << ReadWholeFile(copy.out) << log;
    const char* const order[] = {
        "] Startup: SDL\r\n",
        "] First menu frame after ",
        "] Startup: game controllers\r\n",
        "] Startup: audio\r\n",
        "] Sound started: playback in blocks of 1024 frames, ",
        "] Startup complete: menu ready\r\n",
    };
    size_t previous = 0;
    for (const char* line : order) {
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        EXPECT_GT(at, previous) << line << " comes too early\n" << log;
        previous = at;
    }
    // Once each: neither starts a second time when the assets come.
    for (const char* line : {"] Startup: game controllers\r\n", "] Startup: audio\r\n", "] Sound started: "})
        EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("did not start"), std::string::npos) << log;
    EXPECT_NE(log.find("] STATUS: "), std::string::npos) << log;
}
