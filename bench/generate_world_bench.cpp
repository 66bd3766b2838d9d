// Level generation benchmark: the whole of GenerateWorld on the sample map
// (the data set that the build writes), headless, with the peak resident
// memory of the process after it. Run from the build folder, or with
// VELMORA_DATA_DIR naming the data set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "models/item_sets.h"
#include "models/world_memory.h"
#include "rules/corporation.h"
#include "rules/map_choice.h"
#include "world/block_map.h"
#include "world/building_placement.h"
#include "world/generate_world.h"
#include "world/street_graph.h"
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

void BM_GenerateWorldSample(benchmark::State& state)
{
    static const bool ready = EnterDataSet();
    if (!ready) {
        state.SkipWithError("no data set");
        return;
    }
    ResetBlockWorld();
    if (!InitBlockWorldMemory() || !InitWorldMemory()) {
        state.SkipWithError("no world memory");
        return;
    }
    std::snprintf(mapName, sizeof(mapName), "sample");
    isRoundMap = 0;
    for (auto _ : state) {
        GenerateWorld();
        benchmark::DoNotOptimize(streetCount);
    }
    state.counters["streets"] = streetCount;
    state.counters["placed"] = placedBuildingCount;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_GenerateWorldSample)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4)->ReportAggregatesOnly(false);

}  // namespace
