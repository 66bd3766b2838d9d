// Speed of the foundation library's per-frame services: the shared radix sort
// (visible chunks, snapshot entries), the Twister, value noise (procedural
// textures and terrain) and the label hash.

#include "foundation/hash_sort.h"
#include "foundation/random.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int BENCH_SORT_COUNT = SORT_MAX_COUNT - 1;   // 262,143 keys

void BM_RadixSortKeys(benchmark::State& state)
{
    ZDResetRandom();
    ZDRandomSeed(1234);
    for (int i = 0; i < BENCH_SORT_COUNT; ++i)
        sortKeys[i] = ZDRandomUInt32();
    for (auto _ : state) {
        sortCount = BENCH_SORT_COUNT;
        benchmark::DoNotOptimize(ZDRadixSortKeys());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BENCH_SORT_COUNT);
}
BENCHMARK(BM_RadixSortKeys)->Unit(benchmark::kMillisecond);

void BM_RandomUInt32(benchmark::State& state)
{
    ZDResetRandom();
    uint32_t sum = 0;
    for (auto _ : state)
        sum += ZDRandomUInt32();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUInt32);

void BM_RandomVec3(benchmark::State& state)
{
    ZDResetRandom();
    Vec3 v;
    for (auto _ : state) {
        ZDRandomVec3(&v, 2.0f, 1.0f);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomVec3);

// One 256 x 256 tile of noise with period 16, as a texture generator fills it.
void BM_ValueNoise2D(benchmark::State& state)
{
    constexpr int TILE = 256;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x)
                sum += ZDValueNoise2D(x * 0.0625f, y * 0.0625f, 15);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * TILE * TILE);
}
BENCHMARK(BM_ValueNoise2D)->Unit(benchmark::kMicrosecond);

void BM_HashLabel1MiB(benchmark::State& state)
{
    constexpr size_t SIZE = 1u << 20;
    std::string text(SIZE, 'a');
    for (size_t i = 0; i < SIZE; ++i)
        text[i] = (char)('!' + (i * 7919u) % 90u);    // no NUL inside
    for (auto _ : state)
        benchmark::DoNotOptimize(ZDHashLabel(text.c_str(), 0xFFFFFFFFu));
    state.SetBytesProcessed(state.iterations() * (int64_t)SIZE);
}
BENCHMARK(BM_HashLabel1MiB)->Unit(benchmark::kMicrosecond);

} // namespace
