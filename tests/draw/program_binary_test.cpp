/*
 * Checks how a linked GL program is kept in a file and taken up again at the next start. The first
 * tests need no driver: they hash texts to a key, encode a binary behind a 32-byte header and
 * decode whole and altered files to a verdict. The others start the batch renderer with a file in
 * a temporary folder, where batchProgramFromBinary tells whether the program was loaded or
 * compiled and a drawn quad shows that it works. Encode and Decode serve both groups, so a driver
 * test can plant a well-formed file with any key or content.
 */
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/program_binary.h"
#include "draw/view.h"
#include "foundation/safe_file.h"

#include "draw_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns the encoded file as a string, which can hold zero bytes because it is built with an
// explicit size. The buffer has 8 bytes to spare, so the size has to come from the encoder. A
// refused binary gives size 0 and so an empty string.
std::string Encode(uint64_t key, uint32_t format, const std::vector<uint8_t>& binary)
{
    std::vector<uint8_t> out(PROGRAM_BINARY_HEADER_BYTES + binary.size() + 8);
    const int32_t size = ZDEncodeProgramBinary(out.data(), (int32_t)out.size(), key, format, binary.data(),
                                               (int32_t)binary.size());
    return std::string((const char*)out.data(), (size_t)size);
}

// Passes the whole file to the decoder and returns its verdict. The three results go through
// locals, so a test that wants only the verdict can leave the pointers null.
int Decode(const std::string& file, uint64_t key, uint32_t* format = nullptr, int32_t* offset = nullptr,
           int32_t* length = nullptr)
{
    uint32_t f = 0;
    int32_t o = 0, l = 0;
    const int verdict = ZDDecodeProgramBinary((const uint8_t*)file.data(), (int32_t)file.size(), key, &f, &o, &l);
    if (format)
        *format = f;
    if (offset)
        *offset = o;
    if (length)
        *length = l;
    return verdict;
}

}  // namespace

TEST(ProgramBinaryFileTest, TheHashIsSixtyFourBitFnv1a)
{
    // Published FNV-1a 64 values.
    EXPECT_EQ(ZDFnv1a64(FNV64_OFFSET_BASIS, "", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(ZDFnv1a64(FNV64_OFFSET_BASIS, "a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(ZDFnv1a64(FNV64_OFFSET_BASIS, "foobar", 6), 0x85944171f73967e8ull);
    // Continuing from a hash is hashing the joined bytes.
    EXPECT_EQ(ZDFnv1a64(ZDFnv1a64(FNV64_OFFSET_BASIS, "foo", 3), "bar", 3), 0x85944171f73967e8ull);
}

TEST(ProgramBinaryFileTest, TheKeyTellsTextsApartWhereverTheyAreSplit)
{
    const char* const abC[2] = {"ab", "c"};
    const char* const aBc[2] = {"a", "bc"};
    const char* const cAb[2] = {"c", "ab"};
    const char* const none[2] = {nullptr, "x"};
    const char* const empty[2] = {"", "x"};
    // Both pairs join to "abc". They differ only because the end of each text is hashed as well.
    EXPECT_NE(ZDProgramBinaryKey(abC, 2), ZDProgramBinaryKey(aBc, 2));
    EXPECT_NE(ZDProgramBinaryKey(abC, 2), ZDProgramBinaryKey(cAb, 2));
    // A missing text counts as an empty one, so a null pointer is allowed.
    EXPECT_EQ(ZDProgramBinaryKey(none, 2), ZDProgramBinaryKey(empty, 2));
    // Each text is followed by a zero byte: "a" then "bc" is "a\0bc\0".
    EXPECT_EQ(ZDProgramBinaryKey(aBc, 2), ZDFnv1a64(FNV64_OFFSET_BASIS, "a\0bc\0", 5));
}

TEST(ProgramBinaryFileTest, TheFileLayoutIsLittleEndianHeaderThenBinary)
{
    const std::vector<uint8_t> binary = {9, 8, 7};
    const std::string file = Encode(0x0123456789abcdefull, 0x8a2b1c3du, binary);
    // 32 bytes of header and 3 of binary.
    ASSERT_EQ(file.size(), 35u);
    // The checksum covers the binary alone, not the header before it.
    const uint64_t sum = ZDFnv1a64(FNV64_OFFSET_BASIS, binary.data(), 3);
    std::string expected = "VLPB";
    // The number of bytes is passed with each literal, since a string made from the pointer alone
    // would end at the first zero.
    expected += std::string("\x01\x00\x00\x00", 4);
    expected += std::string("\xef\xcd\xab\x89\x67\x45\x23\x01", 8);
    expected += std::string("\x3d\x1c\x2b\x8a", 4);
    expected += std::string("\x03\x00\x00\x00", 4);
    // The checksum follows at bytes 24 to 31, lowest byte first like the other numbers.
    for (int i = 0; i < 8; i++)
        expected += (char)(uint8_t)(sum >> (8 * i));
    expected += std::string("\x09\x08\x07", 3);
    EXPECT_EQ(file, expected);

    uint32_t format = 0;
    int32_t offset = 0, length = 0;
    EXPECT_EQ(Decode(file, 0x0123456789abcdefull, &format, &offset, &length), PROGRAM_BINARY_GOOD);
    EXPECT_EQ(format, 0x8a2b1c3du);
    EXPECT_EQ(offset, 32);
    EXPECT_EQ(length, 3);
}

TEST(ProgramBinaryFileTest, NothingIsEncodedThatCouldNotBeReadBack)
{
    const uint8_t binary[4] = {1, 2, 3, 4};
    uint8_t out[40];
    // The header and 4 bytes need 36. The result is the size written, or 0 when nothing was
    // encoded.
    EXPECT_EQ(ZDEncodeProgramBinary(out, 35, 1, 2, binary, 4), 0);   // one byte short
    EXPECT_EQ(ZDEncodeProgramBinary(out, 36, 1, 2, binary, 4), 36);
    EXPECT_EQ(ZDEncodeProgramBinary(out, 40, 1, 2, binary, 0), 0);
    EXPECT_EQ(ZDEncodeProgramBinary(out, 40, 1, 2, binary, -4), 0);
    // The stated room is huge, so only the cap on the length can refuse this. It has to do so
    // before a byte is read or written, as the arrays are far smaller than the sizes claimed.
    EXPECT_EQ(ZDEncodeProgramBinary(out, 1 << 30, 1, 2, binary, PROGRAM_BINARY_MAX_BYTES + 1), 0);
}

TEST(ProgramBinaryFileTest, DamagedStaleAndOtherFilesAreRefused)
{
    const uint64_t key = 0x5a17c3e2d1b0a998ull;
    const std::string good = Encode(key, 0x1234u, {0x41, 0x07, 0xd3, 0x5e, 0x99});
    ASSERT_EQ(Decode(good, key), PROGRAM_BINARY_GOOD);

    struct Case {
        const char* what;
        std::string file;
        int verdict;
    };
    // Copies the good file, 32 + 5 = 37 bytes, and changes a single byte, so each case differs
    // from a valid file in one place only.
    auto changed = [&](size_t at, char to) {
        std::string f = good;
        f[at] = to;
        return f;
    };
    // The stored length says one byte more than there is, with the bytes to match.
    std::string longer = good + "x";
    // Byte 20 is the lowest byte of the stored length, which was 5. Size and length now agree at
    // 6, and only the checksum can tell that the file is wrong.
    longer[20] = 6;
    // The cut at 31 is one byte short of a header. Byte 34 is the third byte of the binary, and
    // byte 23 is the top byte of the length, so 0x7f there makes it enormous. Length 0 is put
    // together by hand, because the encoder refuses to write it. The last file is whole, with a
    // key that differs only in bit 40, so the comparison must use all 64 bits.
    const std::vector<Case> cases = {
        {"empty", "", PROGRAM_BINARY_DAMAGED},
        {"header cut short", good.substr(0, 31), PROGRAM_BINARY_DAMAGED},
        {"binary cut short", good.substr(0, good.size() - 1), PROGRAM_BINARY_DAMAGED},
        {"a byte after the binary", good + "x", PROGRAM_BINARY_DAMAGED},
        {"bad magic", changed(2, 'Q'), PROGRAM_BINARY_DAMAGED},
        {"a binary byte changed", changed(34, (char)0x06), PROGRAM_BINARY_DAMAGED},
        {"checksum changed", changed(30, (char)(good[30] ^ 0x10)), PROGRAM_BINARY_DAMAGED},
        {"length 0", Encode(key, 0x1234u, {0x41}).substr(0, 32).replace(20, 1, 1, '\0'), PROGRAM_BINARY_DAMAGED},
        {"length past the cap", changed(23, (char)0x7f), PROGRAM_BINARY_DAMAGED},
        {"length and bytes of another checksum", longer, PROGRAM_BINARY_DAMAGED},
        {"another layout", changed(4, 2), PROGRAM_BINARY_OTHER_LAYOUT},
        {"another key", Encode(key ^ (1ull << 40), 0x1234u, {0x41, 0x07, 0xd3, 0x5e, 0x99}), PROGRAM_BINARY_STALE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.file, key), c.verdict) << c.what;
}

// ---- With the driver ------------------------------------------------------------

namespace {

// Runs the real start-up against a file in a folder of its own. Drivers may offer no binary format
// at all, and then the tests are skipped, not failed.
class ProgramBinaryTest : public DrawGLTest {
protected:
    TempDir folder;
    std::string path;

    void SetUp() override
    {
        DrawGLTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the GL state is used.
        if (HasFatalFailure())
            return;
        if (programBinaryFormats <= 0)
            GTEST_SKIP() << "the driver offers no program binary format";
        path = folder.file(PROGRAM_BINARY_FILE_NAME);
    }

    void TearDown() override
    {
        // Restored here as well, since a failed assertion can end a test early and the global
        // would then make saves fail in later tests.
        saveFailWriteAt = -1;
        DrawGLTest::TearDown();
    }

    // The drawing layer's program made again, as at a start, with the file
    // at path.
    void StartProgram()
    {
        // The path must be in place before the renderer is initialised, as that is when the file
        // is read and written.
        std::snprintf(programBinaryPath, sizeof programBinaryPath, "%s", path.c_str());
        ZDInitBatchRenderer();
        ZDBegin2D();
    }

    // The program draws: an orange quad where nothing was.
    void ExpectTheProgramDraws()
    {
        // Cleared to zero, so that the pixel outside the quad can be checked against 0.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // With a white texture the pixels show the vertex colour itself: 0.8 x 255 = 204, 0.4 x
        // 255 = 102 and 0.1 x 255 = 25.5.
        glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
        batchState.mode = BATCH_QUADS;
        batchState.vertexCount = 0;
        batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
        SetBatchColor(0.8f, 0.4f, 0.1f, 1.0f);
        ZDVertex2f(40, 30);
        ZDVertex2f(170, 30);
        ZDVertex2f(170, 90);
        ZDVertex2f(40, 90);
        ZDFlushBatch();
        // (150, 40) is inside the quad, which spans 40 to 170 and 30 to 90. (180, 40) is 10 units
        // to its right.
        const TestPixel in = ReadTestPixel(150, 40);
        EXPECT_NEAR(in.r, 204, 2);
        EXPECT_NEAR(in.g, 102, 2);
        EXPECT_NEAR(in.b, 26, 2);
        EXPECT_EQ(ReadTestPixel(180, 40).r, 0);
    }

    // The stored file's key, read from its header.
    uint64_t StoredKey()
    {
        const std::string file = ReadWholeFile(path);
        uint64_t key = 0;
        // The key is at bytes 8 to 15, lowest first, so it is put together from the last byte
        // down. A file shorter than 16 bytes gives 0.
        for (int i = 7; i >= 0 && file.size() >= 16; i--)
            key = (key << 8) | (uint8_t)file[8 + (size_t)i];
        return key;
    }
};

}  // namespace

TEST_F(ProgramBinaryTest, TheFirstStartCompilesAndKeepsTheBinaryWhichTheNextStartUses)
{
    StartProgram();
    EXPECT_EQ(batchProgramFromBinary, 0);
    ExpectTheProgramDraws();
    const std::string kept = ReadWholeFile(path);
    ASSERT_GT(kept.size(), (size_t)PROGRAM_BINARY_HEADER_BYTES);
    // The key comes from the file itself, so this shows only that the file is whole. That the key
    // is the right one is shown by the second start.
    EXPECT_EQ(Decode(kept, StoredKey()), PROGRAM_BINARY_GOOD);

    StartProgram();
    EXPECT_EQ(batchProgramFromBinary, 1);
    ExpectTheProgramDraws();
    EXPECT_EQ(ReadWholeFile(path), kept);   // a used file is not written again
}

TEST_F(ProgramBinaryTest, ARefusedFileIsReplacedAndTheProgramCompiled)
{
    StartProgram();
    const std::string good = ReadWholeFile(path);
    ASSERT_GT(good.size(), (size_t)PROGRAM_BINARY_HEADER_BYTES + 8);
    // The key of the program is taken from a file that the renderer wrote, so the planted files
    // below can match it or miss it by one.
    const uint64_t key = StoredKey();

    struct Case {
        const char* what;
        std::string file;
    };
    std::string flipped = good;
    // One bit in the binary part, which only the checksum can notice. The size asserted above
    // makes sure that this byte exists.
    flipped[PROGRAM_BINARY_HEADER_BYTES + 5] ^= 0x20;
    // Whole and for this key, but no binary the driver can take.
    const std::string garbage = Encode(key, 0x1234u, std::vector<uint8_t>(good.size() - 32, 0x5c));
    const std::vector<Case> cases = {
        {"damaged", flipped},
        {"cut short", good.substr(0, good.size() / 2)},
        {"stale", Encode(key + 1, 0x1234u, {1, 2, 3})},
        {"refused by the driver", garbage},
        {"not a binary", "config\r\n"},
    };
    for (const Case& c : cases) {
        // Each round overwrites the good file that the round before left behind.
        folder.write(PROGRAM_BINARY_FILE_NAME, c.file);
        StartProgram();
        EXPECT_EQ(batchProgramFromBinary, 0) << c.what;
        // A refusal leaves no GL error behind for the next call that checks.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.what;
        ExpectTheProgramDraws();
        // A good binary took its place, and the next start uses it.
        EXPECT_EQ(Decode(ReadWholeFile(path), key), PROGRAM_BINARY_GOOD) << c.what;
        // A load that succeeds here also proves that the replacement was written for the right
        // key.
        StartProgram();
        EXPECT_EQ(batchProgramFromBinary, 1) << c.what;
    }
}

TEST_F(ProgramBinaryTest, AFailedSaveLeavesTheOldFileWhole)
{
    // A well-formed file with a foreign key: the start has to refuse it, compile, and then try to
    // save over it.
    const std::string stale = Encode(0x77, 0x1234u, std::vector<uint8_t>(3000, 0x3b));
    folder.write(PROGRAM_BINARY_FILE_NAME, stale);
    saveFailWriteAt = 0;   // the disk is full
    StartProgram();
    saveFailWriteAt = -1;
    EXPECT_EQ(batchProgramFromBinary, 0);
    ExpectTheProgramDraws();
    EXPECT_EQ(ReadWholeFile(path), stale);
    // No half-written file may stay beside the old one either, so the folder holds this one name.
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{PROGRAM_BINARY_FILE_NAME});
}

TEST_F(ProgramBinaryTest, WithoutAPlaceNothingIsKept)
{
    path = "";
    StartProgram();
    EXPECT_EQ(batchProgramFromBinary, 0);
    ExpectTheProgramDraws();
    // Nothing in the fixture writes to the folder, so a name found here would come from the start
    // itself.
    EXPECT_TRUE(FolderNames(folder.path()).empty());
}
