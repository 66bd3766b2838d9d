// Replay files from anywhere: the loader refuses what does not fit its
// buffer, and playback of whatever it took never reads past the recording
// nor leaves the world's tables.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "client_tables.h"
#include "net/replays.h"
#include "rules/map_choice.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "world/world_memory.h"

namespace {

// A small buffer finds the size checks sooner than the real 4 MiB one.
constexpr int32_t FUZZ_REPLAY_CAPACITY = 1 << 16;
uint8_t fuzzReplayBuffer[FUZZ_REPLAY_CAPACITY];
// Frames a fuzz input may ask for before the step count stops it.
constexpr int MAX_STEPS = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/replay_fuzz_%d.vlp", (int)getpid());
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    fuzz_client::ResetClientTables();
    replayBuffer = fuzzReplayBuffer;
    replayCapacity = FUZZ_REPLAY_CAPACITY;
    isHost = 0;
    replayPlaying = 1;
    if (LoadReplay(path)) {
        if (replaySize <= 0 || replaySize > replayCapacity || fuzzReplayBuffer[0] != REPLAY_FRAME_HEADER)
            __builtin_trap();
        for (int step = 0; step < MAX_STEPS && replayPosition < replaySize; step++) {
            const int32_t before = replayPosition;
            StepReplayPlayback();
            if (replayPosition > replaySize || (replayPosition == before && replayPosition < replaySize))
                __builtin_trap();
            if (mapName[MAP_NAME_SIZE - 1] != '\0' || gameMode < 0 || gameMode > GAME_MODE_VERSUS)
                __builtin_trap();
            if (gameEventWrite < 0 || gameEventWrite > GAME_EVENT_INDEX_MASK)
                __builtin_trap();
        }
    } else if (replaySize != 0) {
        __builtin_trap();
    }
    std::remove(path);
    return 0;
}
