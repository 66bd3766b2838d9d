// A clean program state for every rules test: every folder's tables at
// their start-up state, the bone templates filled (humans can be made), and
// a host game with a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "humans/human.h"
#include "items/item.h"
#include "rules/game_reset.h"
#include "sim/game_state.h"

class RulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        SetupBoneTemplates();
        isHost = 1;
        resetSeedSource = [] { return 12345u; };
    }
    void TearDown() override { ResetEverything(); }
};

// Items in use of the given type.
inline int CountItemsOfType(int type)
{
    int n = 0;
    for (const Item& it : items)
        n += it.inUse && it.type == type;
    return n;
}
