// Model finishing and track queries: FinishModel on the largest procedural
// model (the burger) and on grids of rising size (the neighbour search is
// quadratic), and CollectTrackTriangles over a synthetic course.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "models/item_models.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/track_store.h"
#include "models/track_queries.h"

namespace {

void BM_BurgerModel(benchmark::State& state)
{
    ResetModelTables();
    for (auto _ : state)
        BuildBurgerModel(itemModels[30]);
    state.counters["triangles"] = modelSlots[itemModels[30]].triangleCount;
    ResetModelTables();
}
BENCHMARK(BM_BurgerModel)->Unit(benchmark::kMicrosecond);

// A closed grid of n x n quads (2 n^2 triangles), every inner edge shared.
void FillGrid(int n)
{
    ClearModelBuilder();
    for (int z = 0; z <= n; z++)
        for (int x = 0; x <= n; x++)
            modelBuilder.positions[modelBuilder.vertexCount++] = {(float)x, 0.0f, (float)z};
    for (int z = 0; z < n; z++)
        for (int x = 0; x < n; x++) {
            const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            const int quad[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : quad) {
                const int i = modelBuilder.triangleCount++;
                for (int m = 0; m < 3; m++)
                    modelBuilder.triangles[i][m] = t[m];
                modelBuilder.shading[i] = SHADING_FLAT;
            }
        }
}

void BM_FinishModelGrid(benchmark::State& state)
{
    ResetModelTables();
    const int n = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(n);
        state.ResumeTiming();
        FinishModel(1, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2LL * n * n);
    ResetModelTables();
}
BENCHMARK(BM_FinishModelGrid)->Arg(16)->Arg(32)->Arg(55)->Unit(benchmark::kMillisecond);

// 300 pieces of 48 triangles along a loop, queried with human-bone and
// vehicle sized boxes.
void BuildCourse()
{
    ResetTrackPieces();
    EnsureTrackPieces();
    for (int n = 0; n < 300; n++) {
        TrackPiece& p = trackPieces[n];
        const float x0 = 100.0f + 10.0f * (float)(n % 100), z0 = 100.0f + 300.0f * (float)(n / 100);
        p.vertexCount = 0;
        p.triangleCount = 0;
        for (int g = 0; g < 3; g++) {
            p.groupStart[g] = p.triangleCount;
            for (int s = 0; s < 8; s++) {
                const int v = p.vertexCount;
                const float x = x0 + 1.25f * (float)s;
                p.positions[v] = {x, (float)g, z0};
                p.positions[v + 1] = {x + 1.25f, (float)g, z0};
                p.positions[v + 2] = {x + 1.25f, (float)g, z0 + 12.0f};
                p.positions[v + 3] = {x, (float)g, z0 + 12.0f};
                p.vertexCount += 4;
                const int tris[2][3] = {{v, v + 1, v + 2}, {v, v + 2, v + 3}};
                for (const auto& t : tris) {
                    for (int m = 0; m < 3; m++)
                        p.triangles[p.triangleCount][m] = t[m];
                    p.triangleCount++;
                }
            }
            p.groupEnd[g] = p.triangleCount;
        }
        p.groupStart[3] = p.groupEnd[3] = p.triangleCount;
        FinishTrackPiece(n);
        trackPieceCount++;
    }
}

void BM_CollectTrackTriangles(benchmark::State& state)
{
    BuildCourse();
    const float size = (float)state.range(0) / 10.0f;
    static TrackTriangleList list;
    std::srand(1);
    int64_t gathered = 0;
    for (auto _ : state) {
        const float x = 100.0f + (float)(std::rand() % 1000), z = 100.0f + (float)(std::rand() % 900);
        const Vec3 lo = {x, -1.0f, z}, hi = {x + size, 3.0f, z + size};
        list.count = 0;
        CollectTrackTriangles(&list, &lo, &hi, 4);
        gathered += list.count;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles/query"] = benchmark::Counter((double)gathered / (double)state.iterations());
    ResetTrackPieces();
}
BENCHMARK(BM_CollectTrackTriangles)->Arg(5)->Arg(50);

}  // namespace
