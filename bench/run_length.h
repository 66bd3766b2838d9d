// How long a benchmark with a fixed count of iterations or steps runs. The
// test script runs every benchmark once, only to see that none aborts, hits
// an invariant or hangs, and sets VELMORA_BENCH_BRIEF=1 for it: there each
// such benchmark takes its brief count instead, since the measured counts
// (a minute of a full server's steps, several frames of the sample city on
// the software renderer) were most of that phase. Any other value, or none,
// keeps the measured count.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool BenchRunsBrief()
{
    const char* brief = std::getenv("VELMORA_BENCH_BRIEF");
    return brief != nullptr && std::strcmp(brief, "1") == 0;
}

inline int BenchCount(int measured, int brief)
{
    return BenchRunsBrief() ? brief : measured;
}
