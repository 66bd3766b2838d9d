// Traffic on the largest street grid the tables hold: the whole traffic tick
// with 1024 cars, the driver step alone, and route planning (a long route
// and the no-path worst case, which closes every reachable node).
#include <benchmark/benchmark.h>

#include "app/reset_everything.h"
#include "foundation/game_random.h"
#include "vehicles/ai_driver.h"
#include "vehicles/nav_graph.h"
#include "vehicles/traffic.h"
#include "vehicles/traffic_boxes.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

namespace {

constexpr int GRID = 16;  // 16 x 16 Intersections: 480 streets
// Index of the street cut off from the grid; -1 until BuildLargestGrid has run.
int islandStreet = -1;

void BuildLargestGrid()
{
    ResetEverything();
    int g[GRID][GRID];
    for (int i = 0; i < GRID; i++)
        for (int j = 0; j < GRID; j++)
            g[i][j] = AddIntersection(20 * i, 0, 20 * j);
    for (int i = 0; i < GRID; i++)
        for (int j = 0; j < GRID; j++) {
            // Each intersection is joined only to its next neighbour in i and in j, so no pair is
            // joined twice. That makes 15 * 16 = 240 streets in each direction.
            if (i + 1 < GRID)
                CreateStreet(g[i][j], g[i + 1][j], 2, 2);
            if (j + 1 < GRID)
                CreateStreet(g[i][j], g[i][j + 1], 2, 2);
        }
    // The grid ends at 300, and these two intersections connect only to each other. Their street
    // must be created last: the code below takes streetCount - 1 (480) as the island and
    // everything under it as the grid.
    const int p = AddIntersection(1000, 0, 1000);
    const int q = AddIntersection(1020, 0, 1000);
    islandStreet = CreateStreet(p, q, 2, 2);
    for (int i = 0; i < intersectionCount; i++)
        SetIntersectionBox(i);
    for (int s = 0; s < streetCount; s++)
        BuildStreetGeometry(s);
    BuildNavGraph();
}

void SpawnCars(int count)
{
    // A fixed seed gives repeated runs the same cars. The modulus yields streets 0 to 479, which
    // keeps cars off the island, and the last argument stays below 1: a masked value of 64 gives
    // 0.25, and 255 gives about 0.996.
    vl_srand(1);
    for (int k = 0; k < count; k++)
        SpawnTrafficCar(0, k % 6, vl_rand() % (streetCount - 1), vl_rand() & 1, vl_rand() & 1,
                        (float)(vl_rand() & 255) / 256.0f);
}

void BM_UpdateTraffic1024Cars(benchmark::State& state)
{
    BuildLargestGrid();
    SpawnCars(MAX_AI_DRIVERS);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTraffic());
    state.SetItemsProcessed(state.iterations() * aiDriverCount);
}
BENCHMARK(BM_UpdateTraffic1024Cars)->Unit(benchmark::kMicrosecond);

void BM_StepAIDriver1024Drivers(benchmark::State& state)
{
    BuildLargestGrid();
    SpawnCars(MAX_AI_DRIVERS);
    // The loop below calls StepAIDriver alone, so the boxes are brought up to date once here,
    // after the cars exist, and their update is not timed.
    UpdateTrafficCarBoxes();
    for (auto _ : state)
        for (int i = 0; i < aiDriverCount; i++)
            StepAIDriver(i);
    state.SetItemsProcessed(state.iterations() * aiDriverCount);
}
BENCHMARK(BM_StepAIDriver1024Drivers)->Unit(benchmark::kMicrosecond);

void BM_PlanRouteAcrossTheCity(benchmark::State& state)
{
    BuildLargestGrid();
    for (auto _ : state) {
        // Street 479 is the last one of the grid and joins g[15][14] to the far corner g[15][15],
        // while street 0 starts at g[0][0]. No cars are spawned; the route goes into driver slot
        // 0.
        PlanDriverRoute(0, 0, 0, streetCount - 2, 1);
        benchmark::DoNotOptimize(aiDrivers[0].routeLength);
    }
}
BENCHMARK(BM_PlanRouteAcrossTheCity)->Unit(benchmark::kMicrosecond);

void BM_PlanRouteNoPath(benchmark::State& state)
{
    BuildLargestGrid();
    for (auto _ : state) {
        PlanDriverRoute(0, 0, 0, islandStreet, 0);
        benchmark::DoNotOptimize(aiDrivers[0].routeLength);
    }
}
BENCHMARK(BM_PlanRouteNoPath)->Unit(benchmark::kMicrosecond);

} // namespace
