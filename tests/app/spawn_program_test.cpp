// The environment a copy of the program starts with: the least frame length
// of the test environment goes on to it, and a word the test gives wins.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/main_loop.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"

namespace {

// The environment /usr/bin/env printed when started as a copy would be.
std::string SpawnedEnvironment(const TempDir& dir, const std::vector<std::string>& env)
{
    const std::string out = dir.file("env.txt");
    const pid_t pid = SpawnProgram("/usr/bin/env", {}, dir.path(), out, env);
    EXPECT_GT(pid, 0);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return ReadWholeFile(out);
}

}  // namespace

TEST(SpawnProgramTest, TheLeastFrameLengthGoesOnToTheCopy)
{
    struct Case {
        const char* own;  // this process's value, nullptr for unset
        std::vector<std::string> env;
        const char* expected;  // the copy's word, nullptr for none
    };
    const Case cases[] = {
        {"16", {}, "VELMORA_FRAME_LEAST_MS=16"},
        {"16", {"VELMORA_FRAME_LEAST_MS=0"}, "VELMORA_FRAME_LEAST_MS=0"},
        {nullptr, {}, nullptr},
    };
    const char* before = std::getenv(FRAME_LEAST_MS_ENV);
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        if (c.own)
            setenv(FRAME_LEAST_MS_ENV, c.own, 1);
        else
            unsetenv(FRAME_LEAST_MS_ENV);
        TempDir dir;
        const std::string text = "\n" + SpawnedEnvironment(dir, c.env);
        const std::string word = std::string("\n") + FRAME_LEAST_MS_ENV + "=";
        const size_t at = text.find(word);
        if (c.expected == nullptr) {
            EXPECT_EQ(at, std::string::npos) << text;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at + 1, text.find('\n', at + 1) - at - 1), c.expected);
        EXPECT_EQ(text.find(word, at + 1), std::string::npos) << "given once: " << text;
    }
    if (before)
        setenv(FRAME_LEAST_MS_ENV, saved.c_str(), 1);
    else
        unsetenv(FRAME_LEAST_MS_ENV);
}

namespace {

// Whether the process has gone (or is only a zombie waiting for its new
// parent to collect it).
bool Gone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    stat >> pidText >> name >> state;
    return !stat || state == "Z" || state == "X";
}

}  // namespace

// A test killed by its time limit takes the copies it started with it: left
// running, they would load the machine for every test after it.
TEST(SpawnProgramTest, ACopyEndsWhenTheTestThatStartedItIsKilled)
{
    TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(fds[0]);
        const pid_t copy = SpawnProgram("/bin/sleep", {"600"}, dir.path(), dir.file("out.txt"), {});
        ssize_t written = write(fds[1], &copy, sizeof copy);
        (void)written;
        pause();
        _exit(0);
    }
    close(fds[1]);
    pid_t copy = -1;
    ASSERT_EQ(read(fds[0], &copy, sizeof copy), (ssize_t)sizeof copy);
    close(fds[0]);
    ASSERT_GT(copy, 0);
    EXPECT_FALSE(Gone(copy)) << "the copy did not start";
    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    // The kernel sends the signal as the test's process ends; its delivery
    // takes a scheduling of the copy, which a busy machine may put off.
    for (int i = 0; i < 600 && !Gone(copy); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool gone = Gone(copy);
    if (!gone)
        kill(copy, SIGKILL);
    EXPECT_TRUE(gone) << "the copy outlived the test that started it";
}

// A program that cannot be started is said at once, as a pid of -1.
TEST(SpawnProgramTest, AProgramThatCannotBeStartedGivesNoPid)
{
    TempDir dir;
    EXPECT_EQ(SpawnProgram(dir.file("no-such-program"), {}, dir.path(), dir.file("out.txt"), {}), -1);
    EXPECT_EQ(SpawnProgram("/bin/true", {}, dir.file("no-such-folder"), dir.file("out.txt"), {}), -1);
}
