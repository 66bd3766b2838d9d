// The environment a copy of the program starts with: the least frame length
// of the test environment goes on to it, and a word the test gives wins.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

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
