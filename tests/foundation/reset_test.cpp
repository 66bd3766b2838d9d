#include "foundation/reset.h"

#include "foundation/clock.h"
#include "foundation/game_random.h"
#include "foundation/hash_sort.h"
#include "foundation/platform.h"
#include "foundation/random.h"
#include "foundation/scan.h"
#include "foundation/text_file.h"
#include "foundation/utility.h"

#include <gtest/gtest.h>

// Every table of the library, dirtied, comes back to its start-up state:
// the first draws, sorts and reads after the reset are those of a fresh
// process.
TEST(FoundationReset, EveryTableReturnsToItsStartUpState)
{
    // Reference draws of a fresh process.
    ResetFoundationState();
    const int firstGameRand = vl_rand();
    ResetFoundationState();

    // Dirty every topic.
    ZDRandomSeed(99);
    ZDRandomUInt32();
    Vec3 v;
    ZDRandomVec3(&v, 1.0f, 1.0f);
    uint32_t w1, w2;
    ZDGetRandomPairForId(&w1, &w2, 7);
    vl_srand(12345);
    sortCount = 3;
    sortKeys[0] = 9;
    ZDRadixSortKeys();
    ZDBuildSinCosTable();
    ZDSetNamedInt("speed", 3);
    AddDisplayMode(800, 600);
    BuildSystemInfoText(systemInfoText, SYSTEM_INFO_TEXT_SIZE, "Linux", "v", "r", "1", 64, 1);
    directoryLists[0].count = 5;
    shortDirectoryLists[1].count = 2;
    SetTextBufferText("name=x\r\n");
    SeekTextKey("name=");
    AppendShaderOutputText("shader.vert\r\n");
    ZDScanSetText("Cell Height,16", -1);
    ZDScanSkipTo("Cell Height,");
    ZDStartClock();
    vl_UseScriptedClock(5000);

    ResetFoundationState();

    EXPECT_EQ(mtIndex, MT_UNSEEDED);
    EXPECT_EQ(randomCounter, 0);
    EXPECT_EQ(randomPairCount, 0);
    EXPECT_EQ(ZDRandomUInt32(), 3499211612u);
    EXPECT_EQ(vl_rand(), firstGameRand);
    EXPECT_EQ(sortCount, 0);
    EXPECT_EQ(sortKeys[0], 0u);
    EXPECT_EQ(sinCosTable[0][0], 0.0f);
    EXPECT_EQ(namedValueCount, 0);
    EXPECT_EQ(displayModeCount, 0);
    EXPECT_EQ(systemInfoText[0], '\0');
    EXPECT_EQ(directoryLists[0].count, 0);
    EXPECT_EQ(shortDirectoryLists[1].count, 0);
    EXPECT_EQ(textLength, 0);
    EXPECT_EQ(textCursor, 0);
    EXPECT_EQ(textBuffer[0], '\0');
    EXPECT_EQ(ShaderOutputTextLength(), 0);
    EXPECT_EQ(scanLength, 0);
    EXPECT_EQ(scanCursor, 0);
    EXPECT_EQ(ZDMilliseconds(), 0u);
    // The millisecond clock is SDL's again: sleeping no longer feeds the
    // scripted clock.
    vl_Sleep(0);
    EXPECT_EQ(vl_ScriptedSleepCalls(), 0);

    ResetFoundationState();
}
