/*
 * Tests the text loader, the settings functions and a file copier that notes the names it is
 * given. A file or string goes into textBuffer, with textLength and textCursor beside it. List
 * readers step through it with SeekTextKey and the ReadText functions, which move the cursor;
 * SerializeConfigInt and SerializeConfigString look for a key at the start of a line and leave the
 * cursor at 0, or write key and value to a file when their last argument is 1. LoadFileCopy
 * returns a heap copy and adds the name to shaderOutputText. The state is global, so the fixture
 * clears it around its tests.
 */
#include "foundation/text_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

class TextFile : public ::testing::Test
{
protected:
    void SetUp() override { ClearTextFileState(); }
    void TearDown() override { ClearTextFileState(); }

    // Loads text through a real file, as the settings readers do.
    void Load(const std::string& text) { LoadTextFile(dir.write("settings.txt", text).c_str()); }

    TempDir dir;
};

} // namespace

TEST_F(TextFile, LoadsWholeFileAndTerminatesIt)
{
    Load("screenwidth=1280\r\nscreenheight=720\r\n");
    EXPECT_EQ(textLength, 36);
    EXPECT_EQ(textCursor, 0);
    EXPECT_EQ(textBuffer[36], '\0');
    EXPECT_EQ(std::string(textBuffer), "screenwidth=1280\r\nscreenheight=720\r\n");
}

TEST_F(TextFile, MissingFileAfterALoadedOneFindsNothing)
{
    Load("sound=1\r\n");
    ASSERT_EQ(SeekTextKey("sound="), 1);
    LoadTextFile(dir.file("absent.txt").c_str());
    EXPECT_EQ(textLength, 0);
    EXPECT_EQ(textCursor, 0);
    // The old bytes are still there, but nothing can be found or read.
    EXPECT_EQ(std::string(textBuffer, 6), "sound=");
    EXPECT_EQ(SeekTextKey("sound="), 0);
    int value = 77;
    // A key that is not found leaves the target alone, so a caller has to put its default there
    // before reading.
    SerializeConfigInt(&value, "sound=", nullptr, 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(ReadTextInt(), 0);
}

TEST_F(TextFile, LongFileIsCutAtTheBufferCapacity)
{
    std::string text(TEXT_MAX_LENGTH + 1000, 'x');
    text.replace(0, 5, "port=");
    text.replace(5, 5, "27015");
    Load(text);
    EXPECT_EQ(textLength, TEXT_MAX_LENGTH);
    EXPECT_EQ(textBuffer[TEXT_MAX_LENGTH], '\0');
    int port = 0;
    SerializeConfigInt(&port, "port=", nullptr, 0);
    EXPECT_EQ(port, 27015);
}

TEST_F(TextFile, KeyAtTheVeryEndOfTheTextCountsAsNotFound)
{
    Load("fullscreen=");
    int value = 3;
    // Both lookups treat a key with nothing behind it as absent, but they leave the cursor in
    // different places: the settings function at 0, SeekTextKey just past the key's 11 characters.
    SerializeConfigInt(&value, "fullscreen=", nullptr, 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(textCursor, 0);
    EXPECT_EQ(SeekTextKey("fullscreen="), 0);
    EXPECT_EQ(textCursor, 11);
    // One character after the key is enough to count as found.
    Load("fullscreen=1");
    EXPECT_EQ(SeekTextKey("fullscreen="), 1);
}

TEST_F(TextFile, MissedSearchLeavesCursorPastTheEnd)
{
    Load("a=1\r\nb=2\r\n");
    EXPECT_EQ(SeekTextKey("zz="), 0);
    EXPECT_GT(textCursor, textLength);
    // The search does not start over, so a= stays out of reach until the cursor is set back or a
    // text is loaded again.
    EXPECT_EQ(SeekTextKey("a="), 0);
}

TEST_F(TextFile, MatchAtCursorStopsAtTextLength)
{
    Load("name=Ann");
    EXPECT_EQ(TextMatchesAtCursor("name="), 1);
    EXPECT_EQ(TextMatchesAtCursor("Name="), 0);
    textCursor = 5;
    EXPECT_EQ(TextMatchesAtCursor("Ann"), 1);
    EXPECT_EQ(TextMatchesAtCursor("Anne"), 0);
    EXPECT_EQ(TextMatchesAtCursor(""), 1);
    EXPECT_EQ(textCursor, 5);
    // Bytes past textLength are not text.
    textLength = 6;
    // Of the text only the A at index 5 is left; the n behind it is still in the buffer but no
    // longer counts.
    EXPECT_EQ(TextMatchesAtCursor("An"), 0);
}

// A setting's key counts only where it starts a line: never inside a longer
// key, nor inside a value that holds another key's text. The list readers'
// SeekTextKey still finds its text anywhere.
TEST_F(TextFile, SettingKeysCountOnlyAtTheStartOfALine)
{
    struct Case {
        const char* text;
        const char* key;
        int found;         // line of the key, 0 when absent
        const char* value; // as read (text keys), or the number (integer keys)
    } cases[] = {
        {"servername=Hub One\r\nname=Agent 7\r\n", "name=", 2, "Agent 7"},
        {"servername=Hub One\r\n", "name=", 0, "default"},
        {"servername=Fun maxnumofplayers=2\r\nmaxnumofplayers=128\r\n", "maxnumofplayers=", 2, "128"},
        {"servername=Fun maxnumofplayers=2\r\n", "maxnumofplayers=", 0, "default"},
        {"serverpassword=help=0\nhelp=1\n", "help=", 2, "1"},
        {"a=1\rport=5\r", "port=", 2, "5"},            // CR alone ends a line
        {"a=1\nport=5\n", "port=", 2, "5"},            // LF alone
        {"\r\n\r\nport=5", "port=", 3, "5"},          // CR LF counts once
        {"port=6\r\nport=7\r\n", "port=", 1, "6"},   // the first line counts
        {" port=6\r\n", "port=", 0, "default"},       // a blank before the key
        {"xport=6\r\nport=9", "port=", 2, "9"},
        {"\xEF\xBB\xBFport=4\r\n", "port=", 1, "4"},   // an editor's byte order mark
        {"\xEF\xBBport=4\r\n", "port=", 0, "default"},  // not a whole mark
    };
    for (const Case& c : cases) {
        Load(c.text);
        char text[30] = "default";
        SerializeConfigString(text, c.key, sizeof text, nullptr, 0);
        // textKeyLine is a side result of the lookup, counted from 1, so it has to be read before
        // the next lookup replaces it.
        EXPECT_EQ(textKeyLine, c.found) << c.text;
        EXPECT_EQ(textCursor, 0);
        int number = -77;
        SerializeConfigInt(&number, c.key, nullptr, 0);
        EXPECT_EQ(textKeyLine, c.found) << c.text;
        // Values that start with a digit are compared as numbers. For "Agent 7" the string is
        // compared and the number is left unchecked.
        if (c.found == 0) {
            EXPECT_STREQ(text, "default") << c.text;
            EXPECT_EQ(number, -77) << c.text;
        } else if (c.value[0] >= '0' && c.value[0] <= '9') {
            EXPECT_EQ(number, std::atoi(c.value)) << c.text;
        } else {
            EXPECT_STREQ(text, c.value) << c.text;
        }
    }
    // The plain search still finds text inside a line.
    Load("servername=Hub One\r\nname=Agent 7\r\n");
    EXPECT_EQ(SeekTextKey("name="), 1);
    EXPECT_EQ(textCursor, 11);
}

TEST_F(TextFile, LinesAreCountedForEveryLineEnd)
{
    Load("a\r\nb\nc\rd\r\n\r\ne");
    const struct {
        int offset;
        int line;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {10, 5}, {12, 6}, {100, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(TextLineAt(c.offset), c.line) << c.offset;
}

// What the loader found, for the settings readers to tell.
TEST_F(TextFile, LoadTellsWhatItFound)
{
    EXPECT_EQ(LoadTextFile(dir.write("whole.txt", "port=1\r\n").c_str()), TEXT_FILE_READ);
    EXPECT_EQ(LoadTextFile(dir.file("absent.txt").c_str()), TEXT_FILE_MISSING);
    EXPECT_EQ(LoadTextFile(""), TEXT_FILE_MISSING);
    // A directory exists but holds no text, so it gets a result of its own, with the errno value
    // kept in textLoadError.
    EXPECT_EQ(LoadTextFile(dir.path().c_str()), TEXT_FILE_NOT_REGULAR);
    EXPECT_EQ(textLoadError, EISDIR);
    // Exactly TEXT_MAX_LENGTH bytes still count as a whole file; one byte more is reported as cut,
    // although the kept text has the same length.
    EXPECT_EQ(LoadTextFile(dir.write("full.txt", std::string(TEXT_MAX_LENGTH, 'x')).c_str()), TEXT_FILE_READ);
    EXPECT_EQ(LoadTextFile(dir.write("long.txt", std::string(TEXT_MAX_LENGTH + 1, 'x')).c_str()), TEXT_FILE_CUT);
    EXPECT_EQ(textLength, TEXT_MAX_LENGTH);
}

TEST_F(TextFile, CrLfAndLfLineEndsReadAlike)
{
    // The last text has no line end after mode=3, so there the end of the text has to close the
    // value.
    for (const char* text : {"voicekey=25\r\nname=Agent 7\r\nmode=3\r\n", "voicekey=25\nname=Agent 7\nmode=3\n",
                             "voicekey=25\rname=Agent 7\rmode=3"}) {
        Load(text);
        int voiceKey = 0, mode = 0;
        char name[30] = "";
        SerializeConfigInt(&voiceKey, "voicekey=", nullptr, 0);
        SerializeConfigString(name, "name=", sizeof name, nullptr, 0);
        SerializeConfigInt(&mode, "mode=", nullptr, 0);
        EXPECT_EQ(voiceKey, 25) << text;
        EXPECT_STREQ(name, "Agent 7") << text;
        EXPECT_EQ(mode, 3) << text;
    }
}

TEST_F(TextFile, ReadTextIntTokens)
{
    // Blanks before the number are skipped. "0x1F" gives its leading 0, "12-3" gives 12, and "--4"
    // gives 0 because no digit follows the first minus. Values outside the range of int are
    // clamped, not wrapped.
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"v=42\r\n", 42},
        {"v=  -17\r\n", -17},
        {"v=0x1F\r\n", 0},
        {"v=1e5\r\n", 1},
        {"v=12-3\r\n", 12},
        {"v=-\r\n", 0},
        {"v=--4\r\n", 0},
        {"v=\r\n", 0},
        // A value without digits takes the first number of a later line.
        {"v=abc\r\nother=700\r\n", 700},
        {"v=2147483647", INT_MAX},
        {"v=2147483648", INT_MAX},
        {"v=99999999999999999999", INT_MAX},
        {"v=-2147483648", INT_MIN},
        {"v=-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        Load(c.text);
        ASSERT_EQ(SeekTextKey("v="), 1) << c.text;
        EXPECT_EQ(ReadTextInt(), c.expected) << c.text;
    }
}

TEST_F(TextFile, LongNumberTokenIsReadInPieces)
{
    Load("v=" + std::string(300, '7') + "\r\n");
    ASSERT_EQ(SeekTextKey("v="), 1);
    EXPECT_EQ(ReadTextInt(), INT_MAX);
    // Two characters of key and a first piece of 255 digits put the cursor at 257. The other 45
    // digits bring it to 302, just before the CR.
    EXPECT_EQ(textCursor, 2 + 255);
    EXPECT_EQ(strlen(textNumberScratch), 255u);
    EXPECT_EQ(ReadTextInt(), INT_MAX);
    EXPECT_EQ(textCursor, 302);
}

TEST(TextFileDigits, ParseDigitsUnsignedUsesTheFirstSixteenCharacters)
{
    // Digits are gathered one after another and other characters are passed over, a minus
    // included, so "555-1234" becomes 5551234 and "-12" becomes 12. The characters passed over use
    // up the sixteen as well: after fifteen dashes there is room for the 1 of "12" but not for the
    // 2.
    struct Case { const char* text; uint32_t expected; };
    const Case cases[] = {
        {"5551234", 5551234u},
        {"555-1234", 5551234u},
        {"-12", 12u},
        {"", 0u},
        {"---", 0u},
        {"4294967295", 4294967295u},
        // More than fits in 32 bits is clamped.
        {"4294967296", 4294967295u},
        {"12345678901234567890", 4294967295u},
        // The 16th character still counts, the 17th does not.
        {"abcdefghijklmno7", 7u},
        {"abcdefghijklmnop7", 0u},
        {"---------------12", 1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDigitsUnsigned(c.text), c.expected) << c.text;
    EXPECT_EQ(ParseDigitsUnsigned(nullptr), 0u);
}

TEST_F(TextFile, ListReaderVisitsEveryLineWithoutResettingTheCursor)
{
    Load("adminphone=555-1234\r\n# comment\r\nadminphone=5557777\r\nadminphone=");
    uint32_t phones[4];
    int count = 0;
    // The count is tested first, so a full array is not written past and the cursor does not move
    // on to a key that would be dropped. The bare adminphone= at the end counts as not found and
    // ends the loop with two entries.
    while (count < 4 && SeekTextKey("adminphone="))
        phones[count++] = ReadTextUnsigned();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(phones[0], 5551234u);
    EXPECT_EQ(phones[1], 5557777u);
}

TEST_F(TextFile, ReadTextUInt64Tokens)
{
    // A negative number gives 0 instead of wrapping around to a huge one, and a number too large
    // is clamped to UINT64_MAX.
    struct Case { const char* text; uint64_t expected; };
    const Case cases[] = {
        {"steamban=76561197960287930\r\n", 76561197960287930ull},
        {"steamban=18446744073709551615", UINT64_MAX},
        {"steamban=99999999999999999999999", UINT64_MAX},
        {"steamban=-5", 0},
        {"steamban=x", 0},
    };
    for (const Case& c : cases) {
        Load(c.text);
        ASSERT_EQ(SeekTextKey("steamban="), 1);
        EXPECT_EQ(ReadTextUInt64(), c.expected) << c.text;
    }
}

TEST_F(TextFile, ReadTextFloatTokens)
{
    // Without a number the result is 0, so a caller cannot tell f=x from f=0. Characters before
    // the number are skipped, including the two bytes above 127, which are negative where char is
    // signed.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        {"f=1.25\r\n", 1.25f},
        {"f=/-.5\r\n", -0.5f},
        {"f=\xC3\xA9 3.5", 3.5f},
        {"f=2.5.1", 2.5f},
        {"f=-", 0.0f},
        {"f=x", 0.0f},
    };
    for (const Case& c : cases) {
        Load(c.text);
        ASSERT_EQ(SeekTextKey("f="), 1);
        EXPECT_EQ(ReadTextFloat(), c.expected) << c.text;
    }
}

TEST_F(TextFile, SerializeConfigStringReadingRules)
{
    Load("password=a b=c \r\nempty=\r\nlong=" + std::string(40, 'L') + "\r\n");
    char text[30] = "unchanged";

    SerializeConfigString(text, "password=", sizeof text, nullptr, 0);
    EXPECT_STREQ(text, "a b=c ");  // blanks and "=" kept

    // An empty value counts as found and empties the target. The string stops at its line end,
    // where ReadTextInt would run on to a number in a later line.
    SerializeConfigString(text, "empty=", sizeof text, nullptr, 0);
    EXPECT_STREQ(text, "");

    SerializeConfigString(text, "long=", sizeof text, nullptr, 0);
    EXPECT_EQ(std::string(text), std::string(29, 'L'));

    strcpy(text, "kept");
    SerializeConfigString(text, "missing=", sizeof text, nullptr, 0);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(textCursor, 0);

    // Size 1 leaves room only for the NUL; size 0 touches nothing.
    SerializeConfigString(text, "password=", 1, nullptr, 0);
    EXPECT_STREQ(text, "");
    strcpy(text, "kept");
    SerializeConfigString(text, "password=", 0, nullptr, 0);
    EXPECT_STREQ(text, "kept");
}

TEST_F(TextFile, WriterOutputBytesAndRoundTrip)
{
    const std::string path = dir.file("config.txt");
    // Binary mode keeps the C library from translating line ends, so the CR LF from the writer can
    // be compared byte for byte.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    int width = 1280, volume = -3;
    char name[30] = "Agent 7";
    char empty[30] = "";
    // These four bytes hold no NUL, so the writer has to stop at the size it is given or it would
    // read past the array.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    SerializeConfigInt(&width, "screenwidth=", file, 1);
    SerializeConfigInt(&volume, "volume=", file, 1);
    SerializeConfigString(name, "name=", sizeof name, file, 1);
    SerializeConfigString(empty, "password=", sizeof empty, file, 1);
    SerializeConfigString(unterminated, "tag=", sizeof unterminated, file, 1);
    fclose(file);

    EXPECT_EQ(ReadWholeFile(path),
              "screenwidth=1280\r\nvolume=-3\r\nname=Agent 7\r\npassword=\r\ntag=abcd\r\n");

    // Writing leaves the cursor alone and needs no loaded text.
    textCursor = 9;
    // With a null file there is nowhere to write, and the call must not turn into a read, which
    // would leave the cursor at 0 instead of 9.
    SerializeConfigInt(&width, "screenwidth=", nullptr, 1);
    EXPECT_EQ(textCursor, 9);

    LoadTextFile(path.c_str());
    int width2 = 0, volume2 = 0;
    // password2 starts as "x" so that reading the empty value can be seen to clear it.
    char name2[30] = "", password2[30] = "x";
    SerializeConfigInt(&width2, "screenwidth=", nullptr, 0);
    SerializeConfigInt(&volume2, "volume=", nullptr, 0);
    SerializeConfigString(name2, "name=", sizeof name2, nullptr, 0);
    SerializeConfigString(password2, "password=", sizeof password2, nullptr, 0);
    EXPECT_EQ(width2, 1280);
    EXPECT_EQ(volume2, -3);
    EXPECT_STREQ(name2, "Agent 7");
    EXPECT_STREQ(password2, "");
}

TEST_F(TextFile, DirectFillForChatCommands)
{
    // The text has 6 + 8 + 1 + 3 = 18 characters. ReadTextUnsigned passes over "/give " and takes
    // 555-1234 as one number, which leaves 500 for the next read.
    SetTextBufferText("/give 555-1234 500");
    EXPECT_EQ(textLength, 18);
    EXPECT_EQ(textCursor, 0);
    EXPECT_EQ(ReadTextUnsigned(), 5551234u);
    EXPECT_EQ(ReadTextInt(), 500);
    // What a command reads when no second number follows.
    EXPECT_EQ(ReadTextInt(), 0);

    const std::string huge(TEXT_BUFFER_SIZE + 10, '9');
    SetTextBufferText(huge.c_str());
    EXPECT_EQ(textLength, TEXT_MAX_LENGTH);
    EXPECT_EQ(textBuffer[TEXT_MAX_LENGTH], '\0');
    SetTextBufferText(nullptr);
    EXPECT_EQ(textLength, 0);
}

TEST_F(TextFile, BadStoredLengthAndCursorStayInsideTheBuffer)
{
    SetTextBufferText("k=5");
    // The readers limit the stored values before using them: a cursor of -100 counts as the start
    // and a length of INT_MAX ends at the buffer. A length of -1 makes the text empty, though its
    // bytes are still there.
    textLength = INT_MAX;
    textCursor = -100;
    EXPECT_EQ(SeekTextKey("k="), 1);
    EXPECT_EQ(ReadTextInt(), 5);
    textLength = -1;
    textCursor = 0;
    EXPECT_EQ(SeekTextKey("k="), 0);
    EXPECT_EQ(ReadTextInt(), 0);
}

TEST_F(TextFile, LoadFileCopyOfTheLargestFileItTakes)
{
    // One byte less than the buffer size is the most that is taken, since the copy ends with a NUL
    // of its own.
    std::string bytes(FILE_COPY_BUFFER_SIZE - 1, 's');
    bytes[0] = '\0';  // binary content is copied as it is
    const std::string path = dir.write("shader.glsl", bytes);
    char* copy = LoadFileCopy(path.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(copy[FILE_COPY_BUFFER_SIZE - 1], '\0');
    // The copy belongs to the caller and is released with free, not delete.
    free(copy);
    EXPECT_EQ(std::string(shaderOutputText), path + "\r\n");
}

TEST_F(TextFile, LoadFileCopyRefusesLongerAndMissingFiles)
{
    // One byte over the limit. The file is refused as a whole, not cut as LoadTextFile does.
    const std::string big = dir.write("big.glsl", std::string(FILE_COPY_BUFFER_SIZE, 'b'));
    EXPECT_EQ(LoadFileCopy(big.c_str()), nullptr);
    const std::string missing = dir.file("missing.glsl");
    EXPECT_EQ(LoadFileCopy(missing.c_str()), nullptr);
    // Both names are still noted in the shader output text.
    EXPECT_EQ(std::string(shaderOutputText), big + "\r\n" + missing + "\r\n");
    EXPECT_EQ(LoadFileCopy(nullptr), nullptr);
}

TEST_F(TextFile, LoadFileCopyOfAnEmptyFile)
{
    char* copy = LoadFileCopy(dir.write("empty.glsl", "").c_str());
    // An empty file gives an allocated empty string, which a caller can tell from the null of a
    // failed load and still has to free.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], '\0');
    free(copy);
}

TEST_F(TextFile, ShaderOutputLineIsCutAndTheTextNeverOverruns)
{
    // A name too long for the 520-byte line keeps its CR LF.
    const std::string longName(2000, 'n');
    // The load fails, yet the name is noted. CR, LF and the NUL take three bytes of the line, and
    // the name is cut to fit the rest.
    EXPECT_EQ(LoadFileCopy(longName.c_str()), nullptr);
    EXPECT_EQ(std::string(shaderOutputText), std::string(FILE_COPY_LINE_SIZE - 3, 'n') + "\r\n");

    // Fill the text to within 5 bytes of its end: the next line is cut there.
    memset(shaderOutputText, 'o', SHADER_OUTPUT_TEXT_SIZE - 6);
    // This NUL leaves room for five more characters before the last byte, which is kept for the
    // final NUL.
    shaderOutputText[SHADER_OUTPUT_TEXT_SIZE - 6] = '\0';
    LoadFileCopy(dir.file("abcdefgh.glsl").c_str());
    EXPECT_EQ(ShaderOutputTextLength(), SHADER_OUTPUT_TEXT_SIZE - 1);
    EXPECT_EQ(shaderOutputText[SHADER_OUTPUT_TEXT_SIZE - 1], '\0');
    // The two paths start with the same directory, so a different file name serves to build the
    // expected five characters.
    EXPECT_EQ(std::string(shaderOutputText + SHADER_OUTPUT_TEXT_SIZE - 6), dir.file("a").substr(0, 5));

    // A full (or unterminated) text takes nothing more.
    memset(shaderOutputText, 'o', SHADER_OUTPUT_TEXT_SIZE);
    AppendShaderOutputText("more");
    EXPECT_EQ(ShaderOutputTextLength(), SHADER_OUTPUT_TEXT_SIZE - 1);
    EXPECT_EQ(shaderOutputText[SHADER_OUTPUT_TEXT_SIZE - 1], '\0');
}
