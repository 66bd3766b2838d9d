// The real program started as a child process: start-up failures end with
// their message in the log and on stderr and a non-zero status, never with a
// dialog nobody can close (VELMORA_NO_DIALOGS=1, temporary profile).
#include "app/app_main.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string ProgramPath()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = 0;
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../src/client/velmora";
}

struct RunResult {
    bool exited = false;
    int status = -1;
    std::string log;
    std::string err;
};

// Runs the program in cwd with extra environment entries ("NAME=value"; an
// entry "NAME=" alone removes NAME), bounded to 60 seconds.
RunResult RunProgram(const std::string& cwd, const std::vector<std::string>& extraEnv,
                     const char* quitAfterLogLine = nullptr)
{
    RunResult result;
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extraEnv)
            if (x.substr(0, x.find('=')) == name)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    for (const std::string& x : extraEnv)
        if (x.back() != '=')
            env.push_back(x);
    // In the sanitizer build the desktop bus and the GL driver that SDL loads
    // leave blocks behind in libraries the leak checker cannot attribute
    // (without a sound driver SDL reaches the bus); the program's own code is
    // leak-checked by the unit tests in this process.
    bool asanSet = false;
    for (std::string& s : env)
        if (s.rfind("ASAN_OPTIONS=", 0) == 0) {
            s += ":detect_leaks=0";
            asanSet = true;
        }
    if (!asanSet)
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string program = ProgramPath();
    std::string errPath = cwd + "/stderr.txt";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        char* argv[] = {program.data(), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    if (child < 0)
        return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (quitAfterLogLine && ReadWholeFile(cwd + "/velmora-tarvek-debug.log").find(quitAfterLogLine) !=
                                    std::string::npos) {
            // SDL turns SIGTERM into a quit request, as closing the window would.
            kill(child, SIGTERM);
            quitAfterLogLine = nullptr;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.log = ReadWholeFile(cwd + "/velmora-tarvek-debug.log");
    result.err = ReadWholeFile(errPath);
    return result;
}

TEST(CommandLine, SwitchesAreExactAndTest2IsAlwaysOn)
{
    struct Case {
        std::vector<const char*> args;
        int test1;
    } cases[] = {
        {{"velmora"}, 0},
        {{"velmora", "-test2"}, 0},
        {{"velmora", "-test1", "-test2"}, 1},
        {{"velmora", "-test1x"}, 0},
        {{"velmora", "-TEST1"}, 0},
        {{"velmora", "other", "-test1"}, 1},
    };
    for (const Case& c : cases) {
        ResetStartupState();
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        ParseCommandLine((int)argv.size(), argv.data());
        EXPECT_EQ(test1Option, c.test1) << c.args.size();
        EXPECT_EQ(test2Option, 1);
    }
    ResetStartupState();
}

class ProgramStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(ProgramPath().c_str(), X_OK) != 0)
            GTEST_SKIP() << "program not built: " << ProgramPath();
    }
    TempDir cwd;
    TempDir profile;
};

TEST_F(ProgramStartup, OpenGLBelow33EndsWithTheVersionError)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    RunResult r = RunProgram(cwd.path(), {display.Env(), "MESA_GL_VERSION_OVERRIDE=3.2", "VELMORA_NO_DIALOGS=1",
                                          "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY="});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("] OpenGL Error: Version 3.3 or greater required\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] OpenGL Error: Version: 3.2\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.err.find("Version 3.3 or greater required"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("] Tarvek returned with exit code 1. Last step: " STARTUP_STAGE_TEXT "\r\n"),
              std::string::npos)
        << r.log;
    // Start-up stopped before the main loop and wrote no settings.
    EXPECT_EQ(r.log.find("client main loop"), std::string::npos);
    EXPECT_TRUE(ReadWholeFile(profile.file("config.txt")).empty());
}

TEST_F(ProgramStartup, WithoutSoundTheGameStartsAndSavesOnQuit)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    profile.write("config.txt", "joystick=0\r\nport=27600\r\n");
    RunResult r = RunProgram(cwd.path(),
                             {display.Env(), "SDL_AUDIODRIVER=no-such-driver", "VELMORA_NO_DIALOGS=1",
                              "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY="},
                             "Startup complete: menu ready");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("] Tarvek returned with exit code 0."), std::string::npos) << r.log;
    std::string saved = ReadWholeFile(profile.file("config.txt"));
    // Gamepads are always polled: the saved file says so.
    EXPECT_NE(saved.find("\r\njoystick=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nport=27600\r\n"), std::string::npos) << saved;
    // The administrator password is never written to the log.
    size_t at = saved.find("adminpassword=");
    ASSERT_NE(at, std::string::npos);
    std::string password = saved.substr(at + 14, saved.find("\r\n", at) - at - 14);
    ASSERT_EQ(password.size(), 16u);
    EXPECT_EQ(r.log.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
}

TEST_F(ProgramStartup, NoDisplayEndsWithTheWindowError)
{
    RunResult r = RunProgram(cwd.path(), {"DISPLAY=:4097", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11",
                                          "VELMORA_NO_DIALOGS=1", "VELMORA_PROFILE_DIR=" + profile.path()});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("] Error: Couldn't create window\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] Startup step: settings\r\n"), std::string::npos) << r.log;
}

} // namespace
