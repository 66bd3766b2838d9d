// Level generation benchmarks: the whole of GenerateWorld on the sample map
// (the data set that the build writes), headless, with the peak resident
// memory of the process after it; the first generation of the process and
// warm ones apart. Run from the build folder, or with
// VELMORA_DATA_DIR naming the data set.
//
// The first generation is one sample of a cost that depends on the machine:
// its page faults take the system's free memory, and when there is little
// the system reclaims and compacts memory inside those faults. So it reports
// its page faults and its system time beside its processor time, and the
// warm generations report the first one's processor time over their own
// (first_over_warm): a ratio of two processor times of one process, which
// neither the machine's load nor the other side of a comparison can skew the
// way wall-clock times taken in separate processes can.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/level_generation.h"
#include "models/item_sets.h"
#include "rules/corporation.h"
#include "rules/map_choice.h"
#include "world/block_map.h"
#include "world/building_placement.h"
#include "world/generate_world.h"
#include "world/street_graph.h"
#include "world/world_memory.h"
#include "world/world_reset.h"

#include "run_length.h"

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

// The first generation's processor time in seconds (0 before it ran).
double firstGenerationSeconds = 0.0;

double ProcessorSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

struct FaultCount
{
    double minorFaults;
    double majorFaults;
    double systemSeconds;
};

FaultCount CountFaults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return FaultCount{(double)usage.ru_minflt, (double)usage.ru_majflt,
                      (double)usage.ru_stime.tv_sec + 1e-6 * (double)usage.ru_stime.tv_usec};
}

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
    FaultCount before{}, after{};
    double seconds = 0.0;
    for (auto _ : state) {
        before = CountFaults();
        const double start = ProcessorSeconds();
        GenerateWorld();
        seconds = ProcessorSeconds() - start;
        after = CountFaults();
        generationsRun++;
        benchmark::DoNotOptimize(streetCount);
    }
    firstGenerationSeconds = seconds;
    ReportGeneration(state);
    state.counters["minor_faults"] = after.minorFaults - before.minorFaults;
    state.counters["major_faults"] = after.majorFaults - before.majorFaults;
    state.counters["system_ms"] = 1e3 * (after.systemSeconds - before.systemSeconds);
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
    const FaultCount before = CountFaults();
    const double start = ProcessorSeconds();
    for (auto _ : state) {
        GenerateWorld();
        generationsRun++;
        benchmark::DoNotOptimize(streetCount);
    }
    const double seconds = (ProcessorSeconds() - start) / (double)state.iterations();
    const FaultCount after = CountFaults();
    ReportGeneration(state);
    state.counters["minor_faults"] = (after.minorFaults - before.minorFaults) / (double)state.iterations();
    if (firstGenerationSeconds > 0.0 && seconds > 0.0)
        state.counters["first_over_warm"] = firstGenerationSeconds / seconds;
}
BENCHMARK(BM_GenerateWorldSampleWarm)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchCount(3, 1))->ReportAggregatesOnly(false);

}  // namespace
