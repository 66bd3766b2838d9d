// Every benchmark program's main: the call tables and hooks through which a
// lower folder calls a higher one are filled as the program's start-up fills
// them before the first benchmark runs.
#include <benchmark/benchmark.h>

#include "app/call_tables.h"

int main(int argc, char** argv)
{
    FillCallTables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
