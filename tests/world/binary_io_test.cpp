#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "world/binary_io.h"
#include "world_files_fixture.h"

TEST(BinaryIo, ReadsLittleEndianFieldsAndStopsAtTheEnd)
{
    Bytes b;
    b.Int(-2).Short(-3).Float(1.5f).Int(0x01020304);
    BinaryStream s;
    BeginMemoryReader(&s, b.data.data(), (int64_t)b.size() - 1);  // last byte missing

    int32_t i = 0;
    int16_t h = 0;
    float f = 0;
    StreamInt32(&s, &i);
    StreamInt16(&s, &h);
    StreamFloat32(&s, &f);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(h, -3);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(StreamBytesLeft(&s), 3);

    int32_t cut = 77;
    StreamInt32(&s, &cut);
    EXPECT_EQ(s.error, 1);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(StreamBytesLeft(&s), 0);

    // Sticky: nothing more is read, even a field that would fit.
    BinaryStream t = s;
    t.end = 1000;
    int16_t after = 5;
    StreamInt16(&t, &after);
    EXPECT_EQ(after, 0);
}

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
    EXPECT_EQ(WrittenBytes([&](BinaryStream* w) { StreamName(w, full, 4); }), std::string("xyz\0", 4));
}

TEST(BinaryIo, CountsAreCheckedAgainstCapacityAndFile)
{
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
    StreamInt16(&s, &tail);
    EXPECT_EQ(s.error, 0);
    const std::string after((const char*)b.data, (size_t)b.size);
    EXPECT_EQ(IntAt(after, 4), 0x11223344);
    EXPECT_EQ(IntAt(after, 8), words[1]);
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
        std::string block;
    } cases[] = {
        {"ab", std::string("ab\0\0\0\0", 6)},
        {"", std::string(6, '\0')},
        {nullptr, std::string(6, '\0')},
        {"abcdefgh", std::string("abcde\0", 6)},  // cut to size - 1
    };
    for (const Case& c : cases) {
        char block[6];
        std::memset(block, 'x', sizeof block);
        SetNameBlock(block, 6, c.text);
        EXPECT_EQ(std::string(block, 6), c.block) << (c.text ? c.text : "(null)");
    }
}
