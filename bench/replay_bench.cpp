// Replays: bytes a minute of recording takes (a game of 16 walking humans,
// 200 items of which every fourth moves, 20 driving vehicles and 100
// traffic cars), and the time of a rewind, which plays every frame from the
// header within one step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "models/world_memory.h"
#include "net/net_reset.h"
#include "net/replays.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int HUMANS = 16;
constexpr int ITEMS = 200;
constexpr int VEHICLES = 20;
constexpr int TRAFFIC = 100;
constexpr int TICKS_PER_MINUTE = 3750;   // 16 ms steps

std::vector<uint8_t> buffer(REPLAY_BUFFER_BYTES);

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
    replayBuffer = buffer.data();
    replayCapacity = REPLAY_BUFFER_BYTES;
    replayPosition = replaySize = 0;
    isHost = 1;
    gameMode = GAME_MODE_ROUND;
    for (int h = 0; h < HUMANS; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = humans[h].playerIndex = -1;
        humans[h].position = Vec3{(float)(h % 4) * 20.0f, 5, (float)(h / 4) * 20.0f};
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

void HostStep(int tick)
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
        vehicles[v].position.z += 0.3f;
    for (int t = 0; t < TRAFFIC; t++)
        aiDrivers[t].position.x += 0.2f;
    if (tick % 120 == 0)
        PostTextEvent(TEXT_CHANNEL_NOTICE, "a line of chat now and then", -1, 0);
    snapshotTick += 1;
    gameTick = tick;
    BuildWorldSnapshot();
    RecordReplayFrame();
}

// Records `ticks` steps of the scripted game into the buffer.
void RecordGame(int ticks)
{
    SetUpWorld();
    int t = 1;
    for (; t <= ticks && !replayRecordingFull; t++)
        HostStep(t);
    gameTick = replayRecordingFull ? t - 2 : ticks;   // frames stored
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
    // A full buffer ends the recording early: the rate is taken per frame.
    const double perFrame = frames > 0 ? (double)(bytes - REPLAY_HEADER_FRAME_BYTES) / (double)frames : 0.0;
    state.counters["bytes_per_frame"] = perFrame;
    state.counters["frames"] = frames;
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_minute"] = perFrame * TICKS_PER_MINUTE;
    state.counters["seconds_in_buffer"] = perFrame > 0 ? REPLAY_BUFFER_BYTES / perFrame * 0.016 : 0.0;
}
BENCHMARK(BM_ReplayRecordOneMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rewind restarts at the header and reads every frame up to the seek tick.
void BM_ReplayRewind(benchmark::State& state)
{
    const int minutes = (int)state.range(0);
    RecordGame(minutes * TICKS_PER_MINUTE);
    const std::vector<uint8_t> recording(buffer.begin(), buffer.begin() + replaySize);
    const int32_t size = replaySize;
    int32_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetUpWorld();
        std::copy(recording.begin(), recording.end(), buffer.begin());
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
