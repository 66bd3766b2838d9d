#include "foundation/hash_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

class HashSortTest : public ::testing::Test {
protected:
    void SetUp() override { ZDResetHashSort(); }
    void TearDown() override { ZDResetHashSort(); }
};

// Fills the shared sort list and sorts it; returns sortOrder up to and
// including the -1 end mark.
std::vector<int> Sort(const std::vector<uint32_t>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i)
        sortKeys[i] = keys[i];
    sortCount = (int)keys.size();
    const int ordered = ZDRadixSortKeys();
    EXPECT_EQ(ordered, (int)keys.size());
    return std::vector<int>(sortOrder, sortOrder + ordered + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Label hash
// ---------------------------------------------------------------------------

TEST_F(HashSortTest, CrcTableHoldsReflectedPolynomialEntries)
{
    EXPECT_EQ(crcTable[0], 0u);
    EXPECT_EQ(crcTable[1], 0x77073096u);
    EXPECT_EQ(crcTable[128], CRC32_POLYNOMIAL);
    EXPECT_EQ(crcTable[255], 0x2D02EF8Du);
}

TEST_F(HashSortTest, HashLabelIsStandardCrc32FromAllOnes)
{
    struct Case { const char* text; uint32_t expected; };
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"\xFF", 0xFF000000u},      // bytes above 127 are taken unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDHashLabel(c.text, 0xFFFFFFFFu), c.expected) << c.text;
}

TEST_F(HashSortTest, EmptyTextGivesNotStart)
{
    const uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x00010300u, 0x12345678u};
    for (uint32_t start : starts)
        EXPECT_EQ(ZDHashLabel("", start), ~start) << start;
}

TEST_F(HashSortTest, HashContinuesFromStartAndSeparatesWindows)
{
    // Hashing "ab" equals hashing "b" continued from the state after "a".
    const uint32_t afterA = ~ZDHashLabel("Options", 0x0200u);
    EXPECT_EQ(ZDHashLabel("##menu", afterA), ZDHashLabel("Options##menu", 0x0200u));

    // The same label in another window or layer gets another identifier,
    // and the part after "##" takes part in the hash.
    const uint32_t window1 = 1 * 256, window2 = 2 * 256, layer1 = 1 * 65536;
    EXPECT_NE(ZDHashLabel("Play", window1), ZDHashLabel("Play", window2));
    EXPECT_NE(ZDHashLabel("Play", window1), ZDHashLabel("Play", window1 + layer1));
    EXPECT_NE(ZDHashLabel("Play##a", window1), ZDHashLabel("Play##b", window1));
}

// ---------------------------------------------------------------------------
// Radix sort
// ---------------------------------------------------------------------------

TEST_F(HashSortTest, RadixSortOrdersByUnsignedKeyAndKeepsEqualKeysInIndexOrder)
{
    struct Case { std::vector<uint32_t> keys; std::vector<int> expected; };
    const Case cases[] = {
        {{}, {-1}},
        {{42}, {0, -1}},
        {{5, 1, 5, 0}, {3, 1, 0, 2, -1}},
        {{0x80000000u, 0x7FFFFFFFu}, {1, 0, -1}},
        {{0xFFFFFFFFu, 0, 0x100, 0xFF, 0x10000, 0x1000000, 0xFFFF}, {1, 3, 2, 6, 4, 5, 0, -1}},
        {{7, 7, 7}, {0, 1, 2, -1}},
        // Descending ranking: callers store 0x8FFFFFFF - worth.
        {{0x8FFFFFFFu - 10, 0x8FFFFFFFu - 30, 0x8FFFFFFFu - 20}, {1, 2, 0, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sort(c.keys), c.expected);
}

TEST_F(HashSortTest, RadixSortMatchesStableSortOnLargeInput)
{
    // Keys with few distinct values in every byte, so each pass has ties.
    const int count = 100000;
    std::vector<uint32_t> keys(count);
    uint32_t state = 12345;
    for (uint32_t& k : keys) {
        state = state * 1664525u + 1013904223u;
        k = (state & 0x03030303u) | ((state >> 28) << 28);
    }
    std::vector<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    expected.push_back(-1);
    EXPECT_EQ(Sort(keys), expected);
}

TEST_F(HashSortTest, RadixSortBoundsTheCountToTheOrderList)
{
    // A full list of SORT_MAX_COUNT entries fits with its end mark.
    for (int i = 0; i < SORT_MAX_COUNT; ++i)
        sortKeys[i] = (uint32_t)(SORT_MAX_COUNT - i);
    sortCount = SORT_MAX_COUNT;
    EXPECT_EQ(ZDRadixSortKeys(), SORT_MAX_COUNT);
    EXPECT_EQ(sortOrder[0], SORT_MAX_COUNT - 1);
    EXPECT_EQ(sortOrder[SORT_MAX_COUNT - 1], 0);
    EXPECT_EQ(sortOrder[SORT_MAX_COUNT], -1);

    // A larger count orders only what fits instead of writing past the list.
    sortCount = SORT_KEY_CAPACITY;
    EXPECT_EQ(ZDRadixSortKeys(), SORT_MAX_COUNT);
    EXPECT_EQ(sortOrder[SORT_MAX_COUNT], -1);

    // A negative count orders nothing.
    sortCount = -5;
    EXPECT_EQ(ZDRadixSortKeys(), 0);
    EXPECT_EQ(sortOrder[0], -1);
}

// ---------------------------------------------------------------------------
// Angle tables
// ---------------------------------------------------------------------------

TEST_F(HashSortTest, SinCosTableFollowsTheAccumulatedStep)
{
    ZDBuildSinCosTable();
    EXPECT_EQ(sinCosTable[0][0], 1.0f);
    EXPECT_EQ(sinCosTable[0][1], 0.0f);

    // The nine-digit step accumulated in float lands near, not on, the
    // quarter and half turns.
    EXPECT_NEAR(sinCosTable[16][0], 0.0f, 1e-6f);
    EXPECT_NE(sinCosTable[16][0], 0.0f);
    EXPECT_NEAR(sinCosTable[16][1], 1.0f, 1e-6f);
    EXPECT_NEAR(sinCosTable[32][0], -1.0f, 1e-6f);
    EXPECT_NEAR(sinCosTable[32][1], 0.0f, 1e-6f);
    EXPECT_NE(sinCosTable[32][1], 0.0f);

    // Every entry is the same float accumulation, evaluated in double.
    float a = 0.0f;
    for (int i = 0; i < SIN_COS_TABLE_SIZE; ++i) {
        EXPECT_EQ(sinCosTable[i][0], (float)std::cos((double)a)) << i;
        EXPECT_EQ(sinCosTable[i][1], (float)std::sin((double)a)) << i;
        EXPECT_NEAR(sinCosTable[i][0], std::cos(i * M_PI / 32), 2e-6) << i;
        a = (float)(a + 0.098174773);
    }

    // Rebuilding writes the same values.
    float copy[SIN_COS_TABLE_SIZE][2];
    std::copy(&sinCosTable[0][0], &sinCosTable[0][0] + 2 * SIN_COS_TABLE_SIZE, &copy[0][0]);
    ZDBuildSinCosTable();
    EXPECT_TRUE(std::equal(&copy[0][0], &copy[0][0] + 2 * SIN_COS_TABLE_SIZE, &sinCosTable[0][0]));
}

TEST_F(HashSortTest, RotateFixedTurnsByQuarterSteps)
{
    struct Case { int32_t x, y; uint16_t angle; int32_t ex, ey; };
    const Case cases[] = {
        {65536, 0, 0x0000, 65536, 0},
        {65536, 0, 0x4000, 0, 65536},
        {65536, 0, 0x8000, -65536, 0},
        {65536, 0, 0xC000, 0, -65536},
        {0, 65536, 0x4000, -65536, 0},
        {65536, 0, 0x2000, 46340, 46340},       // sin(pi/4)*65536 truncated
        {131072, -65536, 0x8000, -131072, 65536},
    };
    for (const Case& c : cases) {
        int32_t point[2] = {c.x, c.y};
        const int32_t returned = ZDRotateFixed(point, c.angle);
        EXPECT_EQ(point[0], c.ex) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(point[1], c.ey) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(returned, point[1]);
    }
    EXPECT_EQ(fixedSineTable[0], 0);
    EXPECT_EQ(fixedSineTable[16384], 65536);
    EXPECT_EQ(fixedSineTable[32768], 0);
    EXPECT_EQ(fixedSineTable[49152], -65536);
}

// Angles between the quarter turns and coordinates that are no multiples of
// 1.0: each of the four products is rounded to nearest on its own (floor of
// v + 0.5, so negative halves round up) before the two are added.
TEST_F(HashSortTest, RotateFixedRoundsEachProductOfAGeneralAngle)
{
    struct Case { int32_t x, y; uint16_t angle; int32_t ex, ey; };
    const Case cases[] = {
        {100003, -70001, 0x1234, 120431, -19923},
        {-250000, 33333, 0xA5C3, 176749, 179912},
        {7, -3, 0x6F00, -5, 6},
        {-91237, -45611, 0xE0F7, -97502, 29962},
    };
    for (const Case& c : cases) {
        int32_t point[2] = {c.x, c.y};
        EXPECT_EQ(ZDRotateFixed(point, c.angle), c.ey) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(point[0], c.ex) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(point[1], c.ey) << c.x << "," << c.y << " by " << c.angle;
    }
}

TEST_F(HashSortTest, RotateFixedOfExtremeCoordinatesWrapsWithoutOverflow)
{
    int32_t point[2] = {INT32_MIN, INT32_MIN};
    ZDRotateFixed(point, 0x8000);
    // -INT32_MIN does not fit 32 bits; the 64-bit products wrap back to it.
    EXPECT_EQ(point[0], INT32_MIN);
    EXPECT_EQ(point[1], INT32_MIN);
}
