// The per-user folder's lock: a second holder is refused and every save into
// the folder then refused with a line; the lock goes with its holder; and the
// temporaries of killed saves are cleared, those of running processes kept.
#include "foundation/profile_lock.h"

#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfileLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProfileLock();
        vl_debug_reset();
        logPath = logDir.file("lock.log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
    }
    void TearDown() override
    {
        if (vl_debug_is_ready())
            vl_debug_console_stop(0);
        vl_debug_reset();
        ResetProfileLock();
    }
    std::string Log() { return ReadWholeFile(logPath); }

    TempDir logDir;
    TempDir profile;
    std::string logPath;
};

TEST_F(ProfileLockTest, ASecondCopySavesNothingIntoTheFolder)
{
    // Another copy of the program: a lock on the same file through another
    // open of it, as a second process would hold.
    const std::string lockPath = profile.file(PROFILE_LOCK_FILE_NAME);
    const int other = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    const std::string folder = profile.path();
    const std::string config = profile.write("config.txt", "name=Other\r\n");
    EXPECT_EQ(LockProfileFolder(folder.c_str()), 0);
    EXPECT_STREQ(profileClosedFolder, folder.c_str());
    EXPECT_EQ(ZDSaveFile(config.c_str(), "name=Mine\r\n", 11, SAVE_MODE_PRIVATE), 0);
    EXPECT_EQ(ReadWholeFile(config), "name=Other\r\n");
    EXPECT_EQ(ZDSaveFile(profile.file("server.vlk").c_str(), "x", 1, SAVE_MODE_PRIVATE), 0);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"config.txt", PROFILE_LOCK_FILE_NAME}));
    // Files elsewhere, even in a folder inside it, are not the per-user
    // folder's own files.
    TempDir elsewhere;
    EXPECT_EQ(ZDSaveFile(elsewhere.file("config.txt").c_str(), "x", 1, SAVE_MODE_PRIVATE), 1);
    ASSERT_EQ(mkdir(profile.file("replays").c_str(), 0700), 0);
    EXPECT_EQ(ZDSaveFile(profile.file("replays/replay000.vlp").c_str(), "x", 1, SAVE_MODE_SHARED), 1);

    vl_debug_console_stop(0);
    const std::string log = Log();
    EXPECT_NE(log.find("] Another copy of the program is using the per-user folder " + folder +
                       ": nothing is saved there this run\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] Not saved: " + config + " (another copy of the program is using the per-user folder)\r\n"),
              std::string::npos)
        << log;

    // Once the other copy has ended, the folder can be taken.
    close(other);
    ResetProfileLock();
    EXPECT_EQ(LockProfileFolder(folder.c_str()), 1);
    EXPECT_STREQ(profileClosedFolder, "");
    EXPECT_EQ(ZDSaveFile(config.c_str(), "name=Mine\r\n", 11, SAVE_MODE_PRIVATE), 1);
}

TEST_F(ProfileLockTest, TheHolderKeepsTheLockUntilItEnds)
{
    const std::string folder = profile.path();
    ASSERT_EQ(LockProfileFolder(folder.c_str()), 1);
    EXPECT_EQ(LockProfileFolder(folder.c_str()), 1);   // asking again changes nothing
    const std::string lockPath = profile.file(PROFILE_LOCK_FILE_NAME);
    struct stat info;
    ASSERT_EQ(stat(lockPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second process is refused while this one holds it...
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        ResetProfileLock();   // the child's copy of the descriptor is not a lock of its own
        _exit(LockProfileFolder(folder.c_str()) == 0 && profileClosedFolder[0] != 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // ...and takes it once the holder has let go.
    ResetProfileLock();
    fflush(nullptr);
    pid = fork();
    if (pid == 0)
        _exit(LockProfileFolder(folder.c_str()) == 1 ? 0 : 1);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProfileLockTest, TemporariesOfKilledSavesAreRemoved)
{
    const long ended = EndedProcessId();
    const std::string endedName = "config.txt.saving-" + std::to_string(ended) + "-3";
    const std::string runningName = "server.vlk.saving-" + std::to_string((long)getpid()) + "-0";
    profile.write(endedName, "half a file");
    profile.write("config_round.txt.saving-" + std::to_string(ended) + "-12", "");
    profile.write(runningName, "a save in progress");
    profile.write("config.txt", "kept");
    profile.write("notes.saving-abc-1", "not a temporary");
    profile.write("notes.saving-" + std::to_string(ended) + "-1x", "not a temporary");
    profile.write("notes.saving-" + std::to_string(ended), "not a temporary");
    ASSERT_EQ(mkdir(profile.file("folder.saving-" + std::to_string(ended) + "-1").c_str(), 0700), 0);

    EXPECT_EQ(RemoveStaleSaveTemporaries(profile.path().c_str()), 2);
    std::vector<std::string> expected = {"config.txt",
                                         "folder.saving-" + std::to_string(ended) + "-1",
                                         "notes.saving-" + std::to_string(ended),
                                         "notes.saving-" + std::to_string(ended) + "-1x",
                                         "notes.saving-abc-1",
                                         runningName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(profile.path()), expected);
    vl_debug_console_stop(0);
    EXPECT_NE(Log().find("] Removed " + profile.file(endedName) + ", left by a save that did not finish\r\n"),
              std::string::npos)
        << Log();
}

// Whatever keeps the lock from being had, this copy cannot tell whether
// another one writes the folder: it saves nothing there, as a second copy
// would, and the line names the cause.
TEST_F(ProfileLockTest, AnyFailureToLockClosesTheFolderWithItsCause)
{
    struct Case {
        const char* what;
        void (*plant)(const std::string& lockPath, const std::string& folder);
        std::string cause;  // as the line names it
    };
    const std::string folder = profile.path();
    const std::string lockPath = profile.file(PROFILE_LOCK_FILE_NAME);
    const Case cases[] = {
        {"a folder", [](const std::string& p, const std::string&) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         lockPath + " is not a regular file"},
        {"a link", [](const std::string& p, const std::string& f) { ASSERT_EQ(symlink((f + "/elsewhere").c_str(), p.c_str()), 0); },
         lockPath + " is a symbolic link"},
        {"a link to a lock file elsewhere",
         [](const std::string& p, const std::string& f) {
             ASSERT_TRUE(std::ofstream(f + "/other.lock").good());
             ASSERT_EQ(symlink((f + "/other.lock").c_str(), p.c_str()), 0);
         },
         lockPath + " is a symbolic link"},
        {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         lockPath + " is not a regular file"},
    };
    for (const Case& c : cases) {
        ResetProfileLock();
        std::filesystem::remove_all(lockPath);
        c.plant(lockPath, folder);
        const std::string config = profile.write("config.txt", "name=Other\r\n");
        EXPECT_EQ(LockProfileFolder(folder.c_str()), 0) << c.what;
        EXPECT_STREQ(profileClosedFolder, folder.c_str()) << c.what;
        EXPECT_NE(std::string(profileClosedReason).find("the per-user folder cannot be locked"), std::string::npos)
            << c.what << ": " << profileClosedReason;
        EXPECT_EQ(std::string(profileClosedReason).find(std::strerror(ELOOP)), std::string::npos)
            << c.what << ": " << profileClosedReason;
        EXPECT_EQ(ZDSaveFile(config.c_str(), "name=Mine\r\n", 11, SAVE_MODE_PRIVATE), 0) << c.what;
        EXPECT_EQ(ReadWholeFile(config), "name=Other\r\n") << c.what;
        vl_debug_console_stop(0);
        EXPECT_NE(Log().find("] The per-user folder " + folder + " cannot be locked (" + c.cause +
                             "): nothing is saved there this run\r\n"),
                  std::string::npos)
            << c.what << "\n" << Log();
        vl_debug_console_start();
    }
    std::filesystem::remove_all(lockPath);
}

// On a read-only file system the lock file cannot be made; the line says
// so, not that the file is missing (which the fallback open finds).
TEST_F(ProfileLockTest, AReadOnlyFileSystemIsNamedAsTheCause)
{
    const std::string folder = profile.path();
    const std::string out = logDir.file("child.txt");
    vl_debug_console_stop(0);
    const int status = InChild([&] {
        // A mount of its own, private to the child, read-only over the folder.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
            return 77;
        FILE* f = std::freopen(out.c_str(), "w", stderr);
        if (!f)
            return 3;
        vl_debug_reset();
        ResetProfileLock();
        const int locked = LockProfileFolder(folder.c_str());
        std::fprintf(stderr, "reason: %s\n", profileClosedReason);
        std::fflush(stderr);
        return locked == 0 && std::strcmp(profileClosedFolder, folder.c_str()) == 0 ? 0 : 4;
    });
    if (status == 77)
        GTEST_SKIP() << "no private read-only mount here";
    EXPECT_EQ(status, 0);
    const std::string text = ReadWholeFile(out);
    EXPECT_NE(text.find("The per-user folder " + folder + " cannot be locked (" + folder + "/" +
                        PROFILE_LOCK_FILE_NAME + ": " + std::strerror(EROFS) + "): nothing is saved there this run"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("reason: the per-user folder cannot be locked (") + PROFILE_LOCK_FILE_NAME + ": " +
                        std::strerror(EROFS) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(std::strerror(ENOENT)), std::string::npos) << text;
}

}  // namespace
