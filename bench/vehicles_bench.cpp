// Vehicle model loading at start-up: a version 5 file, which stores its part
// bindings, against a version 1 file, whose every part is bound by the
// search over all four-vertex combinations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_model_file.h"
#include "vehicles/vehicle_physics.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/land.h"
#include "world/world_memory.h"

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

// The vehicle stage of one physics step with the solver's wheel hooks (32
// iterations) for n cars standing apart, each a body with four wheel bodies
// and a running engine in first gear. No world is loaded, so the wheel and
// hull queries find nothing and the cost is the step's own.
void PlaceBenchCars(int n)
{
    ResetSimState();
    ResetVehicleTables();
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const float bodyInertia[3] = {1000.0f, 1200.0f, 400.0f};
    const float r = 0.375f;
    const float disc[3] = {0.5f * r * r, 0.25f * r * r + 1.0f / 192.0f, 0.25f * r * r + 1.0f / 192.0f};
    for (int i = 0; i < n; i++) {
        Vehicle* v = &vehicles[i];
        v->inUse = 1;
        v->type = 1;
        v->vehicleClass = 1;
        v->health = 100;
        v->lifetime = VEHICLE_LIFETIME_PERMANENT;
        v->rotation = identity;
        v->position = {(float)(i % 32) * 8.0f, 2.0f, (float)(i / 32) * 8.0f};
        for (int k = 0; k < 3; k++) {
            v->bounds[k] = (&v->position.x)[k] - 2.0f;
            v->bounds[3 + k] = (&v->position.x)[k] + 2.0f;
        }
        for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
            v->linkedVehicles[k] = -1;
        v->bodyIndex = CreateRigidBody(BODY_VEHICLE, &v->position, &identity, nullptr, 1000.0f, bodyInertia);
        v->rotorBody = v->rotorLink = -1;
        v->linkBody = v->linkJoint = -1;
        v->wheelCount = 4;
        for (int w = 0; w < 4; w++) {
            VehicleWheel* wheel = &v->wheels[w];
            wheel->restPosition = {w % 2 == 0 ? -0.75f : 0.75f, -0.25f, w < 2 ? -1.25f : 1.25f};
            wheel->mass = 12.0f;
            wheel->radius = r;
            wheel->contactMargin = WHEEL_CONTACT_MARGIN;
            wheel->tuneA = 0.25f;
            wheel->tuneB = 0.5f;
            wheel->tuneC = 0.25f;
            const Vec3 at = {v->position.x + wheel->restPosition.x, v->position.y + wheel->restPosition.y,
                             v->position.z + wheel->restPosition.z};
            wheel->bodyIndex = CreateRigidBody(BODY_VEHICLE_PART, &at, &identity, nullptr, 12.0f, disc);
        }
        v->drivenWheelCount = 2;
        v->drivenWheels[0] = 2;
        v->drivenWheels[1] = 3;
        v->enginePower = 213.0f * 40.0f;
        v->engineInertia = 12.0f;
        v->clutchEngineFactor = 200.0f;
        v->torqueDivisor = 0.005f;
        v->shiftLever = -1.0f;
        v->engineSpeed = 3.0f;
    }
}

void BM_StepVehiclesWithSolverHooks(benchmark::State& state)
{
    PlaceBenchCars((int)state.range(0));
    for (auto _ : state) {
        for (int n = 0; n < MAX_VEHICLES; n++)
            if (vehicles[n].inUse)
                vehicles[n].throttle = 1.0f;
        StepVehicles();
        for (int i = 0; i < 32; i++) {
            SolveWheelMounts();
            StepWheelDrive();
        }
        benchmark::DoNotOptimize(vehicles[0].engineSpeed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepVehiclesWithSolverHooks)->Arg(50)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond);

// The same stage for n created cars (the code-built types of a set-up
// without data files) standing on flat ground: wheel contacts against the
// terrain, hull probes and the pair pass all find work. The contacts of each
// step are dropped again after it, as the solver's clean-up does.
void BM_StepVehiclesOnGround(benchmark::State& state)
{
    ResetSimState();
    ResetVehicleTables();
    vl_SetupVehicleTypes();
    if (InitWorldMemory() != 1) {
        state.SkipWithError("no world memory");
        return;
    }
    SetWholeLandMask();
    isHost = 1;
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int n = (int)state.range(0);
    for (int i = 0; i < n; i++) {
        const Vec3 at = {64.0f + (float)(i % 32) * 6.0f, 0.6f, 64.0f + (float)(i / 32) * 8.0f};
        vl_CreateVehicle(1 + i % 3, &at, nullptr, &identity, 1);
    }
    UpdateVehicleBounds();
    for (auto _ : state) {
        for (int k = 0; k < MAX_VEHICLES; k++) {
            if (!vehicles[k].inUse)
                continue;
            vehicles[k].shiftPlane = 2.0f;
            vehicles[k].shiftLever = -1.0f;
            vehicles[k].throttle = 1.0f;
        }
        StepVehicles();
        for (int i = 0; i < 32; i++) {
            SolveWheelMounts();
            StepWheelDrive();
        }
        state.PauseTiming();
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].lifetime == 0)
                DeleteJoint(j);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ResetWorldMemory();
}
BENCHMARK(BM_StepVehiclesOnGround)->Arg(50)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
