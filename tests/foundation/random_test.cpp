/*
 * Checks the random number library against values worked out independently of it: twister words
 * against published outputs and std::mt19937, the counter hash against a 64-bit rewrite, and the
 * vectors, pair cache and noise against the words or hashes they are built from. The library keeps
 * its state in globals (mtIndex, randomCounter, randomPairCount), so the fixture resets it around
 * each test, and many expected values hold only from that fresh state. Since a reference generator
 * is stepped alongside the library, one draw too many or too few shifts the comparisons that
 * follow it.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class RandomTest : public ::testing::Test {
protected:
    // Tests that set no counter or seed rely on this: the counter starts at 0, the pair cache is
    // empty and the twister is unseeded.
    void SetUp() override { ZDResetRandom(); }
    void TearDown() override { ZDResetRandom(); }
};

// The hash written out independently of the library, in 64-bit arithmetic
// reduced by hand, to check the 32-bit wrap-around of the implementation.
float ReferenceHash(uint32_t n)
{
    const uint64_t MOD32 = 1ull << 32;
    // No step can overflow 64 bits: u and m stay below 2^32, and the largest m * m is 2^64 - 2^33
    // + 1, which leaves room for the last constant.
    const uint64_t u = (n ^ (uint64_t)((n << 13) & 0xFFFFFFFFu)) % MOD32;
    const uint64_t m = ((u * u) % MOD32 * 15731u + 789221u) % MOD32;
    const uint64_t h = (m * m + 1376312589u) % (1ull << 31);
    // For n = 0, u is 0, m is 789221 and h is 1475841510, which gives about -0.37448.
    return (float)(1.0 - (double)h / 1073741824.0);
}

// The debris spin writes the same hash as (a*a - 771171059) AND 0x7FFFFFFF and
// scales it to [0, 1); it must agree with the library's value on every input.
double DebrisUnit(uint32_t s)
{
    const uint32_t x = s ^ (s * 8192u);
    const uint32_t a = x * x * 15731u + 789221u;
    // Subtracting 771171059 equals adding 1376312589 here: the two constants sum to 2^31, and the
    // mask drops the one bit in which the results differ.
    const uint32_t h = (a * a - 771171059u) & 0x7FFFFFFFu;
    return h / 2147483648.0;
}

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

// ---------------------------------------------------------------------------
// Twister
// ---------------------------------------------------------------------------

TEST_F(RandomTest, UnseededTwisterMatchesReferenceWithDefaultSeed)
{
    // No seed function is called, so the first draw has to seed the state by itself.
    EXPECT_EQ(mtIndex, MT_UNSEEDED);
    const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t e : expected)
        EXPECT_EQ(ZDRandomUInt32(), e);

    // The 10,000th output of the reference generator with seed 5489 is a
    // published check value; it covers many regenerations of the state.
    ZDResetRandom();
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i)
        last = ZDRandomUInt32();
    EXPECT_EQ(last, 4123659995u);
}

TEST_F(RandomTest, SeedArrayMatchesPublishedInitByArrayOutput)
{
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    ZDRandomSeedArray(key, 4);
    // An index at the end of the state means the block counts as used up, so the first draw after
    // seeding regenerates it.
    EXPECT_EQ(mtIndex, MT_STATE_WORDS);
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t e : expected)
        EXPECT_EQ(ZDRandomUInt32(), e);
}

TEST_F(RandomTest, SeedMatchesStandardGeneratorAcrossRegenerations)
{
    const uint32_t seeds[] = {0u, 1u, 5489u, 0x12345678u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        ZDRandomSeed(seed);
        std::mt19937 reference(seed);
        // The state holds 624 words, so 2000 draws need four blocks and cross the block boundary
        // three times.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ZDRandomUInt32(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST_F(RandomTest, SeedArrayWithNoKeysActsAsSingleZeroKey)
{
    const uint32_t zero = 0;
    ZDRandomSeedArray(&zero, 1);
    uint32_t expected[8];
    for (uint32_t& e : expected)
        e = ZDRandomUInt32();

    // A null array is accepted with a count of 0; below, a negative count must ignore the key
    // pointer it is given.
    ZDRandomSeedArray(nullptr, 0);
    for (uint32_t e : expected)
        EXPECT_EQ(ZDRandomUInt32(), e);
    ZDRandomSeedArray(&zero, -3);
    for (uint32_t e : expected)
        EXPECT_EQ(ZDRandomUInt32(), e);
}

TEST_F(RandomTest, DerivedOutputsUseTheOutputAsUnsigned)
{
    const uint32_t seed = 20260901u;
    std::mt19937 reference(seed);
    ZDRandomSeed(seed);

    for (int i = 0; i < 200; ++i) {
        uint32_t w = reference();
        // The shift must be unsigned: word 0x80000000 gives 0x40000000, where a signed shift would
        // give a negative number.
        EXPECT_EQ(ZDRandomInt31(), (int32_t)(w >> 1));
        w = reference();
        EXPECT_EQ(ZDRandomUInt16(), w & 0xFFFFu);
        w = reference();
        // Dividing by 2^32 - 1 lets the largest word reach exactly 1.0; the next form divides by
        // 2^32 and stays below it.
        EXPECT_EQ(ZDRandomReal1(), (double)w / 4294967295.0);
        w = reference();
        const double r2 = ZDRandomReal2();
        EXPECT_EQ(r2, (double)w / 4294967296.0);
        EXPECT_LT(r2, 1.0);
        w = reference();
        const double r3 = ZDRandomReal3();
        // The added half keeps both ends out: word 0 gives 0.5 / 2^32, and the largest word falls
        // the same distance short of 1.
        EXPECT_EQ(r3, ((double)w + 0.5) / 4294967296.0);
        EXPECT_GT(r3, 0.0);
        EXPECT_LT(r3, 1.0);
        // This form uses two words, 27 bits of the first and 26 of the second, joined as a * 2^26
        // + b over 2^53. Separate statements fix which word is drawn first.
        const uint32_t a = reference() >> 5;
        const uint32_t b = reference() >> 6;
        const double r53 = ZDRandomReal53();
        EXPECT_EQ(r53, (a * 67108864.0 + b) / 9007199254740992.0);
        EXPECT_GE(r53, 0.0);
        EXPECT_LT(r53, 1.0);
    }
}

TEST_F(RandomTest, ResetReturnsToUnseededState)
{
    ZDRandomSeed(77);
    ZDRandomUInt32();
    ZDResetRandom();
    EXPECT_EQ(mtIndex, MT_UNSEEDED);
    EXPECT_EQ(ZDRandomUInt32(), 3499211612u);
}

// ---------------------------------------------------------------------------
// Counter hash and random vectors
// ---------------------------------------------------------------------------

TEST_F(RandomTest, HashAgreesWithReferenceAndDebrisFormulation)
{
    const uint32_t inputs[] = {0u, 1u, 2u, 57u, 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u};
    for (uint32_t n : inputs) {
        const float v = ZDLatticeValue((int32_t)n);
        EXPECT_EQ(v, ReferenceHash(n)) << n;
        // Strict for these inputs only: a hash of 2^31 - 1 gives -1 + 2^-30, which rounds to
        // -1.0f.
        EXPECT_GT(v, -1.0f);
        EXPECT_LE(v, 1.0f);
        // Library value 1 - h/2^30 and debris value h/2^31 are one hash.
        EXPECT_EQ(v, (float)(1.0 - 2.0 * DebrisUnit(n))) << n;
    }
}

TEST_F(RandomTest, RandomVec3DrawsFourComponentsInOrder)
{
    randomCounter = 40;
    Vec3 v;
    EXPECT_EQ(ZDRandomVec3(&v, 3.0f, 2.0f), 44);
    EXPECT_EQ(randomCounter, 44);

    Vec3 direction = {ZDLatticeValue(40), ZDLatticeValue(41), ZDLatticeValue(42)};
    ZDNormalizeVec3(&direction, &direction);
    // Maps the hash from -1..1 to min..min + range: -1 gives 2, 0 gives 3.5 and 1 gives 5. The
    // comparisons are exact, so the order of operations matters.
    const float length = (ZDLatticeValue(43) + 1.0f) * 3.0f * 0.5f + 2.0f;
    EXPECT_EQ(v.x, direction.x * length);
    EXPECT_EQ(v.y, direction.y * length);
    EXPECT_EQ(v.z, direction.z * length);
}

TEST_F(RandomTest, RandomVec3LengthStaysWithinBounds)
{
    struct Case { float range, min; };
    const Case cases[] = {{0.0f, 1.0f}, {0.0f, 5.5f}, {1.0f, 0.0f}, {4.0f, 2.0f}, {0.25f, 0.75f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            Vec3 v;
            ZDRandomVec3(&v, c.range, c.min);
            const float len = Length(v);
            // The relative slack covers rounding at any size; the absolute part is needed when the
            // minimum is 0 and the relative slack vanishes.
            ASSERT_GE(len, c.min * (1.0f - 1e-5f) - 1e-6f) << c.range << " " << c.min;
            ASSERT_LE(len, (c.min + c.range) * (1.0f + 1e-5f) + 1e-6f) << c.range << " " << c.min;
            if (c.range == 0.0f) {
                ASSERT_NEAR(len, c.min, c.min * 1e-5f);
            }
        }
    }
}

TEST_F(RandomTest, RandomVec2DrawsThreeComponentsAndKeepsLength)
{
    float out[2];
    // The result is the counter after the call: hashes 0 and 1 gave the direction and hash 2 the
    // length.
    EXPECT_EQ(ZDRandomVec2(out, 2.0f, 1.0f), 3);
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1]);
    const float expected = (ZDLatticeValue(2) + 1.0f) * 2.0f * 0.5f + 1.0f;
    EXPECT_NEAR(len, expected, 1e-5f);
    const float dx = ZDLatticeValue(0), dy = ZDLatticeValue(1);
    EXPECT_NEAR(out[0] / len, dx / std::sqrt(dx * dx + dy * dy), 1e-5f);
    EXPECT_NEAR(out[1] / len, dy / std::sqrt(dx * dx + dy * dy), 1e-5f);
}

TEST_F(RandomTest, CounterWrapsWithoutOverflow)
{
    randomCounter = 0x7FFFFFFE;
    Vec3 v;
    ZDRandomVec3(&v, 1.0f, 1.0f);
    // Four draws from 0x7FFFFFFE pass the largest int, so the counter must wrap to a negative
    // value.
    EXPECT_EQ(randomCounter, (int)0x80000002u);
}

// ---------------------------------------------------------------------------
// Pair cache
// ---------------------------------------------------------------------------

TEST_F(RandomTest, PairCacheKeepsWordsPerKey)
{
    std::mt19937 reference(MT_DEFAULT_SEED);
    uint32_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;

    // The return value is the slot of the key, so the first new key gets 0 and the second 1.
    EXPECT_EQ(ZDGetRandomPairForId(&a1, &a2, 1001), 0);
    EXPECT_EQ(a1, reference());     // first word drawn first
    EXPECT_EQ(a2, reference());
    EXPECT_EQ(ZDGetRandomPairForId(&b1, &b2, 2002), 1);
    EXPECT_EQ(b1, reference());
    EXPECT_EQ(b2, reference());

    uint32_t c1 = 0, c2 = 0;
    EXPECT_EQ(ZDGetRandomPairForId(&c1, &c2, 1001), 0);
    EXPECT_EQ(c1, a1);
    EXPECT_EQ(c2, a2);
    EXPECT_EQ(randomPairCount, 2);
    EXPECT_EQ(ZDRandomUInt32(), reference()) << "a hit draws nothing";
}

TEST_F(RandomTest, FullPairCacheRefusesNewKeysButFindsOldOnes)
{
    uint32_t w1, w2;
    // Multiples of 7 keep the keys distinct and different from their slots. Key 0 comes first and
    // must be stored like the others.
    for (uint32_t key = 0; key < (uint32_t)RANDOM_PAIR_CAPACITY; ++key)
        ASSERT_EQ(ZDGetRandomPairForId(&w1, &w2, key * 7u), (int)key);
    EXPECT_EQ(randomPairCount, RANDOM_PAIR_CAPACITY);

    uint32_t o1 = 0xAAAAAAAAu, o2 = 0xBBBBBBBBu;
    // A refused key must not use up twister words either, which a moved index would show.
    // 0xDEADBEEF is no multiple of 7, so it is not among the stored keys.
    const uint32_t before = mtIndex;
    EXPECT_EQ(ZDGetRandomPairForId(&o1, &o2, 0xDEADBEEFu), -1);
    EXPECT_EQ(o1, 0xAAAAAAAAu);
    EXPECT_EQ(o2, 0xBBBBBBBBu);
    EXPECT_EQ((uint32_t)mtIndex, before);
    EXPECT_EQ(randomPairCount, RANDOM_PAIR_CAPACITY);

    const int last = RANDOM_PAIR_CAPACITY - 1;
    EXPECT_EQ(ZDGetRandomPairForId(&o1, &o2, (uint32_t)last * 7u), last);
    EXPECT_EQ(o1, randomPairCache[last].first);
    EXPECT_EQ(o2, randomPairCache[last].second);

    // Emptying the cache (as the client start-up does) makes room again.
    randomPairCount = 0;
    EXPECT_EQ(ZDGetRandomPairForId(&o1, &o2, 0xDEADBEEFu), 0);
}

// ---------------------------------------------------------------------------
// Noise
// ---------------------------------------------------------------------------

TEST_F(RandomTest, NoiseAtLatticePointsIsTheCornerValue)
{
    struct Case { int x, y, mask; };
    const Case cases[] = {{0, 0, -1}, {3, 7, -1}, {15, 15, 15}, {15, 2, 15}, {200, 31, 255}, {1000, -4, -1}};
    for (const Case& c : cases) {
        // Lattice points are numbered x + 57 * y, so (1000, -4) is 772. With no fractional part
        // the neighbouring corners have no weight, and the match is exact.
        const float expected = ZDLatticeValue(c.x + 57 * c.y);
        EXPECT_EQ(ZDValueNoise2D((float)c.x, (float)c.y, c.mask), expected) << c.x << "," << c.y;
    }
}

TEST_F(RandomTest, NoiseWithMaskBlendsLastColumnAndRowIntoTheFirst)
{
    const int mask = 15;
    // Half-way between column 15 and the column after it: with the mask the
    // far corner is column 0, without it column 16.
    const float row = 3.0f;
    const float masked = ZDValueNoise2D(15.5f, row, mask);
    // Row 3 starts at 171, so the corners are 186 and 171 with the mask, and 186 and 187 without
    // it.
    EXPECT_FLOAT_EQ(masked, 0.5f * (ZDLatticeValue(15 + 57 * 3) + ZDLatticeValue(0 + 57 * 3)));
    const float unmasked = ZDValueNoise2D(15.5f, row, -1);
    EXPECT_FLOAT_EQ(unmasked, 0.5f * (ZDLatticeValue(15 + 57 * 3) + ZDLatticeValue(16 + 57 * 3)));

    // So the edge at 16 meets the edge at 0: the noise tiles with period 16.
    for (int i = 0; i < 64; ++i) {
        const float t = i * 0.25f;
        // The point lies 0.0001 short of the edge and corner values differ by at most 2, so even a
        // straight-line blend would be off by no more than 0.0002.
        EXPECT_NEAR(ZDValueNoise2D(15.9999f, t, mask), ZDValueNoise2D(0.0f, t, mask), 2e-4f) << t;
        EXPECT_NEAR(ZDValueNoise2D(t, 15.9999f, mask), ZDValueNoise2D(t, 0.0f, mask), 2e-4f) << t;
    }
}

TEST_F(RandomTest, NoiseStaysInRangeAndIsDefinedForExtremeCoordinates)
{
    for (int j = -40; j < 40; ++j) {
        for (int i = -40; i < 40; ++i) {
            const float v = ZDValueNoise2D(i * 0.37f, j * 0.61f, -1);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
        }
    }
    // Lattice numbers far outside int range wrap instead of overflowing.
    const float far = ZDValueNoise2D(2.0e9f, 2.0e9f, -1);
    // The coordinate itself fits an int, but 2e9 + 57 * 2e9 does not. A NaN would fail both
    // comparisons.
    EXPECT_GE(far, -1.0f);
    EXPECT_LE(far, 1.0f);
}

TEST_F(RandomTest, CosineInterpolateEndsAndMiddle)
{
    struct Case { float a, b, t, expected; };
    // The weight is (1 - cos(pi * t)) / 2: 0.5 at the middle, and about 0.146 at t = 0.25, which
    // takes -1..1 to about -0.707.
    const Case cases[] = {
        {2.0f, 6.0f, 0.0f, 2.0f},
        {2.0f, 6.0f, 1.0f, 6.0f},
        {2.0f, 6.0f, 0.5f, 4.0f},
        {-1.0f, 1.0f, 0.25f, -1.0f + 2.0f * (float)(0.5 * (1.0 - std::cos(0.25 * 3.14159265359)))},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZDCosineInterpolate(c.a, c.b, c.t), c.expected) << c.t;
}
