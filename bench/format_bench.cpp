// Speed of the library text formatter on texts like the HUD's status lines.
#include "foundation/format.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int DRAW_FORMAT_BUFFER = 65536;  // the text drawers' buffer
constexpr int DRAW_FORMAT_LIMIT = 10000;   // and their limit

char outBuffer[DRAW_FORMAT_BUFFER];
static_assert(DRAW_FORMAT_BUFFER >= ZDFormatBufferSize(DRAW_FORMAT_LIMIT));

// A money, name and clock line: "$1,234,567  Agent 7  12:5".
void BM_FormatHudLine(benchmark::State& state)
{
    const ZDFormatSlot slots[4] = {ZDArgInt(1234567), ZDArgString("Agent 7"), ZDArgInt(12), ZDArgInt(5)};
    for (auto _ : state) {
        const int n = ZDFormatText(outBuffer, "$/I  /s  /i:/i", DRAW_FORMAT_LIMIT, slots);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatHudLine);

// A line with real numbers, which go through the C library's conversion.
void BM_FormatFloatLine(benchmark::State& state)
{
    const ZDFormatSlot slots[3] = {ZDArgDouble(123.456), ZDArgDouble(-7.25), ZDArgInt(60)};
    for (auto _ : state) {
        const int n = ZDFormatText(outBuffer, "pos /f, /f  fps /i", DRAW_FORMAT_LIMIT, slots);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatFloatLine);

// The variadic front, which gathers its slots from the argument list first.
void BM_FormatVariadic(benchmark::State& state)
{
    char out[FORMAT_FORMAT_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZDFormat(out, "$/I  /s  /i:/i", 1234567, "Agent 7", 12, 5));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatVariadic);

// A plain text of 60 characters without codes.
void BM_FormatPlainText(benchmark::State& state)
{
    for (auto _ : state) {
        const int n = ZDFormatText(outBuffer, "Press E to enter the vehicle, F to leave it, Tab for scores.",
                                   DRAW_FORMAT_LIMIT, nullptr);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatPlainText);

} // namespace
