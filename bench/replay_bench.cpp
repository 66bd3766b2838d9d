// Replays: bytes a minute of recording takes (a game of 16 walking humans,
// 200 items of which every fourth moves, 20 driving vehicles and 100
// traffic cars), and the time of a rewind, which plays every frame from the
// header within one step.
#include <benchmark/benchmark.h>

#include <vector>

#include "humans/human.h"
#include "items/item.h"
#include "net/replays.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"
#include "net_bench_world.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle.h"
#include "world/world_memory.h"

namespace {

const NetBenchWorld WORLD = {16, 200, 20, 100};
const NetBenchMotion MOTION = {true, Vec3{0, 0, 0.3f}, Vec3{0.2f, 0, 0}};
constexpr int TICKS_PER_MINUTE = 3750;   // 16 ms steps

void SetUpWorld()
{
    SetUpNetBenchWorld(WORLD);
    // The buffer is made as the program makes its own, once: the recorder
    // grows it in place and gives the growth back at a new recording.
    if (replayBuffer == nullptr) {
        replayBuffer = static_cast<uint8_t*>(std::calloc(REPLAY_BUFFER_BYTES, 1));
        replayCapacity = REPLAY_BUFFER_BYTES;
    }
    replayPosition = replaySize = 0;
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
}

void HostStep(int tick)
{
    MoveNetBenchWorld(WORLD, MOTION, tick);
    if (tick % 120 == 0)
        PostTextEvent(TEXT_CHANNEL_NOTICE, "a line of chat now and then", -1, 0);
    snapshotTick += 1;
    gameTick = tick;
    BuildWorldSnapshot();
    BeginSnapshotStep();
    RecordReplayFrame();
    EndSnapshotStep();
}

// Records `ticks` steps of the scripted game into the buffer.
void RecordGame(int ticks)
{
    SetUpWorld();
    int t = 1;
    for (; t <= ticks && !replayRecordingStopped; t++)
        HostStep(t);
    gameTick = replayRecordingStopped ? t - 2 : ticks;   // frames stored
}

void BM_ReplayRecordOneMinute(benchmark::State& state)
{
    int32_t bytes = 0, frames = 0;
    for (auto _ : state) {
        RecordGame(TICKS_PER_MINUTE);
        bytes = replaySize;
        frames = gameTick;
        benchmark::DoNotOptimize(bytes);
    }
    // A recording that had to stop ends early: the rate is taken per frame.
    const double perFrame = frames > 0 ? (double)(bytes - REPLAY_HEADER_FRAME_BYTES) / (double)frames : 0.0;
    state.counters["bytes_per_frame"] = perFrame;
    state.counters["frames"] = frames;
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_minute"] = perFrame * TICKS_PER_MINUTE;
    state.counters["minutes_in_largest_buffer"] = perFrame > 0 ? REPLAY_BUFFER_MAX_BYTES / perFrame / TICKS_PER_MINUTE : 0.0;
}
BENCHMARK(BM_ReplayRecordOneMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rewind restarts at the header and reads every frame up to the seek tick.
void BM_ReplayRewind(benchmark::State& state)
{
    const int minutes = (int)state.range(0);
    RecordGame(minutes * TICKS_PER_MINUTE);
    const std::vector<uint8_t> recording(replayBuffer, replayBuffer + replaySize);
    const int32_t size = replaySize;
    int32_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetUpWorld();
        GrowReplayBuffer(size);
        std::copy(recording.begin(), recording.end(), replayBuffer);
        replaySize = size;
        isHost = 0;
        replayPlaying = 1;
        gameTick = 0;
        state.ResumeTiming();
        replayPosition = 0;
        while (replayPosition < replaySize)
            StepReplayPlayback();
        ticks = gameTick;
    }
    state.counters["frames"] = ticks;
    state.counters["recording_bytes"] = size;
}
BENCHMARK(BM_ReplayRewind)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
