// The simulation fixture with a scripted clock, which puts the clock and the
// neighbour-call table back after each test.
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
        vl_UseScriptedClock(1000);
    }

    void TearDown() override
    {
        ResetSimCalls();
        vl_ResetClock();
        SimTest::TearDown();
    }
};
