// Snapshot cost per client: bytes and time of one world snapshot section,
// for 1, 32 and 255 clients, with the world standing still, moving, and
// with every client freshly joined (no baselines, every entity new).
#include <benchmark/benchmark.h>

#include <cmath>

#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/net_reset.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "sim/game_events.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

enum Motion
{
    STILL = 0,
    MOVING = 1,
    FRESH_JOIN = 2
};

constexpr int HUMANS = 64;
constexpr int ITEMS = 300;
constexpr int VEHICLES = 40;
constexpr int TRAFFIC = 200;

float Wobble(int i, int tick)
{
    return std::sin(0.37f * (float)i + 0.05f * (float)tick);
}

void SetUpWorld()
{
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetGameEvents();
    ResetNetState();
    for (int h = 0; h < HUMANS; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = -1;
        humans[h].playerIndex = -1;
        humans[h].position = Vec3{(float)(h % 8) * 20.0f, 5, (float)(h / 8) * 20.0f};
        for (auto& b : humans[h].bones)
            b.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    for (int i = 0; i < ITEMS; i++) {
        items[i].inUse = 1;
        items[i].type = ITEM_BRIEFCASE;
        items[i].holderHuman = items[i].parentItem = items[i].slot = -1;
        items[i].position = Vec3{(float)(i % 20) * 10.0f, 5, (float)(i / 20) * 10.0f};
        items[i].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    for (int v = 0; v < VEHICLES; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].aiDriver = -1;
        vehicles[v].position = Vec3{(float)v * 7.0f, 5, 50};
        vehicles[v].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    aiDriverCount = TRAFFIC;
    for (int t = 0; t < TRAFFIC; t++) {
        aiDrivers[t].vehicleIndex = -1;
        aiDrivers[t].position = Vec3{(float)t * 3.0f, 5, 120};
    }
}

void Move(int tick)
{
    for (int h = 0; h < HUMANS; h++) {
        humans[h].position.x += 0.1f * Wobble(h, tick);
        const float a = Wobble(h, tick);
        const float c = std::cos(a), s = std::sin(a);
        for (int b = 0; b < HUMAN_BONE_COUNT; b += 3)
            humans[h].bones[b].rotation = Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    }
    for (int i = 0; i < ITEMS; i += 4)
        items[i].position.z += 0.05f * Wobble(i, tick);
    for (int v = 0; v < VEHICLES; v++)
        vehicles[v].position.x += 0.2f;
    for (int t = 0; t < TRAFFIC; t++)
        aiDrivers[t].position.z += 0.2f;
}

void BM_SnapshotPerClient(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    const Motion motion = (Motion)state.range(1);
    SetUpWorld();
    for (int c = 0; c < clients; c++)
        clientStates[c].viewpoint = Vec3{(float)(c % 16) * 12.0f, 5, (float)(c / 16) * 12.0f};
    int64_t bytes = 0;
    int tick = 0;
    for (auto _ : state) {
        tick++;
        if (motion == MOVING)
            Move(tick);
        snapshotTick += 1;
        BuildWorldSnapshot();
        for (int c = 0; c < clients; c++) {
            if (motion == FRESH_JOIN) {
                state.PauseTiming();
                const Vec3 v = clientStates[c].viewpoint;
                ResetClientRecord(c);
                clientStates[c].viewpoint = v;
                state.ResumeTiming();
            }
            BeginMessage(5);
            WriteWorldSnapshot(c, -1);
            bytes += SentMessageSize();
            // The client confirms at once.
            ClientState* cs = &clientStates[c];
            cs->snapshotAck = snapshotTick;
            ApplySnapshotAck(c);
            cs->relevanceAck = cs->relevanceWrite;
            cs->streamAck = cs->streamWrite;
        }
    }
    const double perClient = (double)state.iterations() * clients;
    state.counters["bytes_per_client"] = (double)bytes / perClient;
    state.counters["seconds_per_client"] =
        benchmark::Counter((double)clients, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotPerClient)
    ->ArgNames({"clients", "motion"})
    ->ArgsProduct({{1, 32, 255}, {STILL, MOVING, FRESH_JOIN}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
