/*
 * Tests small helpers: name comparison in byte order, a processor query, a millisecond clock and a
 * table of named numbers. The table is global, namedValues with namedValueCount, and a record is
 * identified by name and kind together: setting a known pair updates it, a new pair is appended
 * while there is room. The clock keeps state between calls as well, so its test resets it first
 * and last.
 */
#include "foundation/utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(CompareNames, UnsignedByteOrder)
{
    // The result is exactly -1, 0 or 1, which lets the swapped call be checked against -expected.
    // In "file10" and "file2" the fifth bytes decide: '1' is below '2'.
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        {"file10", "file2", -1},   // byte order, not natural order
        {"Zed", "alpha", -1},      // upper case before lower case
        {"B", "a", -1},
        {"A", "B", -1},
        {"abc", "abcd", -1},       // a prefix first
        {"", "a", -1},
        {"abc", "abc", 0},
        {"", "", 0},
        {"\xE9t\xE9", "zoo", 1},   // bytes above 127 compare as unsigned
        {"a\x7F", "a\x80", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZDCompareNames(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(ZDCompareNames(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ(CompareNames(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(CompareNames, SortsFixedSizeRecordsWithQsort)
{
    char records[5][64] = {"a", "B", "file2", "A", "file10"};
    // qsort passes pointers to whole 64-byte records; a name starts at its record's first byte, so
    // they serve as strings.
    std::qsort(records, 5, sizeof records[0], CompareNames);
    const char* expected[5] = {"A", "B", "a", "file10", "file2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(records[i], expected[i]) << i;
}

TEST(Processor, Sse41MatchesCompilerQuery)
{
#if defined(__i386__) || defined(__x86_64__)
    // The builtin promises only a nonzero value for yes, so it is brought to 1 before the
    // comparison.
    EXPECT_EQ(ZDHasSse41(), __builtin_cpu_supports("sse4.1") ? 1 : 0);
#else
    EXPECT_EQ(ZDHasSse41(), 0);
#endif
}

TEST(LibraryClock, ZeroUntilStartedThenNeverDecreases)
{
    ZDResetClock();
    EXPECT_EQ(ZDMilliseconds(), 0u);
    ZDStartClock();
    uint64_t previous = ZDMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = ZDMilliseconds();
        // Equal readings are fine, as many calls fall within one millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
    ZDResetClock();
    EXPECT_EQ(ZDMilliseconds(), 0u);
}

class NamedValues : public ::testing::Test {
protected:
    void SetUp() override { ResetNamedValues(); }
    void TearDown() override { ResetNamedValues(); }
};

TEST_F(NamedValues, IntAndFloatShareANameInSeparateRecords)
{
    ZDSetNamedInt("speed", 3);
    ZDSetNamedFloat("speed", 2.5f);
    ASSERT_EQ(namedValueCount, 2);
    EXPECT_EQ(ZDFindNamedValue("speed", NAMED_VALUE_INT), 0);
    EXPECT_EQ(ZDFindNamedValue("speed", NAMED_VALUE_FLOAT), 1);
    EXPECT_EQ(namedValues[1].floatValue, 2.5f);

    // Name and kind are both known, so record 0 changes in place and the indexes found above stay
    // valid.
    ZDSetNamedInt("speed", 7);
    EXPECT_EQ(namedValueCount, 2);
    EXPECT_EQ(namedValues[0].kind, NAMED_VALUE_INT);
    EXPECT_EQ(namedValues[0].intValue, 7);
    EXPECT_EQ(ZDFindNamedValue("Speed", NAMED_VALUE_INT), -1);
}

TEST_F(NamedValues, FullTableDropsNewNamesButUpdatesOld)
{
    for (int i = 0; i < NAMED_VALUE_CAPACITY; ++i)
        ZDSetNamedInt(("v" + std::to_string(i)).c_str(), i);
    ASSERT_EQ(namedValueCount, NAMED_VALUE_CAPACITY);

    ZDSetNamedInt("newcomer", 1);
    ZDSetNamedFloat("v0", 1.0f); // a new (name, kind) pair, so also dropped
    EXPECT_EQ(namedValueCount, NAMED_VALUE_CAPACITY);
    EXPECT_EQ(ZDFindNamedValue("newcomer", NAMED_VALUE_INT), -1);
    EXPECT_EQ(ZDFindNamedValue("v0", NAMED_VALUE_FLOAT), -1);

    // Records are appended in order, so v127 sits at index 127.
    ZDSetNamedInt("v127", -5);
    EXPECT_EQ(namedValues[127].intValue, -5);
}

TEST_F(NamedValues, NameMustFitItsRecord)
{
    const std::string fits(NAMED_VALUE_NAME_SIZE - 1, 'n');
    // One character too many once the NUL is counted. Such a name is refused, not cut, since two
    // long names with the same beginning would otherwise share a record.
    const std::string tooLong(NAMED_VALUE_NAME_SIZE, 'n');
    ZDSetNamedInt(tooLong.c_str(), 1);
    EXPECT_EQ(namedValueCount, 0);
    ZDSetNamedInt(fits.c_str(), 2);
    ASSERT_EQ(namedValueCount, 1);
    EXPECT_STREQ(namedValues[0].name, fits.c_str());
    EXPECT_EQ(ZDFindNamedValue(fits.c_str(), NAMED_VALUE_INT), 0);
}
