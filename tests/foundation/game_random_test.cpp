/*
 * Checks the random generator against reference outputs, against its recurrence recomputed
 * alongside, and by replaying a saved state. The functions share one hidden state, so each test
 * seeds it before drawing.
 */
#include "foundation/game_random.h"

#include <gtest/gtest.h>

// The generator is the classic 15-bit LCG; its first outputs for seed 1 and
// seed 0 are well-known reference values.
TEST(GameRandom, KnownSequences)
{
    struct Case { uint32_t seed; int expected[5]; };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const Case& c : cases) {
        vl_srand(c.seed);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(vl_rand(), c.expected[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(GameRandom, StepMatchesFormulaAndStaysInRange)
{
    vl_srand(0xDEADBEEFu);
    uint32_t state = 0xDEADBEEFu;
    for (int i = 0; i < 10000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, as the recurrence needs. Seed 1 gives 2745024,
        // whose bits from 16 upward are 41, the first reference value.
        state = state * 214013u + 2531011u;
        const int r = vl_rand();
        ASSERT_EQ(r, (int)((state >> 16) & 0x7FFF));
        ASSERT_GE(r, 0);
        ASSERT_LE(r, GAME_RAND_MAX);
    }
    // Compares all 32 bits, not just the 15 visible in a draw.
    EXPECT_EQ(vl_GetRandState(), state);
}

TEST(GameRandom, StateSaveRestoreRepeatsDraws)
{
    vl_srand(12345);
    const uint32_t saved = vl_GetRandState();
    const int a = vl_rand(), b = vl_rand();
    vl_SetRandState(saved);
    EXPECT_EQ(vl_rand(), a);
    EXPECT_EQ(vl_rand(), b);
}
