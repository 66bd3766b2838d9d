// The practice game on the sample city, pinned bit for bit: the body,
// human, item and vehicle tables after its first 600 steps, hashed and
// compared with the hashes the game gave before any speed work. A faster
// step must give the very same floats, not merely close ones.
#include <cstdint>
#include <cstdio>

#include "draw/front_end.h"
#include "foundation/clock.h"
#include "humans/human.h"
#include "items/item.h"
#include "reset_fixture.h"
#include "rules/game_rules.h"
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

TEST_F(ResetTest, ThePracticeGamesFirst600StepsAreBitIdentical)
{
    vl_SetupItemTypes();
    vl_SetupVehicleTypes();
    gameMode = GAME_MODE_PRACTICE;
    roundLength = 5000;
    Choose("sample");
    vl_ResetGame();
    ASSERT_EQ(worldReady, 1);
    localPlayer = 0;
    inGame = 1;
    vl_UseScriptedClock(100000);
    for (int k = 0; k < 600; k++) {
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    struct Table { const char* name; const void* bytes; size_t size; uint64_t hash; } tables[] = {
        {"bodies", rigidBodies, sizeof rigidBodies, 0x169cccb8ff778df4ull},
        {"humans", humans, sizeof humans, 0x16acb0bdb74ceeefull},
        {"items", items, sizeof items, 0xcb8f76b58f2f884bull},
        {"vehicles", vehicles, sizeof vehicles, 0x4faa531de0953ba5ull},
    };
    for (const Table& t : tables) {
        const uint64_t hash = HashTableBytes(t.bytes, t.size);
        EXPECT_EQ(hash, t.hash) << t.name << ": 0x" << std::hex << hash;
    }
}
