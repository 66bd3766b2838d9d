// A rules test that generates levels from the sample data set: world memory
// made, the data folder entered, and both undone afterwards.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "draw/front_end.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "rules_fixture.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "support/folder_scope.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/world_memory.h"

class ResetTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        ASSERT_EQ(InitWorldMemory(), 1);
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr) << "VELMORA_DATA_DIR names the sample data set";
        ASSERT_TRUE(inData.Enter(data)) << data;
    }
    void TearDown() override
    {
        inData.Leave();
        ResetWorldMemory();
        RulesTest::TearDown();
    }
    static void Choose(const char* map) { std::snprintf(mapName, sizeof mapName, "%s", map); }

    // The practice game generated on the sample city and being played by
    // player 0, with a round of roundSteps; false when no world was made.
    [[nodiscard]] static bool StartPracticeOnSample(int32_t roundSteps)
    {
        gameMode = GAME_MODE_PRACTICE;
        roundLength = roundSteps;
        Choose("sample");
        vl_ResetGame();
        if (worldReady != 1)
            return false;
        localPlayer = 0;
        inGame = 1;
        return true;
    }

    CwdScope inData;
};
