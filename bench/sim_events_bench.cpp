// Speed of the game event ring's posting operations (constant time, one
// ring record each) and of the shared packing of the packed layouts, and of
// the per-step item grid rebuild and box query.

#include <cstring>

#include <benchmark/benchmark.h>

#include "items/item.h"
#include "sim/event_packing.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/item_grid.h"
#include "sim/player.h"
#include "world/block_map.h"

namespace {

// Called before the timed loop of each posting benchmark, so every run starts at tick 1000 with
// isHost set, whatever an earlier benchmark left in these globals.
void HostRing()
{
    ResetGameEvents();
    isHost = 1;
    gameTick = 1000;
}

void BM_PostShotEvent(benchmark::State& state)
{
    HostRing();
    const Vec3 muzzle{1, 2, 3};
    const Vec3 velocity{0, 0, -4};
    // Neither the ring nor gameTick is touched between iterations, so all the events of a run are
    // posted at tick 1000.
    for (auto _ : state)
        benchmark::DoNotOptimize(PostShotEvent(1, &muzzle, &velocity, 17));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostShotEvent);

void BM_PostTextEvent(benchmark::State& state)
{
    HostRing();
    const char* line = "Somebody has died near the corporation office";
    for (auto _ : state)
        benchmark::DoNotOptimize(PostTextEvent(3, line, -1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostTextEvent);

void BM_PostPlayerInfoEvent(benchmark::State& state)
{
    HostRing();
    ResetPlayerTables();
    players[5].inUse = 1;
    players[5].corporation = 2;
    std::strcpy(players[5].name, "Benchmark Player");
    for (auto _ : state)
        benchmark::DoNotOptimize(PostPlayerInfoEvent(5));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostPlayerInfoEvent);

void BM_PostMissionTextChunks(benchmark::State& state)
{
    HostRing();
    static int32_t mission[MISSION_RECORD_WORDS];
    // The array is static and so starts zeroed. Filling one byte less than MISSION_TEXT_SIZE
    // leaves the last byte zero, which ends the text at its greatest length.
    std::memset(reinterpret_cast<char*>(mission + MISSION_TEXT_WORD), 'm', MISSION_TEXT_SIZE - 1);
    int64_t posted = 0;
    for (auto _ : state)
        posted += PostCorporationTextEventsFrom(1, 2, mission);
    // One call can post several chunks, so the rate counts posted events and not calls: 1000 calls
    // returning 4 each would be reported as 4000 items.
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PostMissionTextChunks);

void BM_MissionSlotRoundTrip(benchmark::State& state)
{
    int32_t mission[MISSION_RECORD_WORDS] = {1, 0, 0, 7};
    int32_t back[MISSION_RECORD_WORDS] = {};
    int32_t args[4];
    int corp = 0;
    int slot = 0;
    for (auto _ : state) {
        PackMissionSlot(args, 3, 5, mission);
        // Unpacking goes to back, corp and slot, never to mission, so each round packs the same
        // input.
        benchmark::DoNotOptimize(UnpackMissionSlot(args, &corp, &slot, back));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MissionSlotRoundTrip);

// 1024 large items of 2 x 2 x 2 cells spread over a city-sized map 0.
void SetUpItemGrid()
{
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
    InitItemGridMemory();
    ResetItemTables();
    itemTypes[ITEM_BOX].collides = 1;
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        it->inUse = 1;
        it->type = ITEM_BOX;
        // Columns are 37 cells apart and rows 41, so no two items share a cell. Item 33 is in
        // column 1 of row 1: x = 45, z = 49, and it covers cells 45..46, 1..2 and 49..50, both
        // ends included.
        const int x = 8 + 37 * (i % 32);
        const int z = 8 + 41 * (i / 32);
        it->cellMin[0] = x;
        it->cellMin[1] = 1;
        it->cellMin[2] = z;
        it->cellMax[0] = x + 1;
        it->cellMax[1] = 2;
        it->cellMax[2] = z + 1;
    }
}

void BM_RebuildItemGrid1024(benchmark::State& state)
{
    SetUpItemGrid();
    for (auto _ : state) {
        RebuildItemGrid();
        benchmark::DoNotOptimize(itemGridBrickCount);
    }
    // An item here is one whole rebuild, not one entry of the items table.
    state.SetItemsProcessed(state.iterations());
    ResetBlockMaps();
}
BENCHMARK(BM_RebuildItemGrid1024)->Unit(benchmark::kMicrosecond);

void BM_FindItemsInHumanBox(benchmark::State& state)
{
    SetUpItemGrid();
    // SetUpItemGrid only fills the item table. The grid must be built from it before the first
    // query, and doing so here keeps that cost out of the timing.
    RebuildItemGrid();
    ItemGridResult result;
    const int32_t lo[3] = {40, 0, 45};
    const int32_t hi[3] = {41, 2, 46};
    for (auto _ : state) {
        FindItemsInBox(&result, lo, hi);
        benchmark::DoNotOptimize(result.count);
    }
    state.SetItemsProcessed(state.iterations());
    ResetBlockMaps();
}
BENCHMARK(BM_FindItemsInHumanBox);

} // namespace
