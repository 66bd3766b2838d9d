// The simulation fixture extended with the tables of the game tick, the
// event ring, the data streams and the item grid, and the neighbour-call
// table put back to the real functions.
#pragma once

#include "computer/file_system.h"
#include "foundation/clock.h"
#include "foundation/input_state.h"
#include "hud/hud_prompts.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "net/data_stream.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/item_grid.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "sim_fixture.h"

class SimCoreTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        ResetGameEvents();
        ResetGameTick();
        ClearInputState();
        localPlayer = -1;
        ResetDataStreams();
        ResetFileSystems();
        ResetParticles();
        ResetMessageFeed();
        ResetPromptLines();
        ResetSimCalls();
        ResetItemGrid();
        newspaperCount = 0;
        vl_UseScriptedClock(1000);
    }

    void TearDown() override
    {
        ResetSimCalls();
        vl_ResetClock();
        SimTest::TearDown();
    }
};
