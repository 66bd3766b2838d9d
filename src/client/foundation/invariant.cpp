#include "foundation/invariant.h"

#include "foundation/debug_console.h"

#include <cstdio>
#include <cstdlib>

void vl_invariant_failed(const char* expression, const char* file, int line)
{
    // The log line first: a player's report then names the broken check.
    if (vl_debug_is_ready())
        vl_debug_log("Invariant failed: %s (%s:%d)", expression, file, line);
    std::fprintf(stderr, "Invariant failed: %s (%s:%d)\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}
