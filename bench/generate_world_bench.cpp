// Level generation benchmarks: the whole of GenerateWorld on the sample map
// (the data set that the build writes), headless, with the peak resident
// memory of the process after it; the first generation of the process and
// warm ones apart. Run from the build folder, or with
// VELMORA_DATA_DIR naming the data set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "models/item_sets.h"
#include "rules/corporation.h"
#include "rules/map_choice.h"
#include "world/block_map.h"
#include "world/building_placement.h"
#include "world/generate_world.h"
#include "world/street_graph.h"
#include "world/world_memory.h"
#include "world/world_reset.h"

namespace {

double PeakResidentMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

bool EnterDataSet()
{
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (!data)
        data = "data";
    if (chdir(data) != 0) {
        std::fprintf(stderr, "generate_world_bench: no data set at %s\n", data);
        return false;
    }
    return true;
}

// Enters the data set and makes the world memory; false (and the benchmark
// skipped) when either fails.
bool PrepareGeneration(benchmark::State& state)
{
    static const bool ready = EnterDataSet();
    if (!ready) {
        state.SkipWithError("no data set");
        return false;
    }
    if (!InitBlockWorldMemory() || !InitWorldMemory()) {
        state.SkipWithError("no world memory");
        return false;
    }
    std::snprintf(mapName, sizeof(mapName), "sample");
    isRoundMap = 0;
    return true;
}

int generationsRun = 0;

void ReportGeneration(benchmark::State& state)
{
    state.counters["streets"] = streetCount;
    state.counters["placed"] = placedBuildingCount;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

// The first generation of the process, as a player's first game pays it:
// every table page is touched for the first time. Only meaningful as the
// first benchmark of the run (it is registered first); later it refuses.
void BM_GenerateWorldSampleFirst(benchmark::State& state)
{
    if (generationsRun > 0) {
        state.SkipWithError("not the first generation of the process");
        return;
    }
    ResetBlockWorld();
    if (!PrepareGeneration(state))
        return;
    for (auto _ : state) {
        GenerateWorld();
        generationsRun++;
        benchmark::DoNotOptimize(streetCount);
    }
    ReportGeneration(state);
}
BENCHMARK(BM_GenerateWorldSampleFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// Generations after one that is not timed: the tables' pages are already
// the process's, so this is the work of a generation itself.
void BM_GenerateWorldSampleWarm(benchmark::State& state)
{
    if (!PrepareGeneration(state))
        return;
    GenerateWorld();
    generationsRun++;
    for (auto _ : state) {
        GenerateWorld();
        generationsRun++;
        benchmark::DoNotOptimize(streetCount);
    }
    ReportGeneration(state);
}
BENCHMARK(BM_GenerateWorldSampleWarm)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace
