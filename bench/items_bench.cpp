// The item stages of the physics step (SyncItemBodies, the item grid,
// StepItemPhysics) with 1024 items: all asleep, and 200 awake boxes in
// stacks over a block floor with the rest asleep.
#include <benchmark/benchmark.h>

#include "app/reset_everything.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/game_state.h"
#include "sim/item_grid.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"

namespace {

void SetUpItems(int awake)
{
    ResetEverything();
    vl_SetupItemTypes();
    isHost = 1;
    InitBlockWorldMemory();
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
    for (int x = 0; x < 16; x++)
        for (int z = 0; z < 16; z++)
            StoreCell(0, x, 0, z, CELL_KIND_CUBE | 0xFFFu);
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int i = 0; i < MAX_ITEMS; i++) {
        // Stacks of eight boxes on a grid of cells, half a unit apart.
        const Vec3 p{2.0f + (float)(i % 16) * 3.5f, 4.25f + (float)((i / 256) % 8) * 0.5f,
                     2.0f + (float)((i / 16) % 16) * 3.5f};
        const int item = vl_CreateItem(ITEM_BOX, &p, nullptr, &identity);
        items[item].asleep = i >= awake;
        // Settled items stay asleep when an awake neighbour touches them.
        items[item].stillTicks = i >= awake ? 60 : 0;
        items[item].stepped = 1;
    }
    SyncItemBodies();
}

void RunItemStep(benchmark::State& state)
{
    for (auto _ : state) {
        // The contacts last one step; the rest of the physics step would
        // remove them.
        for (Joint& j : joints)
            if (j.inUse && j.lifetime == 0)
                j.inUse = 0;
        SyncItemBodies();
        RebuildItemGrid();
        StepItemPhysics();
        benchmark::DoNotOptimize(items[0].position);
    }
    state.SetItemsProcessed(state.iterations() * MAX_ITEMS);
}

void BM_ItemStepAllAsleep(benchmark::State& state)
{
    SetUpItems(0);
    RunItemStep(state);
    ResetEverything();
}
BENCHMARK(BM_ItemStepAllAsleep)->Unit(benchmark::kMicrosecond);

void BM_ItemStep200Awake(benchmark::State& state)
{
    SetUpItems(200);
    RunItemStep(state);
    ResetEverything();
}
BENCHMARK(BM_ItemStep200Awake)->Unit(benchmark::kMicrosecond);

} // namespace
