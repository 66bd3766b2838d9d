// The real program started as a child process: start-up failures end with
// their message in the log and on stderr and a non-zero status, never with a
// dialog nobody can close (VELMORA_NO_DIALOGS=1, temporary profile).
#include "app/app_main.h"
#include "app/reset_everything.h"
#include "app/settings.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "net/replays.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"
#include "rules/game_reset.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"
#include "world/world_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct RunResult {
    bool exited = false;
    int status = -1;
    std::string log;
    std::string err;
};

// How long the program's log and error output may stand still before a run
// is given up as stuck: the run goes on while it runs and writes, however
// long a busy machine makes its start-up, up to PROGRAM_WAIT_LIMIT_MS.
constexpr int RUN_SILENCE_MS = 240000;

// Runs the program in cwd with extra environment entries ("NAME=value"; an
// entry "NAME=" alone removes NAME), for as long as it makes progress.
RunResult RunProgram(const std::string& cwd, const std::vector<std::string>& extraEnv,
                     const char* quitAfterLogLine = nullptr, const std::vector<std::string>& args = {})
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
        std::vector<std::string> words = args;
        std::vector<char*> argv{program.data()};
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (child < 0)
        return result;
    const auto start = std::chrono::steady_clock::now();
    auto grew = start;
    size_t written = 0;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        const std::string log = ReadWholeFile(cwd + "/velmora-tarvek-debug.log");
        if (quitAfterLogLine && log.find(quitAfterLogLine) != std::string::npos) {
            // SDL turns SIGTERM into a quit request, as closing the window would.
            kill(child, SIGTERM);
            quitAfterLogLine = nullptr;
        }
        const auto now = std::chrono::steady_clock::now();
        const size_t size = log.size() + ReadWholeFile(errPath).size();
        if (size != written) {
            written = size;
            grew = now;
        }
        if (now - grew > std::chrono::milliseconds(RUN_SILENCE_MS) ||
            now - start > std::chrono::milliseconds(PROGRAM_WAIT_LIMIT_MS)) {
            std::fprintf(stderr, "[ program test ] the program in %s was killed: its log stood still for %lld s\n",
                         cwd.c_str(),
                         (long long)std::chrono::duration_cast<std::chrono::seconds>(now - grew).count());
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

// The program enters the data folder before it reads its command line: a
// relative replay name is taken from the folder it was started in, as a
// player typing it means it.
TEST(CommandLine, ARelativeReplayNameIsTakenFromTheStartFolder)
{
    struct Case {
        const char* launch;
        std::string name;
        std::string expected;
    } cases[] = {
        {"/home/ann/games", "round7.vlp", "/home/ann/games/round7.vlp"},
        {"/home/ann/games", "saved/round7.vlp", "/home/ann/games/saved/round7.vlp"},
        {"/home/ann/games", "../round7.vlp", "/home/ann/games/../round7.vlp"},
        {"/home/ann/games", "/srv/replays/round7.vlp", "/srv/replays/round7.vlp"},
        {"", "round7.vlp", "round7.vlp"},   // the start folder unknown: as given
        // A name that would not fit whole is refused, never cut to another.
        {"/home/ann/games", std::string(500, 'r'), ""},
    };
    char savedLaunch[sizeof launchDir];
    std::memcpy(savedLaunch, launchDir, sizeof launchDir);
    for (const Case& c : cases) {
        ResetStartupState();
        std::snprintf(launchDir, sizeof launchDir, "%s", c.launch);
        std::string name = c.name;
        std::vector<char*> argv = {const_cast<char*>("velmora"), const_cast<char*>("-replay"), name.data()};
        ParseCommandLine((int)argv.size(), argv.data());
        EXPECT_EQ(std::string(replayOption), c.expected) << c.launch << " + " << c.name.substr(0, 40);
    }
    std::memcpy(launchDir, savedLaunch, sizeof launchDir);
    ResetStartupState();
}

// ---- The window with the default video settings ----------------------------

// A window maker that fails on chosen requests, recording each request.
struct FakeWindowMaker {
    static std::vector<DisplayRequest> requests;
    static int failWhenDepthIsNot;   // fail unless depthBits equals this (0: never)
    static int failure;              // what a failed attempt returns
    static int Make()
    {
        requests.push_back(displayRequest);
        if (failWhenDepthIsNot != 0 && displayRequest.depthBits != failWhenDepthIsNot)
            return failure;
        return STARTUP_WINDOW_OK;
    }
};
std::vector<DisplayRequest> FakeWindowMaker::requests;
int FakeWindowMaker::failWhenDepthIsNot = 0;
int FakeWindowMaker::failure = STARTUP_WINDOW_NO_WINDOW;

class WindowFallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStartupState();
        ClearSettingsValues();
        SetDefaultSettings();
        FakeWindowMaker::requests.clear();
        startupWindowMaker = FakeWindowMaker::Make;
    }
    void TearDown() override
    {
        ResetStartupState();
        ClearSettingsValues();
        fullscreenActive = 0;
    }
    // Settings as config.txt left them, put where start-up reads them.
    void Start(int width, int depth, int port)
    {
        screenWidth = width;
        depthBits = depth;
        gamePort = port;
        CopyScreenSettings();
    }
};

TEST_F(WindowFallback, ASecondAttemptUsesTheDefaultsAndKeepsTheOtherSettings)
{
    struct Case {
        const char* name;
        int width, depth;       // the player's settings
        int failDepthIsNot;     // the maker fails unless depthBits is this (0: never fails)
        int failure;
        int expectedResult;
        size_t expectedAttempts;
    } cases[] = {
        {"first attempt works", 1920, 32, 0, STARTUP_WINDOW_NO_WINDOW, STARTUP_WINDOW_OK, 1},
        {"no window, the defaults work", 1920, 32, 24, STARTUP_WINDOW_NO_WINDOW, STARTUP_WINDOW_OK, 2},
        {"no context, the defaults work", 1920, 16, 24, STARTUP_WINDOW_NO_CONTEXT, STARTUP_WINDOW_OK, 2},
        {"the defaults fail too", 1920, 32, 99, STARTUP_WINDOW_NO_CONTEXT, STARTUP_WINDOW_NO_CONTEXT, 2},
        // Nothing to replace: trying the same request again would fail again.
        {"the defaults already failed", 1024, 24, 99, STARTUP_WINDOW_NO_WINDOW, STARTUP_WINDOW_NO_WINDOW, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        FakeWindowMaker::failWhenDepthIsNot = c.failDepthIsNot;
        FakeWindowMaker::failure = c.failure;
        Start(c.width, c.depth, 27600);
        EXPECT_EQ(CreateStartupWindowWithFallback(), c.expectedResult) << c.name;
        ASSERT_EQ(FakeWindowMaker::requests.size(), c.expectedAttempts) << c.name;
        const DisplayRequest& first = FakeWindowMaker::requests.front();
        EXPECT_EQ(first.width, c.width) << c.name;
        EXPECT_EQ(first.depthBits, c.depth) << c.name;
        if (c.expectedAttempts == 2) {
            const DisplayRequest& second = FakeWindowMaker::requests.back();
            EXPECT_EQ(second.width, DEFAULT_SCREEN_WIDTH) << c.name;
            EXPECT_EQ(second.height, DEFAULT_SCREEN_HEIGHT) << c.name;
            EXPECT_EQ(second.depthBits, DEFAULT_DEPTH_BITS) << c.name;
            EXPECT_EQ(second.stencilBits, DEFAULT_STENCIL_BITS) << c.name;
            EXPECT_EQ(second.fullscreen, 0) << c.name;
            // The settings saved at the end are the ones the window was made with.
            EXPECT_EQ(screenWidth, DEFAULT_SCREEN_WIDTH) << c.name;
            EXPECT_EQ(depthBits, DEFAULT_DEPTH_BITS) << c.name;
        } else {
            EXPECT_EQ(screenWidth, c.width) << c.name;
            EXPECT_EQ(depthBits, c.depth) << c.name;
        }
        EXPECT_EQ(gamePort, 27600) << c.name;
    }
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
                                          "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY=off"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("] OpenGL Error: Version 3.3 or greater required\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] OpenGL Error: Version: 3.2\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.err.find("Version 3.3 or greater required"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("] Tarvek returned with exit code 1. Last step: Startup: window and OpenGL context\r\n"),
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
                              "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY=off"},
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
    EXPECT_NE(r.log.find("] Startup: settings\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] Tarvek returned with exit code 1. Last step: Startup: window and OpenGL context\r\n"),
              std::string::npos)
        << r.log;
}

TEST_F(ProgramStartup, MissingDataFolderEndsWithAClearMessage)
{
    const std::string missing = cwd.file("no-such-data");
    RunResult r = RunProgram(cwd.path(), {"VELMORA_DATA_DIR=" + missing, "VELMORA_NO_DIALOGS=1",
                                          "VELMORA_PROFILE_DIR=" + profile.path()});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.log.find("] Error: Couldn't open the data folder\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] Error: " + missing + ": No such file or directory\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("Last step: Startup: data folder\r\n"), std::string::npos) << r.log;
}

TEST_F(ProgramStartup, WithoutFontsTheProgramSaysSoInsteadOfAMenuWithoutText)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    TempDir data;   // an empty data folder
    RunResult r = RunProgram(cwd.path(), {display.Env(), "VELMORA_DATA_DIR=" + data.path(), "VELMORA_NO_DIALOGS=1",
                                          "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY=off"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.status, 0);
    for (const char* name : {"vcr", "osd-white", "rockwell", "fixedsys", "overpass"})
        EXPECT_NE(r.log.find(std::string("] Picture font/") + name + ".png: No such file or directory\r\n"),
                  std::string::npos)
            << name << "\n" << r.log;
    EXPECT_NE(r.log.find("] Error: No font could be loaded from " + data.path() + "/font\r\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.err.find("No font could be loaded"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("Last step: Startup: fonts\r\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("menu ready"), std::string::npos) << r.log;
}

// The sample data set's fonts and textures copied into a folder the test may
// spoil; empty when the sample data is not at hand.
std::string CopySampleData(const TempDir& into)
{
    const char* sample = std::getenv("VELMORA_DATA_DIR");
    namespace fs = std::filesystem;
    std::error_code error;
    if (!sample || !fs::is_directory(fs::path(sample) / "font", error))
        return "";
    for (const char* folder : {"font", "texture"})
        fs::copy(fs::path(sample) / folder, fs::path(into.path()) / folder, fs::copy_options::recursive, error);
    return error ? "" : into.path();
}

TEST_F(ProgramStartup, BrokenFontFilesAreLoggedAndTheMenuKeepsItsText)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    TempDir data;
    if (CopySampleData(data).empty())
        GTEST_SKIP() << "no sample data (VELMORA_DATA_DIR)";
    // The menu's font is the 44-byte picture the image fuzz target found (a
    // sanitizer build stopped on it), another font lacks its widths, and the
    // cursor is gone.
    std::string crash = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                        std::string("\0\0\0\x01\0\0\0\x01\x08\0\0\0\0", 13) + std::string(4, '\0') +
                        std::string("\0\0\0\0IDAT\0\0\0", 11);
    ASSERT_EQ(crash.size(), 44u);
    data.write("font/rockwell.png", crash);
    std::filesystem::remove(data.file("font/vcr.csv"));
    std::filesystem::remove(data.file("texture/mouse01.png"));
    RunResult r = RunProgram(cwd.path(),
                             {display.Env(), "VELMORA_DATA_DIR=" + data.path(), "VELMORA_NO_DIALOGS=1",
                              "VELMORA_PROFILE_DIR=" + profile.path(), "VELMORA_LOCAL_IDENTITY=off"},
                             "Startup complete: menu ready");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("] Picture font/rockwell.png refused: the first image-data chunk is empty\r\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("] Font widths font/vcr.csv: missing"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] Picture texture/mouse01.png: No such file or directory\r\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("] 4 of 5 fonts loaded\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] The menu font (slot 2) is not loaded: the menus use slot 0\r\n"), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("Startup complete: menu ready"), std::string::npos) << r.log;
}

// A replay recorded here is watched by the program given "-replay": it loads
// the file, reads the header's mode and map, builds that level and plays.
TEST_F(ProgramStartup, TheProgramWatchesAReplayFile)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    TempDir data;
    if (CopySampleData(data).empty())
        GTEST_SKIP() << "no sample data (VELMORA_DATA_DIR)";
    ResetEverything();
    std::vector<uint8_t> buffer(REPLAY_BUFFER_BYTES);
    uint8_t* const savedBuffer = replayBuffer;
    const int32_t savedCapacity = replayCapacity;
    replayBuffer = buffer.data();
    replayCapacity = REPLAY_BUFFER_BYTES;
    isHost = 1;
    gameMode = GAME_MODE_PRACTICE;
    std::snprintf(mapName, MAP_NAME_SIZE, "%s", PRACTICE_DEFAULT_MAP);
    for (int tick = 1; tick <= 200; tick++) {
        humans[0].inUse = 1;
        humans[0].health = 100;
        humans[0].playerIndex = -1;
        humans[0].vehicleIndex = -1;
        humans[0].position = Vec3{0.1f * tick, 2, 0};
        snapshotTick += 1;
        BuildWorldSnapshot();
        RecordReplayFrame();
    }
    replayPendingSaves = 1;
    const std::string folder = cwd.path() + "/";
    const int number = WritePendingReplay(folder.c_str());
    replayBuffer = savedBuffer;
    replayCapacity = savedCapacity;
    ResetEverything();
    ASSERT_EQ(number, 1);

    RunResult r = RunProgram(cwd.path(),
                             {display.Env(), "VELMORA_DATA_DIR=" + data.path(), "SDL_AUDIODRIVER=dummy",
                              "VELMORA_NO_DIALOGS=1", "VELMORA_PROFILE_DIR=" + profile.path(),
                              "VELMORA_LOCAL_IDENTITY=off"},
                             "Generating game finished", {"-replay", cwd.file("replay001.vlp")});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("Replay selected: load the file and start the viewer"), std::string::npos) << r.log;
    // The replay itself is taken (the small data set's missing models are
    // refused on their own lines).
    EXPECT_EQ(r.log.find("] Replay " + cwd.file("replay001.vlp") + " refused"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("map=sample"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Generating game finished"), std::string::npos) << r.log;
}

// Values no window can have are brought into range; a window the driver still
// cannot make is made with the default video settings, and the player's other
// settings stay.
TEST_F(ProgramStartup, ImpossibleVideoSettingsStillGiveAWindow)
{
    PrivateDisplay display;
    if (!display.Usable())
        GTEST_SKIP() << "needs Xvfb or a display";
    profile.write("config.txt", "depthbits=64\r\nscreenwidth=100000\r\nstencilbits=99\r\nport=27600\r\n");
    RunResult r = RunProgram(cwd.path(),
                             {display.Env(), "VELMORA_NO_DIALOGS=1", "VELMORA_PROFILE_DIR=" + profile.path(),
                              "VELMORA_LOCAL_IDENTITY=off"},
                             "Startup complete: menu ready");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_NE(r.log.find("] config.txt line 1: depthbits=64 is outside 16..32 (what a window can have); 32 is used\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] config.txt line 2: screenwidth=100000 is outside 320..16384 (what a window can have); 16384 is used\r\n"),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("Startup complete: menu ready"), std::string::npos) << r.log;
    std::string saved = ReadWholeFile(profile.file("config.txt"));
    EXPECT_NE(saved.find("\r\nport=27600\r\n"), std::string::npos) << saved;
    // Whichever attempt made the window, the saved values are ones it can have.
    const bool replaced = r.log.find("trying the defaults: ") != std::string::npos;
    EXPECT_NE(saved.find(replaced ? "\r\ndepthbits=24\r\n" : "\r\ndepthbits=32\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(replaced ? "screenwidth=1024\r\n" : "screenwidth=16384\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nstencilbits=8\r\n"), std::string::npos) << saved;
}

} // namespace
