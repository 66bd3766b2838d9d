// Vehicle model loading at start-up: a version 5 file, which stores its part
// bindings, against a version 1 file, whose every part is bound by the
// search over all four-vertex combinations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_model_file.h"

namespace {

VehicleModel benchModel;

// A cylinder-like body of n vertices on two rings with one quad part per
// ring segment.
std::string ModelBytes(int n, int32_t version)
{
    std::memset(&benchModel, 0, sizeof(benchModel));
    VehicleModel* m = &benchModel;
    const int half = n / 2;
    m->vertexCount = 2 * half;
    for (int i = 0; i < half; i++) {
        const float a = 6.2831853f * (float)i / (float)half;
        m->vertices[i].position = {__builtin_cosf(a), -0.5f, 2.0f * __builtin_sinf(a)};
        m->vertices[half + i].position = {0.8f * __builtin_cosf(a), 0.5f, 1.6f * __builtin_sinf(a)};
    }
    m->pointCount = m->vertexCount;
    for (int i = 0; i < m->vertexCount; i++)
        m->points[i] = m->vertices[i].position;
    m->partCount = half;
    m->polygonCount = half;
    for (int i = 0; i < half; i++) {
        const int32_t q[4] = {i, (i + 1) % half, half + (i + 1) % half, half + i};
        m->parts[i].cornerCount = 4;
        m->polygons[i].cornerCount = 4;
        for (int c = 0; c < 4; c++) {
            m->parts[i].points[c] = q[c];
            m->parts[i].nodes[c] = q[c];
            m->polygons[i].corners[c] = q[c];
        }
    }
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    StreamVehicleModelFile(&s, m, &version);
    std::string bytes((const char*)buffer.data, (size_t)buffer.size);
    FreeByteBuffer(&buffer);
    return bytes;
}

void BM_LoadVehicleModel(benchmark::State& state)
{
    const std::string bytes = ModelBytes((int)state.range(0), (int32_t)state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadVehicleModelFromMemory(0, bytes.data(), (int64_t)bytes.size()));
        ResetVehicleTypeTables();
    }
}
BENCHMARK(BM_LoadVehicleModel)->Args({12, 5})->Args({64, 5})->Args({12, 1})->Args({32, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
