/*
 * Tests the scanner that reads numbers out of keyed text, and the number converters and bounded
 * file read beside it. The scanner works on three globals, scanBuffer, scanLength and scanCursor:
 * a text is set or loaded, ZDScanSkipTo moves the cursor past a key, and ZDScanInt or ZDScanFloat
 * reads the next number from there. A search does not go back, so keys have to be asked for in the
 * order of the text. The fixture clears this shared state around its tests, several of which write
 * the globals directly.
 */
#include "foundation/scan.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

class Scan : public ::testing::Test
{
protected:
    void SetUp() override { ZDClearScanState(); }
    void TearDown() override { ZDClearScanState(); }

    static void Text(const std::string& text) { ZDScanSetText(text.data(), (int)text.size()); }
};

} // namespace

TEST_F(Scan, KeyThenNumberReadsToTheEnd)
{
    Text("Cell Height,16");
    EXPECT_EQ(ZDScanSkipTo("Cell Height,"), 1);
    EXPECT_EQ(ZDScanInt(), 16);
    EXPECT_EQ(scanCursor, scanLength);
}

TEST_F(Scan, KeyAtTheVeryEndCountsAsNotFound)
{
    // Key and text are both 12 characters long: the cursor still moves past the key, but a result
    // of 1 promises that something follows it.
    Text("Cell Height,");
    EXPECT_EQ(ZDScanSkipTo("Cell Height,"), 0);
    EXPECT_EQ(scanCursor, 12);
}

TEST_F(Scan, MissedSearchLeavesCursorPastTheEnd)
{
    Text("Char 65 Base Width,9\r\nCell Height,16\r\n");
    EXPECT_EQ(ZDScanSkipTo("Missing,"), 0);
    EXPECT_GT(scanCursor, scanLength);
    // Even a key that stands earlier in the text is not found any more.
    EXPECT_EQ(ZDScanSkipTo("Cell Height,"), 0);
    EXPECT_GT(scanCursor, scanLength);
    // With the cursor beyond scanLength, ZDScanInt has nothing to read and gives 0, while
    // ZDScanFloat leaves its target as it was.
    EXPECT_EQ(ZDScanInt(), 0);
    float f = 7.0f;
    ZDScanFloat(&f);
    EXPECT_EQ(f, 7.0f);
}

TEST_F(Scan, KeysAreSearchedInOrderFromTheCursor)
{
    Text("Cell Height,16\nChar 65 Base Width,9\nChar 66 Base Width,10\n");
    ASSERT_EQ(ZDScanSkipTo("Cell Height,"), 1);
    EXPECT_EQ(ZDScanInt(), 16);
    ASSERT_EQ(ZDScanSkipTo("Char 66 Base Width,"), 1);
    EXPECT_EQ(ZDScanInt(), 10);
    // Char 65 stands before the cursor now.
    EXPECT_EQ(ZDScanSkipTo("Char 65 Base Width,"), 0);
}

TEST_F(Scan, MatchComparesOnlyAsFarAsTheText)
{
    Text("abc");
    scanCursor = 1;
    EXPECT_EQ(ZDScanMatch("bc"), 1);
    // From cursor 1 two characters remain, so a word of three cannot match even though those two
    // agree.
    EXPECT_EQ(ZDScanMatch("bcd"), 0);
    EXPECT_EQ(ZDScanMatch(""), 1);
    EXPECT_EQ(scanCursor, 1);
    // A NUL stored in the text is compared like any byte; the bytes after
    // scanLength are not text even when they hold the word.
    ZDScanSetText("ab\0cd", 5);
    // Index 3 lies behind the stored NUL. Text() would not do here, as a std::string made from the
    // bare literal ends at that NUL.
    scanCursor = 3;
    EXPECT_EQ(ZDScanMatch("cd"), 1);
    Text("abcd");
    scanLength = 2;
    scanCursor = 2;
    EXPECT_EQ(ZDScanMatch("c"), 0);
}

TEST_F(Scan, IntegerTokens)
{
    // cursorAfter shows how much was consumed. Characters before the first digit or minus are
    // skipped, then digits and minus signs are taken as one token: in "a,b,-7;" it starts at 4 and
    // ends at 6. "--5" is consumed whole but gives 0, because the second minus ends the conversion
    // before a digit is reached.
    struct Case { const char* text; int expected; int cursorAfter; };
    const Case cases[] = {
        {"a,b,-7;", -7, 6},
        {"12.5", 12, 2},             // the point stays under the cursor
        {"3-4", 3, 3},               // the token is "3-4"
        {"x 0x1F", 0, 3},
        {"1e5", 1, 1},
        {"   42", 42, 5},
        {"-", 0, 1},
        {"--5", 0, 3},
        {"", 0, 0},
        {"no digits", 0, 9},
        {"2147483647", INT_MAX, 10},
        {"2147483648", INT_MAX, 10},
        {"99999999999999999999", INT_MAX, 20},
        {"-2147483648", INT_MIN, 11},
        {"-99999999999999999999", INT_MIN, 21},
    };
    for (const Case& c : cases) {
        Text(c.text);
        EXPECT_EQ(ZDScanInt(), c.expected) << c.text;
        EXPECT_EQ(scanCursor, c.cursorAfter) << c.text;
    }
}

TEST_F(Scan, LongTokenIsReadInPieces)
{
    Text(std::string(300, '1'));
    EXPECT_EQ(ZDScanInt(), INT_MAX);
    EXPECT_EQ(scanCursor, SCAN_TOKEN_MAX);
    EXPECT_EQ(ZDScanInt(), INT_MAX);  // the remaining 45 digits
    EXPECT_EQ(scanCursor, 300);
}

TEST_F(Scan, FloatTokens)
{
    // Conversion stops at a second point, so "1.2.3" gives 1.2, and at a slash, so "x8.5/16" gives
    // 8.5. A slash in front, as in "/-.25", is skipped.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        {"w,1.5", 1.5f},
        {"/-.25", -0.25f},
        {"x8.5/16", 8.5f},
        {"1.2.3", 1.2f},
        {"3-4", 3.0f},
        {"7", 7.0f},
    };
    for (const Case& c : cases) {
        Text(c.text);
        float f = -99.0f;
        ZDScanFloat(&f);
        EXPECT_EQ(f, c.expected) << c.text;
    }
    // Runs that hold no number leave the target alone.
    for (const char* text : {"-", ".", "-.", "", "abc"}) {
        Text(text);
        float f = -99.0f;
        ZDScanFloat(&f);
        EXPECT_EQ(f, -99.0f) << text;
    }
    // 300 digits do not fit a float: the token is cut at 255 digits and
    // converts to infinity, as "%f" does.
    Text(std::string(300, '9'));
    float f = 0.0f;
    ZDScanFloat(&f);
    EXPECT_TRUE(std::isinf(f) && f > 0);
    ZDScanFloat(nullptr);  // no target: nothing happens
}

TEST_F(Scan, LoadFileAndMissingFile)
{
    TempDir dir;
    const std::string path = dir.write("w.csv", "Cell Height,16\r\n");
    ZDScanLoadFile(path.c_str());
    EXPECT_EQ(scanLength, 16);
    EXPECT_EQ(scanCursor, 0);
    EXPECT_EQ(scanBuffer[16], '\0');
    ASSERT_EQ(ZDScanSkipTo("Cell Height,"), 1);
    EXPECT_EQ(ZDScanInt(), 16);

    ZDScanLoadFile(dir.file("absent.csv").c_str());
    // A failed load empties the text instead of keeping the previous one, so a value from w.csv
    // cannot pass for one from the absent file.
    EXPECT_EQ(scanLength, 0);
    EXPECT_EQ(scanCursor, 0);
    EXPECT_EQ(ZDScanSkipTo("Cell Height,"), 0);
    ZDScanLoadFile(nullptr);
    EXPECT_EQ(scanLength, 0);
}

TEST_F(Scan, LongFileIsCutAtTheBuffer)
{
    TempDir dir;
    std::string text(SCAN_TEXT_MAX + 100, 'a');
    // Puts a key and its number into the last four bytes that fit, so reading 42 shows that the
    // cut falls at SCAN_TEXT_MAX and not earlier.
    text.replace(SCAN_TEXT_MAX - 4, 4, "K,42");
    const std::string path = dir.write("big.csv", text);
    ZDScanLoadFile(path.c_str());
    EXPECT_EQ(scanLength, SCAN_TEXT_MAX);
    EXPECT_EQ(scanBuffer[SCAN_TEXT_MAX], '\0');
    EXPECT_EQ(ZDScanSkipTo("K,"), 1);
    EXPECT_EQ(ZDScanInt(), 42);
}

TEST_F(Scan, BadStoredLengthAndCursorStayInsideTheBuffer)
{
    // Callers can write the globals; reads must stay in bounds anyway.
    Text("key,5");
    scanLength = INT_MAX;
    scanCursor = -50;
    EXPECT_EQ(ZDScanSkipTo("key,"), 1);
    EXPECT_EQ(ZDScanInt(), 5);
    scanLength = -3;
    scanCursor = 0;
    EXPECT_EQ(ZDScanSkipTo("k"), 0);
    // The cursor saturates instead of wrapping around.
    scanLength = 5;
    // Stepping past the 8-character key from here would overflow int, which is undefined in C++,
    // so the cursor has to stop at INT_MAX and stay there on the next miss.
    scanCursor = INT_MAX - 2;
    EXPECT_EQ(ZDScanSkipTo("long key"), 0);
    EXPECT_EQ(scanCursor, INT_MAX);
    EXPECT_EQ(ZDScanSkipTo("long key"), 0);
    EXPECT_EQ(scanCursor, INT_MAX);
}

TEST(ScanConvert, ClampsAndRefuses)
{
    // The converters return 1 when they found a number and 0 when there was none, and then the
    // target keeps its value. Text behind the number is ignored, and an integer out of range still
    // counts as found but is clamped.
    int i = 123;
    EXPECT_EQ(ZDConvertInt("+17x", &i), 1);
    EXPECT_EQ(i, 17);
    i = 123;
    EXPECT_EQ(ZDConvertInt("x", &i), 0);
    EXPECT_EQ(i, 123);
    EXPECT_EQ(ZDConvertInt(nullptr, &i), 0);

    uint32_t u = 9;
    EXPECT_EQ(ZDConvertUInt32("4294967295", &u), 1);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(ZDConvertUInt32("4294967296", &u), 1);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(ZDConvertUInt32("-5", &u), 1);
    EXPECT_EQ(u, 0u);

    uint64_t w = 9;
    EXPECT_EQ(ZDConvertUInt64("18446744073709551615", &w), 1);
    EXPECT_EQ(w, UINT64_MAX);
    EXPECT_EQ(ZDConvertUInt64("18446744073709551616", &w), 1);
    EXPECT_EQ(w, UINT64_MAX);
    // A double cannot hold this number exactly, so a conversion that went through floating point
    // would show here.
    EXPECT_EQ(ZDConvertUInt64("76561197960287930", &w), 1);
    EXPECT_EQ(w, 76561197960287930ull);
    EXPECT_EQ(ZDConvertUInt64("-", &w), 0);

    float f = 1.0f;
    EXPECT_EQ(ZDConvertFloat("1e39", &f), 1);
    EXPECT_TRUE(std::isinf(f) && f > 0);
    EXPECT_EQ(ZDConvertFloat("-1e999", &f), 1);
    EXPECT_TRUE(std::isinf(f) && f < 0);
    EXPECT_EQ(ZDConvertFloat("1e-60", &f), 1);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(ZDConvertFloat("-1e-999", &f), 1);
    EXPECT_EQ(f, 0.0f);
    // -0.0f compares equal to 0.0f, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(f));
    EXPECT_EQ(ZDConvertFloat("+2.5", &f), 1);
    EXPECT_EQ(f, 2.5f);
}

// The shared bounded read stops at its capacity, whatever the file holds,
// and leaves the rest of the file for the next read.
TEST(ScanReadFile, ReadsAtMostTheCapacity)
{
    TempDir dir;
    const std::string path = dir.write("data.bin", std::string(100, 'a') + std::string(50, 'b'));
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[128];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ZDReadFileBytes(file, buffer, 100), 100u);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'a'));
    EXPECT_EQ(buffer[100], '#') << "nothing written past the capacity";
    // A capacity of zero must consume nothing: the next read still gets all 50 bytes.
    EXPECT_EQ(ZDReadFileBytes(file, buffer, 0), 0u);
    EXPECT_EQ(ZDReadFileBytes(file, buffer, sizeof buffer), 50u);
    EXPECT_EQ(std::string(buffer, 50), std::string(50, 'b'));
    EXPECT_EQ(ZDReadFileBytes(file, buffer, sizeof buffer), 0u);
    fclose(file);
    EXPECT_EQ(ZDReadFileBytes(nullptr, buffer, sizeof buffer), 0u);
}
