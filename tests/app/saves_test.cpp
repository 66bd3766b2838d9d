// Saving and reading the player's files: a save that fails keeps every
// file whole (and the next start the same player), files of the per-user
// folder are private whatever the umask, special files are never read, and
// a per-user folder or identity that cannot be kept is told in the log.
#include "app/app_main.h"
#include "app/ini_file.h"
#include "app/rule_files.h"
#include "app/settings.h"
#include "app/steam_layer.h"
#include "app/window_mode.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/settings_values.h"
#include "foundation/text_file.h"
#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

bool IsFifo(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

int ModeBits(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 0777) : -1;
}

const char* const PROFILE_FILES[] = {CONFIG_FILE_NAME, WORLD_CONFIG_FILE_NAME, ROUND_CONFIG_FILE_NAME,
                                     VERSUS_CONFIG_FILE_NAME};

// The per-user folder in a temporary folder and the console writing to a log
// of its own (quiet on stderr), so that the lines a failure writes can be
// counted.
class PlayerFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saveFailWriteAt = -1;
        ClearSettingsValues();
        ClearRuleConfigs();
        ClearTextFileState();
        ResetSteamLayer();
        unsetenv(LOCAL_IDENTITY_ENV);
        std::snprintf(profileDir, sizeof profileDir, "%s", profile.path().c_str());
        fullscreenActive = 0;
        vl_debug_reset();
        logPath = logDir.file("player.log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
    }
    void TearDown() override
    {
        saveFailWriteAt = -1;
        StopConsole();
        vl_debug_reset();
        unsetenv(LOCAL_IDENTITY_ENV);
        ResetSteamLayer();
        ClearSettingsValues();
        ClearRuleConfigs();
        ClearTextFileState();
    }
    void StopConsole()
    {
        if (vl_debug_is_ready())
            vl_debug_console_stop(0);
    }
    std::string Log() { return ReadWholeFile(logPath); }

    // Start-up's order: settings, then the screen settings a save writes back.
    void LoadSettings()
    {
        SerializeConfig(0);
        CopyScreenSettings();
        fullscreenActive = fullscreen;
    }

    TempDir profile;
    TempDir logDir;
    std::string logPath;
};

} // namespace

TEST_F(PlayerFilesTest, AFailedSaveKeepsEachFileAndTheNextStartTheSamePlayer)
{
    LoadSettings();
    SerializeConfig(1);
    const std::string name = playerName;
    const std::string password = adminPassword;
    ASSERT_EQ(password.size(), 16u);

    // Each save in turn meets a full disk; the others go through, except
    // that the rule files are not written when config.txt could not be (the
    // four stay from one run).
    for (int n = 0; n < 4; n++) {
        const std::string path = profile.file(PROFILE_FILES[n]);
        const std::string old = ReadWholeFile(path);
        std::string olds[4];
        for (int other = 0; other < 4; other++)
            olds[other] = ReadWholeFile(profile.file(PROFILE_FILES[other]));
        ASSERT_FALSE(old.empty()) << path;
        gamePort = 27000 + n;
        worldConfig.startcash = 1100 + n;
        roundConfig.startcash = 300 + n;
        versusConfig.startcash = 400 + n;
        // The line each file holds after a save that went through.
        const std::string fresh[4] = {"\r\nport=" + std::to_string(gamePort) + "\r\n",
                                      "\r\nstartcash=" + std::to_string(worldConfig.startcash) + "\r\n",
                                      "\r\nstartcash=" + std::to_string(roundConfig.startcash) + "\r\n",
                                      "\r\nstartcash=" + std::to_string(versusConfig.startcash) + "\r\n"};
        saveFailWriteAt = n;
        SerializeConfig(1);
        EXPECT_EQ(ReadWholeFile(path), old) << path;
        for (int other = 0; other < 4; other++) {
            if (other == n)
                continue;
            if (n == 0) {
                EXPECT_EQ(ReadWholeFile(profile.file(PROFILE_FILES[other])), olds[other]) << PROFILE_FILES[other];
                continue;
            }
            EXPECT_NE(ReadWholeFile(profile.file(PROFILE_FILES[other])).find(fresh[other]), std::string::npos)
                << PROFILE_FILES[other];
        }
        const std::string log = Log();
        EXPECT_EQ(CountOf(log, "Couldn't save "), n + 1) << log;
        EXPECT_EQ(CountOf(log, "Couldn't save " + path + " (write): " + std::strerror(ENOSPC)), 1) << log;
    }
    EXPECT_EQ(CountOf(Log(), password), 0) << "the password is never logged";

    // The next start reads the same player and administrator password.
    ClearSettingsValues();
    LoadSettings();
    EXPECT_EQ(std::string(playerName), name);
    EXPECT_EQ(std::string(adminPassword), password);
    EXPECT_EQ(gamePort, 27003);
}

TEST_F(PlayerFilesTest, PerUserFilesArePrivateWhateverTheUmask)
{
    const mode_t before = umask(0);
    LoadSettings();
    SerializeConfig(1);
    setenv(LOCAL_IDENTITY_ENV, "Tester", 1);
    SteamSession session = {};
    ASSERT_EQ(InitSteam(&session), 1);
    umask(before);
    for (const char* name : PROFILE_FILES)
        EXPECT_EQ(ModeBits(profile.file(name)), 0600) << name;
    EXPECT_EQ(ModeBits(profile.file(LOCAL_IDENTITY_FILE_NAME)), 0600);
}

TEST_F(PlayerFilesTest, SpecialFilesUnderSettingsNamesAreNotRead)
{
    // FIFOs with no writer would block start-up forever if opened for
    // reading; a folder reads as nothing.
    ASSERT_EQ(mkfifo(profile.file(CONFIG_FILE_NAME).c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(profile.file(ROUND_CONFIG_FILE_NAME).c_str(), 0600), 0);
    ASSERT_EQ(mkdir(profile.file(WORLD_CONFIG_FILE_NAME).c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(profile.file(LOCAL_IDENTITY_FILE_NAME).c_str(), 0600), 0);
    const std::string ini = profile.file(WINDOW_MODE_FILE_NAME);
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    StopConsole();  // the child takes no lock another thread held at the fork

    const int status = InChild([&] {
        SerializeConfig(0);
        if (screenWidth != 1024 || roundConfig.startcash != 250 || worldConfig.traffic != 128)
            return 2;  // the defaults stand
        setenv(LOCAL_IDENTITY_ENV, "Tester", 1);
        SteamSession session = {};
        if (InitSteam(&session) != 1)
            return 3;
        if (vl_tarvek_window_load_from(ini.c_str()) != WINDOW_MODE_DESKTOP)
            return 4;
        // Nothing is written over a special file the window-mode file names.
        if (IniWriteString(ini.c_str(), WINDOW_MODE_SECTION, "Mode", "0") != 0)
            return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(IsFifo(ini));
    EXPECT_TRUE(IsFifo(profile.file(CONFIG_FILE_NAME)));
}

TEST_F(PlayerFilesTest, AnIdentityThatCannotBeKeptIsToldInTheLog)
{
    // A per-user folder under a regular file: nothing can be made there,
    // whoever runs the test.
    profile.write("plain", "x");
    const std::string folder = profile.file("plain/sub");
    std::snprintf(profileDir, sizeof profileDir, "%s", folder.c_str());
    setenv(LOCAL_IDENTITY_ENV, "Tester", 1);
    SteamSession session = {};
    EXPECT_EQ(InitSteam(&session), 1);  // this session still has an identity
    uint64_t id = 0;
    EXPECT_EQ(GetSteamUserId(&id), 1);
    EXPECT_NE(id, 0u);
    const std::string path = folder + "/" LOCAL_IDENTITY_FILE_NAME;
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "Couldn't save " + path + " (create): "), 1) << log;
    EXPECT_EQ(CountOf(log, "The local identity could not be kept in " + path + ": it will change at the next start"),
              1)
        << log;

    // A kept identity says nothing.
    ShutdownSteam();
    ResetSteamLayer();
    std::snprintf(profileDir, sizeof profileDir, "%s", profile.path().c_str());
    EXPECT_EQ(InitSteam(&session), 1);
    EXPECT_EQ(CountOf(Log(), "The local identity could not be kept"), 1);
}

// ---- The whole program --------------------------------------------------------

namespace {

// How long the program's log and errors may stand still before a run
// without a display is taken for stuck.
constexpr int RUN_STILL_MS = 60000;

struct ProgramRun {
    bool exited = false;
    std::string log;
};

// Starts the program in cwd with the given per-user folder and no display,
// so that start-up ends at the window. The wait goes on while the program
// runs and its log or errors grew within RUN_STILL_MS, up to the
// whole-program tests' limit; a program that stood still is killed.
ProgramRun RunWithoutDisplay(const std::string& cwd, const std::string& profileFolder)
{
    ProgramRun run;
    const std::string program = ProgramPath();
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        setenv("DISPLAY", ":4097", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("VELMORA_NO_DIALOGS", "1", 1);
        setenv("VELMORA_PROFILE_DIR", profileFolder.c_str(), 1);
        setenv("VELMORA_LOCAL_IDENTITY", "Tester", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VELMORA_DATA_DIR");  // settings that fall back go to cwd
        // Sanitizer builds: the display libraries' own leaks are not this
        // test's subject (the unit tests leak-check the program's code).
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan ? asan : "") + (asan && asan[0] ? ":" : "") + "detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        execl(program.c_str(), program.c_str(), (char*)nullptr);
        _exit(127);
    }
    if (child < 0)
        return run;
    ProgramProgress progress;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (!ProgramProgressing(&progress, {cwd + "/velmora-tarvek-debug.log", cwd + "/stderr.txt"}, RUN_STILL_MS,
                                "the program's end without a display")) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exited = WIFEXITED(status);
    run.log = ReadWholeFile(cwd + "/velmora-tarvek-debug.log");
    return run;
}

class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(ProgramPath().c_str(), X_OK) != 0)
            GTEST_SKIP() << "program not built: " << ProgramPath();
    }
    TempDir cwd;
    TempDir profile;
};

} // namespace

TEST_F(ProgramFilesTest, AFifoNamedConfigTxtDoesNotHangStartUp)
{
    ASSERT_EQ(mkfifo(profile.file(CONFIG_FILE_NAME).c_str(), 0600), 0);
    const ProgramRun run = RunWithoutDisplay(cwd.path(), profile.path());
    ASSERT_TRUE(run.exited) << "start-up hung";
    EXPECT_NE(run.log.find("] Startup: platform identity\r\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("] Error: Couldn't create window\r\n"), std::string::npos) << run.log;
}

TEST_F(ProgramFilesTest, AnUnusablePerUserFolderIsToldInTheLogAndNothingIsWrittenInItsPlace)
{
    cwd.write("plain", "x");
    const std::string folder = cwd.file("plain/sub");
    const ProgramRun run = RunWithoutDisplay(cwd.path(), folder);
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.log.find("] No usable per-user folder (" + folder + ": " + std::strerror(ENOTDIR) +
                           "); settings, rules and the roster are not saved this run\r\n"),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("] Per-user folder: none usable; settings are read from " + cwd.path() +
                           " and nothing is saved\r\n"),
              std::string::npos)
        << run.log;
    // The start-up folder is the game's data folder: nothing of the player's
    // lands there.
    EXPECT_EQ(FolderNames(cwd.path()),
              (std::vector<std::string>{"plain", "stderr.txt", "velmora-tarvek-debug.log"}));
}

TEST_F(ProgramFilesTest, ASecondCopyOnTheSameFolderSavesNothingThere)
{
    // The first copy holds the folder's lock for as long as it runs.
    const int first = open(profile.file("velmora.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(first, 0);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    const ProgramRun run = RunWithoutDisplay(cwd.path(), profile.path());
    close(first);
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.log.find("] Another copy of the program is using the per-user folder " + profile.path() +
                           ": nothing is saved there this run\r\n"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(FolderNames(profile.path()), (std::vector<std::string>{"velmora.lock"}));

    // Alone, the copy takes the folder and keeps its identity there.
    const ProgramRun alone = RunWithoutDisplay(cwd.path(), profile.path());
    ASSERT_TRUE(alone.exited);
    EXPECT_EQ(alone.log.find("Another copy of the program"), std::string::npos) << alone.log;
    EXPECT_GT(FolderNames(profile.path()).size(), 1u);
}

TEST_F(ProgramFilesTest, TemporariesOfAKilledSaveAreRemovedAtStartUp)
{
    // A save killed between writing its temporary and the rename.
    const long ended = EndedProcessId();
    const std::string stale = "config.txt.saving-" + std::to_string(ended) + "-0";
    profile.write(stale, "half");
    const ProgramRun run = RunWithoutDisplay(cwd.path(), profile.path());
    ASSERT_TRUE(run.exited);
    EXPECT_FALSE(std::filesystem::exists(profile.file(stale)));
    EXPECT_NE(run.log.find("] Removed " + profile.file(stale) + ", left by a save that did not finish\r\n"),
              std::string::npos)
        << run.log;
}
