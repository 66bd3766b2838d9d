// The practice game on the sample city, pinned bit for bit: the body,
// human, item and vehicle tables after its first 600 steps, hashed and
// compared with the hashes the game gave before any speed work. A faster
// step must give the very same floats, not merely close ones.
#include <cstdint>
#include <cstdio>

#include "draw/front_end.h"
#include "foundation/clock.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "humans/human_tick.h"
#include "items/item.h"
#include "reset_fixture.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "support/table_hash.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/generate_world.h"
#include "items/item_types.h"

namespace {
// The opponent, killed at the start, is removed 3,600 steps later; the game
// then runs on for a while.
constexpr int BODY_REMOVAL_STEPS = 6000;
constexpr int STEPS_AFTER_BODY_REMOVAL = 120;
} // namespace

TEST_F(ResetTest, ThePracticeGamesFirst600StepsAreBitIdentical)
{
    vl_SetupItemTypes();
    vl_SetupVehicleTypes();
    ASSERT_TRUE(StartPracticeOnSample(5000));
    vl_UseScriptedClock(100000);
    for (int k = 0; k < 600; k++) {
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    // The bones' Euler angles are worked out only when asked for.
    SettleRelativeBoneAngles();
    struct Table { const char* name; const void* bytes; size_t size; uint64_t hash; } tables[] = {
        {"bodies", rigidBodies, sizeof rigidBodies, 0xedd60514de4273c9ull},
        {"humans", humans, sizeof humans, 0xe439b39cbde5e03eull},
        {"items", items, sizeof items, 0x79bf7df47f73f36eull},
        {"vehicles", vehicles, sizeof vehicles, 0x37e4eefba4b392d8ull},
    };
    for (const Table& t : tables) {
        const uint64_t hash = HashTableBytes(t.bytes, t.size);
        EXPECT_EQ(hash, t.hash) << t.name << ": 0x" << std::hex << hash;
    }
}

// A practice game played on past the removal of a body: the practice
// opponent dies at the start, and his body is removed a minute later, at
// the end of his own tick, after its bones got that step's contacts with
// the ground. The game goes on (it used to stop on the solver's check for
// joints that name freed bodies).
TEST_F(ResetTest, APracticeGameGoesOnPastTheRemovalOfABody)
{
    vl_SetupItemTypes();
    vl_SetupVehicleTypes();
    ASSERT_TRUE(StartPracticeOnSample(100000));
    vl_UseScriptedClock(100000);
    const int opponent = players[PRACTICE_OPPONENT].humanIndex;
    ASSERT_GE(opponent, 0);
    humans[opponent].health = 0;
    int removedAt = -1;
    for (int k = 0; k < BODY_REMOVAL_STEPS && (removedAt < 0 || k < removedAt + STEPS_AFTER_BODY_REMOVAL); k++) {
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
        if (removedAt < 0 && !humans[opponent].inUse)
            removedAt = k;
    }
    ASSERT_GE(removedAt, 0) << "the opponent's body was not removed within " << BODY_REMOVAL_STEPS
                            << " steps: this game no longer tries the removal";
    EXPECT_EQ(humans[players[0].humanIndex].inUse, 1);
}
