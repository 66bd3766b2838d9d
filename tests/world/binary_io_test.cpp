/*
 * Exercises binary streams over memory, count checks, fixed-size name blocks, file-name checks,
 * the opening of data files and the log of refused files. One set of Stream functions serves both
 * directions: the Begin call makes a stream a reader or a writer, and a field call then fills its
 * variable or stores it. A failed step sets the stream's error, which later calls respect, so a
 * test can run several fields and look at the error once. The problem count and last message are
 * globals, so tests that read them call ResetWorldFileProblems first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "world/binary_io.h"
#include "support/temp_dir.h"
#include "world_files_fixture.h"

TEST(BinaryIo, ReadsLittleEndianFieldsAndStopsAtTheEnd)
{
    Bytes b;
    // The fields take 4 + 2 + 4 + 4 = 14 bytes and the reader is given 13, so after the first
    // three (10 bytes) only 3 remain for the last integer.
    b.Int(-2).Short(-3).Float(1.5f).Int(0x01020304);
    BinaryStream s;
    BeginMemoryReader(&s, b.data.data(), (int64_t)b.size() - 1);  // last byte missing

    int32_t i = 0;
    int16_t h = 0;
    float f = 0;
    StreamInt32(&s, &i);
    StreamInt16Array(&s, &h, 1);
    StreamFloat32(&s, &f);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(h, -3);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(StreamBytesLeft(&s), 3);

    // Starts nonzero to show that a failed read clears its target instead of leaving the old value
    // or a partly read one. The 3 leftover bytes are given up too: nothing is left afterwards.
    int32_t cut = 77;
    StreamInt32(&s, &cut);
    EXPECT_EQ(s.error, 1);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(StreamBytesLeft(&s), 0);

    // Sticky: nothing more is read, even a field that would fit.
    BinaryStream t = s;
    // Moving the end out on a copy removes the lack of room as a cause, so only the error carried
    // over from s can stop this read.
    t.end = 1000;
    int16_t after = 5;
    StreamInt16Array(&t, &after, 1);
    EXPECT_EQ(after, 0);
}

// The bytes are put in one field at a time and taken out by two array calls, which must use the
// same layout and leave the position right between them: the shorts start at byte 20000.
TEST(BinaryIo, ArraysMatchSingleFields)
{
    Bytes b;
    for (int i = 0; i < 5000; ++i)
        b.Int(i * 7 - 3);
    for (int i = 0; i < 5000; ++i)
        b.Short((int16_t)(i - 2500));
    static int32_t ints[5000];
    static int16_t shorts[5000];
    BinaryStream s;
    BeginMemoryReader(&s, b.data.data(), (int64_t)b.size());
    StreamInt32Array(&s, ints, 5000);
    StreamInt16Array(&s, shorts, 5000);
    ASSERT_EQ(s.error, 0);
    EXPECT_EQ(ints[0], -3);
    EXPECT_EQ(ints[4999], 4999 * 7 - 3);
    EXPECT_EQ(shorts[0], -2500);
    EXPECT_EQ(shorts[4999], 2499);
}

TEST(BinaryIo, NamesEndInsideTheirBlocks)
{
    // A block with no terminator reads as its first size - 1 bytes.
    const std::string block = "ABCDEFGH";
    char name[8];
    BinaryStream s;
    BeginMemoryReader(&s, block.data(), 8);
    StreamName(&s, name, 8);
    EXPECT_EQ(s.error, 0);
    EXPECT_STREQ(name, "ABCDEFG");

    // A writer puts a terminator in the last byte, whatever the block holds.
    char full[4] = {'x', 'y', 'z', 'w'};
    // The writer's block has no terminator of its own, so the zero in the last byte has to come
    // from StreamName, at the cost of the 'w'.
    EXPECT_EQ(WrittenBytes([&](BinaryStream* w) { StreamName(w, full, 4); }), std::string("xyz\0", 4));
}

TEST(BinaryIo, CountsAreCheckedAgainstCapacityAndFile)
{
    // A count passes when it lies between 0 and the capacity and its records fit in the bytes
    // after it. Exact fits pass: 4 records of 6 bytes, or 3 of 8, fill the 24 bytes. INT32_MAX
    // records of 8 bytes need far more than 32 bits can express, so the size check must not wrap.
    struct Case
    {
        int32_t count;
        int32_t capacity;
        int64_t recordBytes;
        int ok;
    };
    const Case cases[] = {
        {0, 4, 8, 1},  {4, 4, 6, 1},      {5, 4, 8, 0}, {-1, 4, 8, 0},
        {3, 10, 8, 1}, {4, 10, 8, 0},  // 4 records of 8 bytes don't fit the 24 bytes left
        {INT32_MAX, INT32_MAX, 8, 0},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Int(c.count).Raw(std::string(24, '\0'));
        BinaryStream s;
        BeginMemoryReader(&s, b.data.data(), (int64_t)b.size());
        // 99 shows that a refused count is overwritten with 0, so a loop that runs up to it does
        // nothing.
        int32_t count = 99;
        const int32_t n = StreamCount(&s, &count, c.capacity, c.recordBytes);
        EXPECT_EQ(s.error == 0, c.ok == 1) << c.count;
        EXPECT_EQ(n, c.ok ? c.count : 0) << c.count;
        EXPECT_EQ(count, c.ok ? c.count : 0) << c.count;
    }
}

TEST(BinaryIo, SafeFileNames)
{
    struct Case
    {
        const char* name;
        int safe;
    };
    const Case cases[] = {
        {"sample", 1},
        {"bc-base01", 1},
        {"a.b_c-D9", 1},
        {"1234567890123456789012345678901", 1},   // 31
        {"12345678901234567890123456789012", 0},  // 32
        {"", 0},
        {".hidden", 0},
        {"..", 0},
        {"../x", 0},
        {"a/b", 0},
        {"a\\b", 0},
        {"a b", 0},
        {"/etc", 0},
        {"caf\xc3\xa9", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
    // Null is answered like an unsafe name, so callers need no check of their own.
    EXPECT_EQ(IsSafeFileName(nullptr), 0);
}

TEST(BinaryIo, ProblemsAreCountedOneLineEach)
{
    ResetWorldFileProblems();
    LogWorldFileProblem("one %d", 1);
    LogWorldFileProblem("two");
    EXPECT_EQ(worldFileProblemCount, 2);
    EXPECT_STREQ(lastWorldFileProblem, "two");
    ResetWorldFileProblems();
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST(BinaryIo, MemoryWritersGrowAppendAndOverwrite)
{
    // Enough words to outgrow the first few capacities.
    std::vector<int32_t> words(3000);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (int32_t)(i * 2654435761u);
    ByteBuffer b = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &b);
    WriteStreamInt32(&s, -7);
    StreamInt32Array(&s, words.data(), (int64_t)words.size());
    ASSERT_EQ(s.error, 0);
    ASSERT_EQ(b.size, 4 + 4 * 3000);
    EXPECT_EQ(s.position, b.size);
    EXPECT_GE(b.capacity, b.size);
    // Takes a copy of the 12004 bytes, because later writes change the buffer. Word k sits at
    // offset 4 + 4k, after the leading -7.
    const std::string bytes((const char*)b.data, (size_t)b.size);
    EXPECT_EQ(IntAt(bytes, 0), -7);
    EXPECT_EQ(IntAt(bytes, 4 + 4 * 2999), words[2999]);

    // A writer at a position overwrites without growing; a second writer
    // appends after what is there.
    BeginMemoryWriterAt(&s, &b, 4);
    WriteStreamInt32(&s, 0x11223344);
    EXPECT_EQ(b.size, 4 + 4 * 3000);
    BeginMemoryWriter(&s, &b);
    int16_t tail = -2;
    StreamInt16Array(&s, &tail, 1);
    EXPECT_EQ(s.error, 0);
    const std::string after((const char*)b.data, (size_t)b.size);
    EXPECT_EQ(IntAt(after, 4), 0x11223344);
    EXPECT_EQ(IntAt(after, 8), words[1]);
    // -2 as a 16-bit value is 0xFFFE, stored low byte first.
    EXPECT_EQ(after.substr(after.size() - 2), std::string("\xFE\xFF", 2));

    // A position past the end (a gap) or before the start is refused.
    for (int64_t bad : {b.size + 1, (int64_t)-1}) {
        BeginMemoryWriterAt(&s, &b, bad);
        WriteStreamInt32(&s, 5);
        EXPECT_EQ(s.error, 1) << bad;
        EXPECT_EQ(b.size, 4 + 4 * 3000 + 2) << bad;
    }
    BeginMemoryWriter(&s, nullptr);
    EXPECT_EQ(s.error, 1);

    FreeByteBuffer(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.capacity, 0);
}

TEST(BinaryIo, NameBlocksTheProgramSetsEndInZeros)
{
    struct Case {
        const char* text;
        // The expected blocks are built with an explicit length, since a plain literal would stop
        // at its first zero.
        std::string block;
    } cases[] = {
        {"ab", std::string("ab\0\0\0\0", 6)},
        {"", std::string(6, '\0')},
        {nullptr, std::string(6, '\0')},
        {"abcdefgh", std::string("abcde\0", 6)},  // cut to size - 1
    };
    for (const Case& c : cases) {
        char block[6];
        // Filling with 'x' first exposes any byte that SetNameBlock leaves unset after the text.
        std::memset(block, 'x', sizeof block);
        SetNameBlock(block, 6, c.text);
        EXPECT_EQ(std::string(block, 6), c.block) << (c.text ? c.text : "(null)");
    }
}

// Data files are checked before anything is read: what is not a regular,
// readable file within its format's size is refused with a reason, a missing
// one says nothing, and a FIFO never blocks.
TEST(BinaryIo, DataFilesAreCheckedBeforeTheyAreRead)
{
    TempDir dir;
    dir.write("good.bin", "12345678");
    ASSERT_EQ(mkdir(dir.file("folder.bin").c_str(), 0700), 0);
    // With no writer at the other end, an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(dir.file("fifo.bin").c_str(), 0600), 0);
    // A sparse file of 2 GB: nothing of it is read.
    {
        const int fd = open(dir.file("huge.bin").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t)2147483648LL), 0);
        close(fd);
    }
    struct Case {
        const char* name;
        int64_t maxBytes;
        bool opens;
        const char* why;   // null: no reason (missing or opened)
    } cases[] = {
        {"good.bin", 8, true, nullptr},
        {"good.bin", 7, false, "it has 8 bytes, more than its format holds"},
        {"folder.bin", 100, false, "it is a folder"},
        {"fifo.bin", 100, false, "it is not a regular file"},
        {"huge.bin", 1 << 20, false, "it has 2147483648 bytes, more than its format holds"},
        {"missing.bin", 100, false, nullptr},
    };
    for (const Case& c : cases) {
        // Starts non-null, so the null expected for an opened or missing file must have been
        // stored by OpenDataFile.
        const char* why = "unset";
        FILE* file = OpenDataFile(dir.file(c.name).c_str(), c.maxBytes, &why);
        EXPECT_EQ(file != nullptr, c.opens) << c.name;
        if (file)
            std::fclose(file);
        if (c.why)
            EXPECT_STREQ(why, c.why) << c.name;
        else
            EXPECT_EQ(why, nullptr) << c.name;
    }
}

TEST(BinaryIo, AnUnreadableDataFileSaysSo)
{
    // Permission bits do not stop root: the open runs in a child that has
    // become an ordinary user when the test runs as root.
    TempDir dir;
    const std::string path = dir.write("locked.bin", "x");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Opens the folder to other users, so that the child's refusal comes from the file's own mode
    // and not from the path to it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Empties the stdio buffers before the fork, so the child does not inherit a copy of pending
    // output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first: once setuid has given up root, setgid would no longer be
        // allowed. Exit code 2 means the switch failed, 3 that the open or its reason was wrong.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const char* why = nullptr;
        FILE* file = OpenDataFile(path.c_str(), 100, &why);
        const std::string expected = std::string("it cannot be read (") + std::strerror(EACCES) + ")";
        // _exit ends the child without running destructors or exit handlers, which belong to the
        // parent's test run.
        _exit(file == nullptr && why && expected == why ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(BinaryIo, AFileRefusedTwiceIsToldOnce)
{
    ResetWorldFileProblems();
    LogFileRefusal("Model", "data/model/a.cmo", "it is a folder");
    LogFileRefusal("Model", "data/model/a.cmo", "it is a folder");
    LogFileRefusal("Item model", "data/uzi.itm", "it ends early");
    LogFileRefusal("Item model", "data/uzi.itm", "it ends early");
    // Four refusals of two distinct files count as two problems.
    EXPECT_EQ(worldFileProblemCount, 2);
    EXPECT_STREQ(lastWorldFileProblem, "Item model data/uzi.itm refused: it ends early");
    // A reset (a test's fresh start) forgets them.
    ResetWorldFileProblems();
    LogFileRefusal("Model", "data/model/a.cmo", "it is a folder");
    EXPECT_EQ(worldFileProblemCount, 1);
    EXPECT_STREQ(lastWorldFileProblem, "Model data/model/a.cmo refused: it is a folder");
    ResetWorldFileProblems();
}

TEST(BinaryIo, AReaderSaysWhyItStopped)
{
    Bytes b;
    b.Int(5).Int(1);
    struct Case {
        const char* what;
        int32_t capacity;
        int64_t recordBytes;
        int64_t size;
        // Both cases read a count of 5 with 4 bytes left. With capacity 4 the count also exceeds
        // the room for its records (20 bytes), yet the range is the reason given; with capacity 8
        // only the missing bytes remain as a cause.
        const char* problem;
    } cases[] = {
        {"count past the capacity", 4, 4, 8, "it holds a count out of range"},
        {"records past the end", 8, 4, 8, "it ends early"},
    };
    for (const Case& c : cases) {
        BinaryStream s;
        BeginMemoryReader(&s, b.data.data(), c.size);
        int32_t count = 0;
        StreamCount(&s, &count, c.capacity, c.recordBytes);
        EXPECT_STREQ(StreamProblem(&s), c.problem) << c.what;
    }
    BinaryStream s;
    BeginMemoryReader(&s, b.data.data(), 8);
    FailStream(&s);
    // A second failure must leave the reason readable and unchanged.
    FailStream(&s);
    EXPECT_STREQ(StreamProblem(&s), "it holds a value out of range");
    // Skipping moves past bytes without reading them, and fails past the end.
    BeginMemoryReader(&s, b.data.data(), 8);
    SkipStreamBytes(&s, 4);
    EXPECT_EQ(ReadStreamInt32(&s), 1);
    // The skip and the read have used up the 8 bytes, so even one more fails.
    SkipStreamBytes(&s, 1);
    EXPECT_EQ(s.error, 1);
    EXPECT_STREQ(StreamProblem(&s), "it ends early");
}
