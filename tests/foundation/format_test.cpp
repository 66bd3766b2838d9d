/*
 * Exercises a text formatter whose codes start with a slash and take their values from an array of
 * slots, along with its variadic front, its argument counter and a separate thousands formatter.
 * Format passes a generous limit to FormatLimited, which hands the formatter a buffer of the size
 * ZDFormatBufferSize asks for and checks the terminator and the bytes behind it. Table rows run
 * through these helpers therefore test memory bounds as well as text. Tests that call the library
 * directly bring their own buffers.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Formats into a buffer of exactly the size the formatter asks of its
// callers, followed by a canary region: nothing may be written after the
// terminating NUL, and the NUL must lie inside the buffer.
struct Formatted
{
    std::string text;
    // The formatter's return value, which FormatLimited requires to be the index of a NUL in the
    // buffer.
    int result;
};

// Large enough that an overrun of up to 4,096 bytes lands in memory the vector owns and is
// reported, not spilled into the heap.
constexpr int CANARY = 4096;

Formatted FormatLimited(const char* format, int limit, std::vector<ZDFormatSlot> slots = {})
{
    // Only the size calculation clamps a negative limit; the formatter itself still receives the
    // negative value, as in the limit -3 row below.
    const size_t size = (size_t)ZDFormatBufferSize(limit < 0 ? 0 : limit);
    std::vector<char> out(size + CANARY, '#');
    // With no slots the formatter gets a null list, from which it reads 0 for every code.
    const int result = ZDFormatText(out.data(), format, limit, slots.empty() ? nullptr : slots.data());
    EXPECT_GE(result, 0);
    EXPECT_LT((size_t)result, size) << "the NUL lies outside the caller's buffer for " << format;
    EXPECT_EQ(out[(size_t)result], '\0');
    // The scan starts right behind the NUL, so the unused tail of the caller's own buffer must
    // stay untouched too. It stops at the first bad byte to keep one overrun from flooding the
    // log.
    for (size_t k = (size_t)result + 1; k < out.size(); ++k) {
        if (out[k] != '#') {
            ADD_FAILURE() << "wrote past the NUL at byte " << k << " for format " << format;
            break;
        }
    }
    // The text ends at the first NUL. A stray NUL inside the output would make it shorter than
    // result, which is why some tests compare both.
    return {std::string(out.data()), result};
}

std::string Format(const char* format, std::vector<ZDFormatSlot> slots = {})
{
    return FormatLimited(format, 10000, std::move(slots)).text;
}

} // namespace

TEST(Format, CodesExpandFromTheirSlots)
{
    struct Case { const char* format; ZDFormatSlot slot; const char* expected; };
    // The row for -1 under "/u" shows that the slot's 32 bits are reinterpreted, giving
    // 4294967295. In "/f", -0.0004 rounds to zero at three decimals but keeps its sign. 0x141 has
    // the low byte 0x41, which is 'A'.
    const Case cases[] = {
        {"/i", ZDArgInt(-42), "-42"},
        {"/i", ZDArgInt(INT_MIN), "-2147483648"},
        {"/u", ZDArgUInt(4294967295u), "4294967295"},
        {"/u", ZDArgInt(-1), "4294967295"},
        {"/x", ZDArgUInt(255), "FF"},
        {"/x", ZDArgUInt(0), "0"},
        {"/x", ZDArgUInt(0xDEADBEEF), "DEADBEEF"},
        {"/l", ZDArgInt64(INT64_MIN), "-9223372036854775808"},
        {"/l", ZDArgInt64(-5), "-5"},
        {"/L", ZDArgUInt64(UINT64_MAX), "18446744073709551615"},
        {"/f", ZDArgDouble(1.5), "1.500"},
        {"/f", ZDArgDouble(-0.0004), "-0.000"},
        {"/h", ZDArgDouble(0.25), "0.2500000"},
        {"/b", ZDArgUInt(5), "00000000000000000000000000000101"},
        {"/b", ZDArgUInt(0x80000001u), "10000000000000000000000000000001"},
        {"/c", ZDArgInt('A'), "A"},
        {"/c", ZDArgInt(0x141), "A"},  // the low byte only
        {"/c", ZDArgInt(0), ""},
        {"/s", ZDArgString("hello"), "hello"},
        {"/s", ZDArgString(""), ""},
        {"/s", ZDArgString(nullptr), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, {c.slot}), c.expected) << c.format;
}

TEST(Format, ThousandsCodeUsesAtMostThreeGroups)
{
    struct Case { int value; const char* expected; };
    // The leading group takes whatever is left above the millions, so 1234567890 splits into 1234,
    // 567 and 890. The rows 1005 and 1002003 need zero padding in the inner groups; without it the
    // latter would read 1,2,3. Negative values are printed without separators.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1002003, "1,002,003"},
        {1234567890, "1234,567,890"},
        {INT_MAX, "2147,483,647"},
        {-5000, "-5000"},
        {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format("/I", {ZDArgInt(c.value)}), c.expected) << c.value;
}

TEST(Format, OrdinaryTextSlashesAndUnknownCodes)
{
    struct Case { const char* format; const char* expected; };
    // An unknown code loses its slash and keeps its character, so "x/zy" gives "xzy", and a slash
    // at the very end vanishes. In "/ /" the space is such an unknown code and the last slash is
    // dropped, leaving one space.
    const Case cases[] = {
        {"a//b", "a/b"},
        {"/z", "z"},
        {"x/zy", "xzy"},
        {"end/", "end"},
        {"/", ""},
        {"50%", "50%"},
        {"%d %s", "%d %s"},
        {"////", "//"},
        {"/ /", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format), c.expected) << c.format;
}

TEST(Format, SlotsAreConsumedInCodeOrder)
{
    // "/c" of 0 prints nothing but still uses its slot.
    EXPECT_EQ(Format("[/c/i]", {ZDArgInt(0), ZDArgInt(7)}), "[7]");
    // Only the slash codes take slots here; the dollar, bracket, plus and percent signs are copied
    // as text.
    EXPECT_EQ(Format("$/i(+/i%)", {ZDArgInt(12), ZDArgInt(3)}), "$12(+3%)");
    EXPECT_EQ(Format("ALPHA /i/c", {ZDArgInt(38), ZDArgInt('b')}), "ALPHA 38b");
    // The "//" after "/l" takes no slot and the following s is plain text, so three slots are
    // enough. The value 1LL << 40 does not fit 32 bits and would show a truncated slot.
    EXPECT_EQ(Format("/s: /f m, /l//s", {ZDArgString("range"), ZDArgDouble(2.25), ZDArgInt64(1LL << 40)}),
              "range: 2.250 m, 1099511627776/s");
}

TEST(Format, EmptyAndNullFormats)
{
    // The buffer starts filled, so an empty result proves that the formatter wrote the NUL itself.
    char out[8] = "xxxxxxx";
    EXPECT_EQ(ZDFormatText(out, "", 5, nullptr), 0);
    EXPECT_STREQ(out, "");
    // Filled again because the first call already left a NUL at the start, which would hide a null
    // format that writes nothing.
    memcpy(out, "xxxxxxx", 8);
    EXPECT_EQ(ZDFormatText(out, nullptr, 5, nullptr), 0);
    EXPECT_STREQ(out, "");
}

TEST(Format, LimitIsTestedBeforeEachFormatCharacter)
{
    // Ordinary text stops at the limit; an expansion that begins below the
    // limit is copied whole, one that would begin at it is not begun.
    struct Case { const char* format; int limit; std::vector<ZDFormatSlot> slots; const char* expected; };
    // In "ab/scd" with limit 4 the expansion begins at length 2 and ends at 7, so c is not
    // reached; with limit 8, length 7 still admits c and then stops. In "/s/s" the first string
    // ends at 5, so limit 5 refuses the second and limit 6 lets it through whole.
    const Case cases[] = {
        {"abcdef", 0, {}, ""},
        {"abcdef", -3, {}, ""},
        {"abcdef", 3, {}, "abc"},
        {"abcdef", 6, {}, "abcdef"},
        {"abcdef", 7, {}, "abcdef"},
        {"/s", 0, {ZDArgString("hello")}, ""},
        {"/s", 1, {ZDArgString("hello")}, "hello"},
        {"ab/s", 4, {ZDArgString("hello")}, "abhello"},
        {"ab/scd", 4, {ZDArgString("hello")}, "abhello"},
        {"ab/scd", 8, {ZDArgString("hello")}, "abhelloc"},
        {"abc/s", 3, {ZDArgString("hello")}, "abc"},
        {"/s/s", 1, {ZDArgString("hello"), ZDArgString("world")}, "hello"},
        {"/s/s", 5, {ZDArgString("hello"), ZDArgString("world")}, "hello"},
        {"/s/s", 6, {ZDArgString("hello"), ZDArgString("world")}, "helloworld"},
        {"/b", 8, {ZDArgUInt(5)}, "00000000000000000000000000000101"},
        {"/I", 3, {ZDArgInt(1000000)}, "1,000,000"},
        {"x/f", 1, {ZDArgDouble(-2.5)}, "x"},
        {"a//b", 2, {}, "a/"},
        {"a//b", 1, {}, "a"},
    };
    for (const Case& c : cases) {
        const Formatted f = FormatLimited(c.format, c.limit, c.slots);
        EXPECT_EQ(f.text, c.expected) << c.format << " limit " << c.limit;
        // The result is the length actually written, which may be greater than the limit.
        EXPECT_EQ(f.result, (int)strlen(c.expected)) << c.format << " limit " << c.limit;
    }
}

TEST(Format, LongestOverrunFitsTheCallersBuffer)
{
    // The worst case: a string expansion of 1,023 characters beginning one
    // character below the limit. FormatLimited checks that its NUL still
    // lies inside limit + 1,024 bytes.
    const std::string longText(5000, 'q');
    // Limit 1 puts no filler before the code. At limit 100 there are 99 fillers plus 1,023
    // characters, so the NUL sits at index 1,122 of a 1,124-byte buffer.
    for (int limit : {1, 2, 100}) {
        std::string format(limit - 1, 'a');
        format += "/s";
        const Formatted f = FormatLimited(format.c_str(), limit, {ZDArgString(longText.c_str())});
        EXPECT_EQ(f.result, limit - 1 + FORMAT_SCRATCH_SIZE - 1) << "limit " << limit;
        EXPECT_EQ(f.text, std::string(limit - 1, 'a') + std::string(FORMAT_SCRATCH_SIZE - 1, 'q'));
    }
}

TEST(Format, StringLongerThanScratchIsCut)
{
    const std::string longText(5000, 'q');
    // The limit is far above the output length, so only the scratch size can do the cutting. The
    // closing ">>" shows that formatting carries on after a cut string.
    const Formatted f = FormatLimited("<</s>>", 20000, {ZDArgString(longText.c_str())});
    EXPECT_EQ(f.text, "<<" + std::string(FORMAT_SCRATCH_SIZE - 1, 'q') + ">>");
    EXPECT_EQ(f.result, 2 + FORMAT_SCRATCH_SIZE - 1 + 2);

    // A huge double in "/f" fits the scratch whole (309 digits).
    const Formatted big = FormatLimited("/f", 20000, {ZDArgDouble(1e308)});
    // 309 digits, then the decimal point and three decimals.
    EXPECT_EQ(big.result, 309 + 4);
}

TEST(Format, CountedSlotsReadZeroPastTheEnd)
{
    char out[64];
    const ZDFormatSlot slots[1] = {ZDArgInt(5)};
    // Only one slot is announced for three codes: the second "/i" prints 0 and the "/s" prints
    // nothing, giving the five characters "5 0 |".
    EXPECT_EQ(ZDFormatTextCounted(out, "/i /i /s|", 63, slots, 1), 5);
    EXPECT_STREQ(out, "5 0 |");
    // A null argument list reads 0 for every code.
    EXPECT_EQ(ZDFormatText(out, "/i/s", 63, nullptr), 1);
    EXPECT_STREQ(out, "0");
}

TEST(Format, CountFormatArgs)
{
    EXPECT_EQ(ZDCountFormatArgs(nullptr), 0);
    EXPECT_EQ(ZDCountFormatArgs("plain // text /z"), 0);
    // One of each code that takes a slot. Escaped slashes, unknown codes and a trailing slash add
    // nothing to the count, and "///i" is an escaped slash followed by one "/i".
    EXPECT_EQ(ZDCountFormatArgs("/i/u/x/I/l/L/f/h/b/c/s"), 11);
    EXPECT_EQ(ZDCountFormatArgs("///i"), 1);
    EXPECT_EQ(ZDCountFormatArgs("trailing /"), 0);
}

TEST(Format, VariadicFrontReadsEachCodesType)
{
    char out[FORMAT_FORMAT_SIZE];
    // The codes decide which type is taken next, so arguments must match them in order and width;
    // hence the casts to 64-bit types for "/l" and "/L". The returned pointer is the output buffer
    // itself.
    EXPECT_EQ(ZDFormat(out, "/i|/u|/x|/I|/l|/L|/f|/h|/b|/c|/s|//", -7, 7u, 255u, 1234567, (long long)-1,
                       (unsigned long long)UINT64_MAX, 1.5, 0.25, 5u, 'Z', "str"),
              out);
    EXPECT_STREQ(out,
                 "-7|7|FF|1,234,567|-1|18446744073709551615|1.500|0.2500000|"
                 "00000000000000000000000000000101|Z|str|/");
}

TEST(Format, VariadicFrontHasALimitOf1024AndFitsItsBuffer)
{
    // Two long strings: the first fills 1,023 characters, which is below the
    // limit of 1,024, so the second is copied whole as well; a third would
    // begin at 2,046 and is not begun.
    std::vector<char> out(FORMAT_FORMAT_SIZE + CANARY, '#');
    const std::string longText(3000, 'w');
    ZDFormat(out.data(), "/s/s/s", longText.c_str(), longText.c_str(), longText.c_str());
    EXPECT_EQ(strlen(out.data()), (size_t)(2 * (FORMAT_SCRATCH_SIZE - 1)));
    // Bytes below FORMAT_FORMAT_SIZE belong to the caller's buffer and are not checked here; the
    // guard begins right behind them.
    for (size_t k = FORMAT_FORMAT_SIZE; k < out.size(); ++k)
        ASSERT_EQ(out[k], '#') << k;

    // Ordinary text stops at exactly 1,024 characters.
    const std::string plain(3000, 'p');
    // The buffer still holds 2,046 characters from the previous call, so a length of 1,024 also
    // proves that a new NUL was written.
    ZDFormat(out.data(), plain.c_str());
    EXPECT_EQ(strlen(out.data()), (size_t)1024);
}

TEST(Format, Thousands)
{
    struct Case { int value; const char* expected; };
    // Unlike the "/I" code, this function also separates the billions: 1234567890 becomes
    // 1,234,567,890. Negative values again stay ungrouped.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234, "-1234"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {999999999, "999,999,999"},
        {1000000000, "1,000,000,000"},
        {1234567890, "1,234,567,890"},
        {INT_MAX, "2,147,483,647"},
        {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        // Eight extra '#' bytes behind the promised size reveal a write past
        // FORMAT_THOUSANDS_SIZE.
        char out[FORMAT_THOUSANDS_SIZE + 8];
        memset(out, '#', sizeof out);
        ZDFormatThousands(out, c.value);
        EXPECT_STREQ(out, c.expected) << c.value;
        for (size_t k = FORMAT_THOUSANDS_SIZE; k < sizeof out; ++k)
            EXPECT_EQ(out[k], '#');
    }
}
