// Snapshot cost per client: bytes and time of one world snapshot section,
// for 1, 32 and 255 clients, with the world standing still, moving, and
// with every client freshly joined (no baselines, every entity new).
#include <benchmark/benchmark.h>


#include "humans/human.h"
#include "items/item.h"
#include "net/bit_stream.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "net_bench_world.h"
#include "sim/game_events.h"
#include "vehicles/vehicle.h"

namespace {

// The values travel through the benchmark's integer arguments and are cast back from
// state.range(1).
enum Motion
{
    STILL = 0,
    MOVING = 1,
    FRESH_JOIN = 2
};

const NetBenchWorld WORLD = {64, 300, 40, 200};
const NetBenchMotion MOTION = {true, Vec3{0.2f, 0, 0}, Vec3{0, 0, 0.2f}};

// One iteration is one snapshot step: a single shared build, then one message per client. The cost
// of the build is therefore spread over the clients in the per-client figures.
void BM_SnapshotPerClient(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    const Motion motion = (Motion)state.range(1);
    SetUpNetBenchWorld(WORLD);
    // Viewpoints form rows of 16, 12 units apart: client 17 stands at (12, 5, 12).
    for (int c = 0; c < clients; c++)
        clientStates[c].viewpoint = Vec3{(float)(c % 16) * 12.0f, 5, (float)(c / 16) * 12.0f};
    int64_t bytes = 0;
    int tick = 0;
    for (auto _ : state) {
        tick++;
        // The move is inside the timed part, so the MOVING figures include it.
        if (motion == MOVING)
            MoveNetBenchWorld(WORLD, MOTION, tick);
        snapshotTick += 1;
        BuildWorldSnapshot();
        BeginSnapshotStep();
        for (int c = 0; c < clients; c++) {
            if (motion == FRESH_JOIN) {
                state.PauseTiming();
                // The reset covers the whole client record, so the viewpoint is carried across it.
                // It also drops the confirmations made at the end of the previous iteration.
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
            // ApplySnapshotAck gets only the client index, so the confirmed tick has to be stored
            // in the record first.
            cs->snapshotAck = snapshotTick;
            ApplySnapshotAck(c);
            cs->relevanceAck = cs->relevanceWrite;
            cs->streamAck = cs->streamWrite;
        }
        EndSnapshotStep();
    }
    const double perClient = (double)state.iterations() * clients;
    state.counters["bytes_per_client"] = (double)bytes / perClient;
    // The library multiplies the count by the iterations, divides by the time and inverts the
    // result: 32 clients over 100 iterations in 0.32 s give 10000 per second, shown as 0.0001 s.
    state.counters["seconds_per_client"] =
        benchmark::Counter((double)clients, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotPerClient)
    ->ArgNames({"clients", "motion"})
    ->ArgsProduct({{1, 32, 255}, {STILL, MOVING, FRESH_JOIN}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
