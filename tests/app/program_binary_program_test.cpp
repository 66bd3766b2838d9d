// The real program keeps its drawing program's binary in the per-user
// folder at its first start and takes it from there at the next.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "draw/gl.h"
#include "draw/program_binary.h"
#include "support/gl_context.h"
#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

namespace {

// How long the program's log may stand still in its start-up before the
// test takes it for stuck: the wait goes on while it writes (WaitForLog).
constexpr int BINARY_STARTUP_MS = 240000;

// Starts the copy, waits for its first menu frame, ends it and returns its
// log ("" when it ended on its own or never showed the menu).
std::string RunToTheFirstMenuFrame(const ProgramCopy& copy)
{
    // The last run's log would tell of its frame before this run's starts.
    unlink(copy.log.c_str());
    pid_t pid = StartProgramCopy(copy, {}, SampleDataPath());
    if (pid <= 0)
        return "";
    bool ended = false;
    const bool shown = WaitForLog(copy.log, {"] First menu frame after "}, pid, BINARY_STARTUP_MS, &ended);
    if (ended)
        return "";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return shown ? ReadWholeFile(copy.log) : "";
}

}  // namespace

TEST(ProgramBinaryProgramTest, TheSecondStartTakesTheProgramKeptByTheFirst)
{
    // The tests' own context asks the same driver whether it gives binaries.
    const bool binaries = OpenTestGL(64, 64) && programBinaryFormats > 0;
    PrivateDisplay display;
    DisplayScope scope(display);
    REQUIRE_DISPLAY_TOOLS(!display.Name().empty());
    TempDir dir;
    ProgramCopy copy;
    ASSERT_TRUE(PrepareProgramCopy(&copy, dir.path(), ProgramPath())) << "velmora not built beside the tests";
    const std::string kept = copy.profile + "/" + PROGRAM_BINARY_FILE_NAME;

    const std::string first = RunToTheFirstMenuFrame(copy);
    ASSERT_FALSE(first.empty()) << ReadWholeFile(copy.out) << ReadWholeFile(copy.log);
    EXPECT_EQ(first.find("GL program taken from"), std::string::npos) << first;
    const std::string binary = ReadWholeFile(kept);
    if (!binaries) {
        EXPECT_TRUE(binary.empty());
        GTEST_SKIP() << "the driver offers no program binary format";
    }
    ASSERT_FALSE(binary.empty()) << first;

    const std::string second = RunToTheFirstMenuFrame(copy);
    ASSERT_FALSE(second.empty()) << ReadWholeFile(copy.out) << ReadWholeFile(copy.log);
    EXPECT_NE(second.find("] GL program taken from " + kept + "\r\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("Stored GL program"), std::string::npos) << second;
    EXPECT_EQ(ReadWholeFile(kept), binary);
}
