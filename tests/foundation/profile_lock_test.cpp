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
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace
