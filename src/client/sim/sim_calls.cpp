// The simulation core's call table: empty until the program's start-up
// installs the real functions, so that no object of a lower folder names a
// function of a higher one.
#include "sim/sim_calls.h"

SimCalls simCalls{};

namespace {

// The table as installed, which a test's reset puts back after it replaced
// entries.
SimCalls installedSimCalls{};

} // namespace

void InstallSimCalls(const SimCalls* calls)
{
    installedSimCalls = *calls;
    simCalls = *calls;
}

void ResetSimCalls()
{
    simCalls = installedSimCalls;
}
