// The crash-safe save and the regular-file open: a save that fails at any
// step leaves the old file byte for byte, says so in one log line and leaves
// no temporary behind; private files are 0600 whatever the umask; a FIFO or a
// folder is refused at once.
#include "foundation/safe_file.h"

#include "foundation/debug_console.h"
#include "foundation/scan.h"
#include "foundation/text_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// Bytes that differ at every position, so that a mixed old and new file shows.
std::string Pattern(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = (char)((i * 31 + (size_t)seed * 7 + i / 251) & 0xFF);
    return bytes;
}

int Save(const std::string& path, const std::string& bytes, int mode = SAVE_MODE_SHARED)
{
    return ZDSaveFile(path.c_str(), bytes.data(), bytes.size(), mode);
}

// Every test runs with the console writing to a log file of its own, so that
// the "one line" of a failure can be counted in the log itself.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saveFailWriteAt = -1;
        vl_debug_reset();
        logPath = logDir.file("save.log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
    }
    void TearDown() override
    {
        saveFailWriteAt = -1;
        StopConsole();
        vl_debug_reset();
    }
    void StopConsole()
    {
        if (vl_debug_is_ready())
            vl_debug_console_stop(0);
    }
    int FailureLines() { return CountOf(ReadWholeFile(logPath), "Couldn't save "); }

    TempDir dir;      // the folder the saves go to: it must hold exactly what a test expects
    TempDir logDir;
    std::string logPath;
};

} // namespace

TEST_F(SafeFileTest, SaveReplacesTheWholeFile)
{
    const std::string path = dir.file("config.txt");
    ASSERT_EQ(Save(path, Pattern(300000, 1)), 1);
    EXPECT_EQ(ReadWholeFile(path), Pattern(300000, 1));
    // A shorter file in its place leaves nothing of the longer one.
    ASSERT_EQ(Save(path, "short"), 1);
    EXPECT_EQ(ReadWholeFile(path), "short");
    ASSERT_EQ(Save(path, ""), 1);
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"config.txt"});
    EXPECT_EQ(FailureLines(), 0);
}

// No bytes need no buffer: a header with no body (a replay of no frames) and
// an empty file from a null pointer are saved, not refused as missing data;
// a size with no bytes behind it is refused.
TEST_F(SafeFileTest, NoBytesFromANullPointerAreSaved)
{
    const std::string empty = dir.file("empty.txt");
    EXPECT_EQ(ZDSaveFile(empty.c_str(), nullptr, 0, SAVE_MODE_SHARED), 1);
    EXPECT_EQ(ReadWholeFile(empty), "");
    const std::string headOnly = dir.file("head.bin");
    EXPECT_EQ(ZDSaveNewFile(headOnly.c_str(), "HEAD", 4, nullptr, 0, SAVE_MODE_SHARED), 1);
    EXPECT_EQ(ReadWholeFile(headOnly), "HEAD");
    const std::string bodyOnly = dir.file("body.bin");
    EXPECT_EQ(ZDSaveNewFile(bodyOnly.c_str(), nullptr, 0, "BODY", 4, SAVE_MODE_SHARED), 1);
    EXPECT_EQ(ReadWholeFile(bodyOnly), "BODY");
    EXPECT_EQ(FailureLines(), 0);
    EXPECT_EQ(ZDSaveFile(dir.file("missing.txt").c_str(), nullptr, 5, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(ZDSaveNewFile(dir.file("nohead.bin").c_str(), nullptr, 5, "BODY", 4, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(FailureLines(), 2);
}

// Two threads saving one file at the same time each write a temporary of
// their own: every save succeeds and the file is always one of them whole.
TEST_F(SafeFileTest, TwoThreadsSavingOneFileBothSucceed)
{
    const std::string path = dir.file("shared.txt");
    const std::string a = Pattern(20000, 1), b = Pattern(20000, 2);
    int failedA = 0, failedB = 0;
    std::thread first([&] {
        for (int i = 0; i < 300; i++)
            failedA += Save(path, a) != 1;
    });
    for (int i = 0; i < 300; i++)
        failedB += Save(path, b) != 1;
    first.join();
    EXPECT_EQ(failedA + failedB, 0);
    const std::string last = ReadWholeFile(path);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"shared.txt"});
}

TEST_F(SafeFileTest, AWriteFailingPartWayKeepsTheOldBytes)
{
    const std::string path = dir.file("city2.wkc");
    const std::string old = Pattern(5 * SAVE_WRITE_PIECE + 17, 2);
    ASSERT_EQ(Save(path, old), 1);

    // The first, a middle and the last write of a six-piece save fail in turn.
    const std::string fresh = Pattern(6 * SAVE_WRITE_PIECE - 3, 3);
    const int failAt[] = {0, 3, 5};
    int lines = 0;
    for (int n : failAt) {
        saveFailWriteAt = n;
        EXPECT_EQ(Save(path, fresh), 0) << "write " << n;
        EXPECT_EQ(saveFailWriteAt, -1) << "the seam fires once";
        EXPECT_TRUE(ReadWholeFile(path) == old) << "write " << n;
        EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"city2.wkc"}) << "write " << n;
        EXPECT_EQ(FailureLines(), ++lines) << "write " << n;
    }
    const std::string log = ReadWholeFile(logPath);
    EXPECT_EQ(CountOf(log, "Couldn't save " + path + " (write): " + std::strerror(ENOSPC)), 3) << log;

    // The seam counts writes across saves: a one-piece save uses up one.
    saveFailWriteAt = 1;
    EXPECT_EQ(Save(path, "a"), 1);
    EXPECT_EQ(Save(path, "b"), 0);
    EXPECT_EQ(ReadWholeFile(path), "a");
    EXPECT_EQ(Save(path, fresh), 1);
    EXPECT_TRUE(ReadWholeFile(path) == fresh);
}

TEST_F(SafeFileTest, AFileSizeLimitKeepsTheOldBytes)
{
    // A child process, since the limit and the ignored signal are
    // process-wide; the console is stopped so that the child takes no lock
    // another thread held at the fork.
    StopConsole();
    const std::string path = dir.file("config_world.txt");
    const std::string old = Pattern(3000, 4);
    ASSERT_EQ(Save(path, old), 1);
    const std::string fresh = Pattern(20000, 5);
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
        struct rlimit limit = {8000, 8000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return Save(path, fresh) == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ReadWholeFile(path) == old);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"config_world.txt"});
}

TEST_F(SafeFileTest, AReadOnlyFolderKeepsTheOldFile)
{
    // Permission bits do not stop root, so under root the save runs in a
    // child that has become an ordinary user; the folder is then writable by
    // its owner only.
    StopConsole();
    const std::string path = dir.file("identity.txt");
    ASSERT_EQ(Save(path, "id=42\r\n"), 1);
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(dir.path().c_str(), root ? 0755 : 0555), 0);
    const int status = InChild([&] {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        return Save(path, "id=7\r\n", SAVE_MODE_PRIVATE) == 0 ? 0 : 1;
    });
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), "id=42\r\n");
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"identity.txt"});
}

TEST_F(SafeFileTest, UnusableTargetsLogOneLineAndChangeNothing)
{
    // A folder under the target's name, and a path through a regular file
    // (which stops root as well as anyone).
    ASSERT_EQ(mkdir(dir.file("config.txt").c_str(), 0700), 0);
    ASSERT_EQ(Save(dir.file("plain"), "plain bytes"), 1);
    struct Case {
        std::string path;
        const char* step;
        int error;
    } cases[] = {
        {dir.file("config.txt"), "rename", EISDIR},
        {dir.file("plain/config.txt"), "create", ENOTDIR},
        {dir.file("missing/config.txt"), "create", ENOENT},
    };
    int lines = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Save(c.path, "new"), 0) << c.path;
        const std::string log = ReadWholeFile(logPath);
        EXPECT_EQ(FailureLines(), ++lines) << log;
        EXPECT_EQ(CountOf(log, std::string("Couldn't save ") + c.path + " (" + c.step + "): " + std::strerror(c.error)),
                  1)
            << log;
    }
    struct stat st;
    ASSERT_EQ(stat(dir.file("config.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadWholeFile(dir.file("plain")), "plain bytes");
    std::vector<std::string> names = FolderNames(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.txt", "plain"}));
    EXPECT_TRUE(FolderNames(dir.file("config.txt")).empty());

    EXPECT_EQ(ZDSaveFile(nullptr, "x", 1, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(ZDSaveFile("", "x", 1, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(ZDSaveFile(dir.file("x").c_str(), nullptr, 1, SAVE_MODE_SHARED), 0);
    EXPECT_EQ(FailureLines(), lines + 3);
}

TEST_F(SafeFileTest, PrivateFilesAre0600WhateverTheUmask)
{
    const mode_t before = umask(0);
    const mode_t masks[] = {0, 022, 077, 0277, 0777};
    for (mode_t mask : masks) {
        umask(mask);
        const std::string path = dir.file("private" + std::to_string(mask));
        // A wider file already in place is narrowed too.
        Save(path, "old");
        chmod(path.c_str(), 0666);
        EXPECT_EQ(Save(path, "secret", SAVE_MODE_PRIVATE), 1) << std::oct << mask;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << mask;
        EXPECT_EQ(ReadWholeFile(path), "secret");
    }
    // A shared file follows the umask.
    umask(022);
    ASSERT_EQ(Save(dir.file("shared"), "data"), 1);
    struct stat st;
    ASSERT_EQ(stat(dir.file("shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(before);
}

TEST_F(SafeFileTest, SaveStreamSavesWhatWasPrinted)
{
    const std::string path = dir.file("config_round.txt");
    SaveStream out;
    FILE* file = ZDBeginSaveStream(&out);
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%s%d\r\n", "roundtime=", 10);
    std::fprintf(file, "%s%d\r\n", "startcash=", 250);
    EXPECT_EQ(ZDFinishSaveStream(&out, path.c_str(), SAVE_MODE_PRIVATE), 1);
    EXPECT_EQ(ReadWholeFile(path), "roundtime=10\r\nstartcash=250\r\n");
    EXPECT_EQ(out.data, nullptr);

    // A failed save of a stream keeps the old file too.
    file = ZDBeginSaveStream(&out);
    std::fprintf(file, "roundtime=1\r\n");
    saveFailWriteAt = 0;
    EXPECT_EQ(ZDFinishSaveStream(&out, path.c_str(), SAVE_MODE_PRIVATE), 0);
    EXPECT_EQ(ReadWholeFile(path), "roundtime=10\r\nstartcash=250\r\n");
    EXPECT_EQ(FailureLines(), 1);
}

TEST_F(SafeFileTest, OpenRegularFileRefusesFifosFoldersAndDevices)
{
    const std::string fifo = dir.file("config.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // In a child with an alarm, so that a blocking open fails the test
    // instead of hanging the run.
    StopConsole();
    const int status = InChild(
        [&] {
            FILE* file = ZDOpenRegularFile(fifo.c_str());
            return !file && errno == EINVAL ? 0 : 1;
        },
        5);
    EXPECT_EQ(status, 0) << "a FIFO with no writer must be refused at once";

    errno = 0;
    EXPECT_EQ(ZDOpenRegularFile(dir.path().c_str()), nullptr);
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    EXPECT_EQ(ZDOpenRegularFile("/dev/null"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(ZDOpenRegularFile(dir.file("absent").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ZDOpenRegularFile(nullptr), nullptr);
    EXPECT_EQ(ZDOpenRegularFile(""), nullptr);

    // A regular file, and a link to one, open and read from the start; the
    // stream blocks again (reads are whole).
    dir.write("data.csv", "a,b\n");
    ASSERT_EQ(symlink("data.csv", dir.file("link.csv").c_str()), 0);
    for (const char* name : {"data.csv", "link.csv"}) {
        FILE* file = ZDOpenRegularFile(dir.file(name).c_str());
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(fcntl(fileno(file), F_GETFL) & O_NONBLOCK, 0);
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
        EXPECT_STREQ(text, "a,b\n");
        std::fclose(file);
    }

    EXPECT_EQ(ZDIsRegularFile(dir.file("data.csv").c_str()), 1);
    EXPECT_EQ(ZDIsRegularFile(dir.file("link.csv").c_str()), 1);
    EXPECT_EQ(ZDIsRegularFile(fifo.c_str()), 0);
    EXPECT_EQ(ZDIsRegularFile(dir.path().c_str()), 0);
    EXPECT_EQ(ZDIsRegularFile(dir.file("absent").c_str()), 0);
    EXPECT_EQ(ZDIsRegularFile(nullptr), 0);
}

TEST_F(SafeFileTest, TextReadersRefuseAFifo)
{
    // The settings reader, the shader-source copy and the CSV scanner: each
    // finds nothing in a FIFO, at once.
    const std::string fifo = dir.file("fonts.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    StopConsole();
    const int status = InChild(
        [&] {
            LoadTextFile(fifo.c_str());
            if (textLength != 0)
                return 1;
            if (LoadFileCopy(fifo.c_str()) != nullptr)
                return 2;
            ZDScanLoadFile(fifo.c_str());
            return scanLength == 0 ? 0 : 3;
        },
        10);
    EXPECT_EQ(status, 0);
    ClearTextFileState();
}

// A damaged file's copy: written whole beside it under the first free name,
// private, as a file of its own, while the file stays; a name holding other
// bytes is passed over, one holding the same bytes is the copy already (a
// run stopped before its save keeps no second one); where the copy cannot be
// written (a full disk) a link keeps the bytes instead.
TEST_F(SafeFileTest, KeepCopyAsideLeavesTheFileAndKeepsOneCopy)
{
    const std::string path = dir.file("config.txt");
    const std::string bytes = Pattern(70001, 3);
    ASSERT_EQ(Save(path, bytes), 1);
    ASSERT_EQ(Save(path + ".damaged-1", "an earlier damaged file"), 1);
    char aside[4096];
    ASSERT_EQ(ZDKeepCopyAside(path.c_str(), 5, aside, sizeof aside), 0);
    EXPECT_EQ(std::string(aside), path + ".damaged-2");
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(ReadWholeFile(path + ".damaged-2"), bytes);
    EXPECT_EQ(ReadWholeFile(path + ".damaged-1"), "an earlier damaged file");
    struct stat file, copy;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    ASSERT_EQ(stat(aside, &copy), 0);
    EXPECT_NE(file.st_ino, copy.st_ino) << "a copy, not a second name of the file";
    EXPECT_EQ(copy.st_mode & 0777, (mode_t)SAVE_MODE_PRIVATE);

    // Kept again: the same name, nothing new.
    ASSERT_EQ(ZDKeepCopyAside(path.c_str(), 5, aside, sizeof aside), 0);
    EXPECT_EQ(std::string(aside), path + ".damaged-2");
    EXPECT_EQ(FolderNames(dir.path()),
              (std::vector<std::string>{"config.txt", "config.txt.damaged-1", "config.txt.damaged-2"}));

    // Other bytes on a full disk: linked under the next name; kept again,
    // the link is found.
    const std::string other = Pattern(5000, 4);
    ASSERT_EQ(Save(path, other), 1);
    saveFailWriteAt = 0;
    ASSERT_EQ(ZDKeepCopyAside(path.c_str(), 5, aside, sizeof aside), 0);
    saveFailWriteAt = -1;
    EXPECT_EQ(std::string(aside), path + ".damaged-3");
    EXPECT_EQ(ReadWholeFile(aside), other);
    EXPECT_EQ(ReadWholeFile(path), other);
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    ASSERT_EQ(stat(aside, &copy), 0);
    EXPECT_EQ(file.st_ino, copy.st_ino);
    ASSERT_EQ(ZDKeepCopyAside(path.c_str(), 5, aside, sizeof aside), 0);
    EXPECT_EQ(std::string(aside), path + ".damaged-3");

    // Every name taken by other bytes: refused, nothing changed.
    ASSERT_EQ(Save(path, "third"), 1);
    EXPECT_EQ(ZDKeepCopyAside(path.c_str(), 3, aside, sizeof aside), EEXIST);
    EXPECT_EQ(ReadWholeFile(path), "third");
    EXPECT_EQ(FolderNames(dir.path()).size(), 4u);
    EXPECT_EQ(ZDKeepCopyAside(dir.file("missing.txt").c_str(), 3, aside, sizeof aside), ENOENT);
}

namespace {

// Makes renameat2 fail with ENOSYS in this process, as on a kernel or file
// system without it (only for a forked child: it cannot be undone).
bool WithoutRenameat2()
{
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, (uint32_t)offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

// Where the no-replace rename is missing, a link stands in for it: the file
// moves when the name is free, and a taken name is refused with both files
// as they were, never replaced.
TEST_F(SafeFileTest, TheRenameFallbackMovesAndNeverReplaces)
{
    const std::string from = dir.file("new.tmp");
    const std::string to = dir.file("kept.txt");
    const std::string taken = dir.file("taken.txt");
    ASSERT_EQ(Save(from, "new bytes"), 1);
    ASSERT_EQ(Save(taken, "old bytes"), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A missing name is ENOENT from the kernel; without the call the C
        // library says ENOSYS or EINVAL.
        const std::string missing = dir.file("missing");
        if (!WithoutRenameat2() || renameat2(AT_FDCWD, missing.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != -1 ||
            (errno != ENOSYS && errno != EINVAL))
            _exit(10);  // the filter did not take: the fallback would not run
        const std::string other = dir.file("other.tmp");
        if (ZDSaveFile(other.c_str(), "other", 5, SAVE_MODE_SHARED) != 1)
            _exit(11);
        const int moved = ZDRenameNoReplace(from.c_str(), to.c_str());
        const int refused = ZDRenameNoReplace(other.c_str(), taken.c_str());
        _exit(moved == 0 && refused == EEXIST ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 10) << "renameat2 could not be taken away in the child";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadWholeFile(to), "new bytes");
    EXPECT_FALSE(access(from.c_str(), F_OK) == 0) << "moved, not copied";
    EXPECT_EQ(ReadWholeFile(taken), "old bytes");
    EXPECT_EQ(ReadWholeFile(dir.file("other.tmp")), "other") << "a refused move keeps its source";
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << "no second name left behind";
}

// A file written as it goes: appends that fail part-way (a full disk, a
// file-size limit) are taken back whole, a kept file takes its head and its
// name only when whole and never over anything, and a dropped one leaves
// nothing behind.
TEST_F(SafeFileTest, AGrowingFileHoldsWholeAppendsAndIsKeptWholeOrDropped)
{
    const std::string stem = dir.file("growing.bin");
    const std::string body = Pattern(3 * SAVE_WRITE_PIECE + 100, 5);
    const int file = ZDOpenGrowingFile(stem.c_str(), SAVE_MODE_SHARED);
    ASSERT_GE(file, 0);
    const std::string temporary = ZDGrowingFilePath(file);
    EXPECT_EQ(temporary.rfind(stem + ".saving-", 0), 0u) << temporary;
    ASSERT_EQ(ZDAppendGrowingFile(file, "....", 4), 1);
    ASSERT_EQ(ZDAppendGrowingFile(file, body.data(), body.size()), 1);
    // The second piece of the next append meets a full disk.
    saveFailWriteAt = 1;
    EXPECT_EQ(ZDAppendGrowingFile(file, body.data(), body.size()), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadWholeFile(temporary).size(), 4 + body.size()) << "the half append was taken back";
    // A file-size limit: the write fails with EFBIG, taken back as well (in
    // a child: the limit is process-wide; the console stopped over the fork).
    StopConsole();
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {(rlim_t)(4 + body.size() + 1000), (rlim_t)(4 + body.size() + 1000)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return ZDAppendGrowingFile(file, body.data(), body.size()) == 0 && errno == EFBIG ? 0 : 1;
    });
    vl_debug_console_start();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(temporary).size(), 4 + body.size()) << "the limited append was taken back";
    ASSERT_EQ(ZDAppendGrowingFile(file, "end", 3), 1);

    // Kept: the head over the room left for it, under a name nothing held.
    const std::string kept = dir.file("kept.bin");
    ASSERT_EQ(ZDKeepGrowingFile(file, kept.c_str(), "HEAD", 4), 1);
    EXPECT_EQ(ReadWholeFile(kept), "HEAD" + body + "end");
    EXPECT_NE(access(temporary.c_str(), F_OK), 0);

    // Never over anything: the old file stays, the temporary goes, one line.
    const int second = ZDOpenGrowingFile(stem.c_str(), SAVE_MODE_SHARED);
    ASSERT_GE(second, 0);
    const std::string secondPath = ZDGrowingFilePath(second);
    ASSERT_EQ(ZDAppendGrowingFile(second, "new", 3), 1);
    EXPECT_EQ(ZDKeepGrowingFile(second, kept.c_str(), nullptr, 0), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadWholeFile(kept), "HEAD" + body + "end");
    EXPECT_NE(access(secondPath.c_str(), F_OK), 0);
    EXPECT_EQ(FailureLines(), 1);

    // Dropped: nothing is left.
    const int third = ZDOpenGrowingFile(stem.c_str(), SAVE_MODE_SHARED);
    ASSERT_GE(third, 0);
    ASSERT_EQ(ZDAppendGrowingFile(third, "gone", 4), 1);
    ZDDropGrowingFile(third);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"kept.bin"});
}
