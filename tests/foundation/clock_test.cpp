/*
 * Checks the replaceable millisecond clock in three forms: scripted, where time moves by sleeps,
 * explicit advances or a step per read; custom functions; and the real clock. The choice of clock
 * outlives a test, so the fixture resets it after each one.
 */
#include "foundation/clock.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { vl_ResetClock(); }
};

uint32_t fixedNow = 0;
uint32_t FixedTicks() { return fixedNow; }
uint32_t sleptMs = 0;
void RecordSleep(uint32_t ms) { sleptMs += ms; }

} // namespace

TEST_F(ClockTest, ScriptedClockMovesOnlyWhenTold)
{
    vl_UseScriptedClock(1000);
    EXPECT_EQ(vl_GetTicks(), 1000u);
    EXPECT_EQ(vl_GetTicks(), 1000u);
    vl_Sleep(16);
    EXPECT_EQ(vl_GetTicks(), 1016u);
    vl_AdvanceScriptedClock(4);
    EXPECT_EQ(vl_GetTicks(), 1020u);
    vl_Sleep(0);
    vl_Sleep(30);
    EXPECT_EQ(vl_GetTicks(), 1050u);
    // 16 + 0 + 30: the advance of 4 is not counted as sleep, while the zero sleep still counts as
    // a call.
    EXPECT_EQ(vl_ScriptedSleepTotal(), 46u);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 3);
    vl_SetScriptedClock(5);
    EXPECT_EQ(vl_GetTicks(), 5u);
}

TEST_F(ClockTest, StepPerReadLetsSpinLoopsEnd)
{
    vl_UseScriptedClock(0, 3);
    const uint32_t start = vl_GetTicks();
    int reads = 0;
    while (vl_GetTicks() - start < 30)
        ++reads;
    // With 3 ms per read, the differences 3 to 27 pass the test nine times and the tenth read
    // gives 30, ending the loop.
    EXPECT_EQ(reads, 9);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 0);
}

// Elapsed time is computed with unsigned subtraction, which must survive the
// 32-bit wrap of the millisecond counter.
TEST_F(ClockTest, ElapsedTimeAcrossWrap)
{
    vl_UseScriptedClock(0xFFFFFFF0u);
    const uint32_t start = vl_GetTicks();
    vl_Sleep(0x20);
    // 0xFFFFFFF0 + 0x20 wraps past zero to 0x10.
    EXPECT_EQ(vl_GetTicks(), 0x10u);
    EXPECT_EQ(vl_GetTicks() - start, 0x20u);
}

TEST_F(ClockTest, CustomFunctionsAndNullRestoresDefault)
{
    fixedNow = 77;
    sleptMs = 0;
    vl_SetClockFunctions(FixedTicks, RecordSleep);
    EXPECT_EQ(vl_GetTicks(), 77u);
    vl_Sleep(12);
    EXPECT_EQ(sleptMs, 12u);

    // Null halves fall back to the real clock, which moves forward.
    vl_SetClockFunctions(nullptr, nullptr);
    const uint32_t a = vl_GetTicks();
    vl_Sleep(2);
    EXPECT_GE(vl_GetTicks() - a, 1u);
    // Still 12, so the second sleep did not reach RecordSleep.
    EXPECT_EQ(sleptMs, 12u);
}
