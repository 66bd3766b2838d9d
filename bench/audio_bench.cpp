// The mixer's block with 0 to 64 voices (the device needs a block every
// 21.3 ms; the goal is 64 voices in under 3 ms), the voice codec's rates and
// the host's proximity routing with every client connected.
#include <benchmark/benchmark.h>

#include <opus.h>

#include <cmath>
#include <vector>

#include "app/reset_everything.h"
#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "net/client_state.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "support/mixer_scene.h"

namespace {

// The benchmark library may call this function several times for one argument while it settles the
// iteration count, so the scene is rebuilt from a full reset on each call and reset again at the
// end. Setup stays outside the timed loop.
void BM_MixBlock(benchmark::State& state)
{
    ResetEverything();
    outputDevice = 1;
    LoadMixerTestHrtf();
    LoadMixerTestSounds();
    const int voices = (int)state.range(0);
    // Sources stand in rows of eight, 3 units apart, each one unit further along -z: voice 10
    // lands at x = 2 * 3 - 12 = -6, z = -10. Indices below POOL_VOICE_COUNT start through
    // ZDPlaySound, which picks the voice itself; the rest are started at their own index on the
    // first talker ring slot.
    for (int v = 0; v < voices; v++) {
        const Vec3 at{(float)(v % 8) * 3 - 12, 0, -(float)v};
        if (v < POOL_VOICE_COUNT) {
            const int index = ZDPlaySound(1, &at, 1.0f, 1.0f, 1);
            mixerVoices[index].velocity = Vec3{0.1f * (float)(v % 3), 0, 0};
        } else {
            ZDStartVoiceAt(v, TALKER_RING_FIRST_SLOT, &at, 1.0f, 1.0f, 1);
        }
    }
    // Two floats for each of the 1024 frames mixed per block.
    static float out[2 * 1024];
    for (auto _ : state) {
        // The sources move a little every block, so every ramp runs.
        for (int v = 0; v < voices; v++)
            mixerVoices[v].position.x += 0.01f;
        ZDMixFrames(out, 1024);
        benchmark::DoNotOptimize(out[0]);
    }
    outputDevice = 0;
    ResetEverything();
}
BENCHMARK(BM_MixBlock)->Arg(0)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

std::vector<int16_t> BenchSpeech()
{
    // 50 frames of 960 samples, which is one second at 48 kHz in 20 ms frames.
    std::vector<int16_t> s(960 * 50);
    // A 220 Hz tone whose level swings between 0.2 and 1.0 of 8000, so the cast to 16 bits cannot
    // overflow.
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (int16_t)(8000 * std::sin((double)i * 2 * M_PI * 220 / 48000) * (0.6 + 0.4 * std::sin((double)i / 4000)));
    return s;
}

void BM_OpusEncodeFrame(benchmark::State& state)
{
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(16000));
    const std::vector<int16_t> speech = BenchSpeech();
    uint8_t packet[2048];
    size_t k = 0;
    for (auto _ : state) {
        // The encoder keeps its state from frame to frame, as in a live stream; k % 50 replays the
        // second of input endlessly.
        benchmark::DoNotOptimize(opus_encode(encoder, &speech[(k % 50) * 960], 960, packet, sizeof packet));
        k++;
    }
    // An item is one 20 ms frame, so the item rate divided by 50 is the number of real-time
    // streams one core could carry.
    state.SetItemsProcessed((int64_t)state.iterations());
    opus_encoder_destroy(encoder);
}
BENCHMARK(BM_OpusEncodeFrame);

void BM_OpusDecodeFrame(benchmark::State& state)
{
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(16000));
    OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
    const std::vector<int16_t> speech = BenchSpeech();
    static uint8_t packets[50][2048];
    int lengths[50];
    // All packets are encoded ahead, leaving only decoding in the timed loop.
    for (int k = 0; k < 50; k++)
        lengths[k] = opus_encode(encoder, &speech[(size_t)k * 960], 960, packets[k], 2048);
    // 5760 samples are 120 ms at 48 kHz, the longest Opus packet; these packets each decode to
    // 960.
    static int16_t out[5760];
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(opus_decode(decoder, packets[k % 50], lengths[k % 50], out, 5760, 0));
        k++;
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    opus_encoder_destroy(encoder);
    opus_decoder_destroy(decoder);
}
BENCHMARK(BM_OpusDecodeFrame);

void BM_ProximityRouting255Clients(benchmark::State& state)
{
    ResetEverything();
    voiceChat = 1;
    roundState = ROUND_STATE_RUNNING;
    for (int p = 0; p < 255; p++) {
        players[p].inUse = 1;
        players[p].humanIndex = p;
        humans[p].inUse = 1;
        humans[p].health = 100;
        // Heads form a grid 16 wide with 6 units between neighbours: player 37 is at x = 30, z =
        // 12.
        humans[p].bones[BONE_HEAD].position = Vec3{(float)(p % 16) * 6, 10, (float)(p / 16) * 6};
        playerVoices[p].silent = p % 3 == 0 ? 0 : 1;
        playerVoices[p].rangeMode = p % 3;
    }
    // One iteration covers all 255 calls, so the reported time is for the whole set, not for one
    // client.
    for (auto _ : state)
        for (int k = 0; k < 255; k++)
            UpdateProximityVoice(k, k);
    ResetEverything();
}
BENCHMARK(BM_ProximityRouting255Clients)->Unit(benchmark::kMillisecond);

}  // namespace
