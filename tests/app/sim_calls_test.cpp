// The upward-call table: every entry points at a function once the table is
// reset, so a lower folder's call never lands on an empty entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sim/sim_calls.h"

namespace {

constexpr size_t SIM_CALL_COUNT = sizeof(SimCalls) / sizeof(void (*)());
static_assert(sizeof(SimCalls) % sizeof(void (*)()) == 0, "the table holds function pointers only");

void EntryWords(uintptr_t words[SIM_CALL_COUNT])
{
    std::memcpy(words, &simCalls, sizeof(SimCalls));
}

} // namespace

TEST(SimCallsTest, EveryEntryPointsAtAFunctionAfterTheReset)
{
    simCalls = SimCalls{};
    ResetSimCalls();
    uintptr_t words[SIM_CALL_COUNT];
    EntryWords(words);
    for (size_t i = 0; i < SIM_CALL_COUNT; ++i)
        EXPECT_NE(words[i], 0u) << "entry " << i << " of the table is empty";
}
