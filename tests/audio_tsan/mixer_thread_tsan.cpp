// A ThreadSanitizer run of the audio engine with its real threads: SDL's
// playback callback, the mixer thread and the main thread starting and
// steering voices, on SDL's dummy driver. Built apart from the test suite
// (scripts/tsan-audio) from the audio engine's own sources; the few
// services they use from other folders are given plain bodies here.
#include <SDL.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "controls/local_input.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "foundation/settings_values.h"
#include "rules/player_commands.h"

// [SECTION] Services of other folders
MouseState mouseState;
uint8_t keyDown[KEY_STATE_COUNT];
int32_t speechRange = 1;
int voiceHoldToTalk, voiceKey, voiceMouseButton, voiceMin = 1024;
void ZDClearTable(void* table, size_t bytes) { std::memset(table, 0, bytes); }
FILE* ZDOpenRegularFile(const char* path) { return std::fopen(path, "rb"); }
int vl_debug_is_ready() { return 1; }
void vl_debug_log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
void vl_invariant_failed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "invariant %s at %s:%d\n", expression, file, line);
    std::abort();
}

// [SECTION] The run
int main()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || ZDInitAudio() != 1) {
        std::puts("tsan-audio: no playback device");
        return 1;
    }
    std::vector<int16_t> pcm(48000);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(8000 * std::sin((double)i * 0.05));
    ZDSetSoundPcm16(1, (int32_t)pcm.size() * 2, pcm.data(), 10.0f);
    ZDCreateSoundRing(TALKER_RING_FIRST_SLOT, 6.0f);
    const Vec3 near{0, 0, -3};
    ZDStartVoiceAt(TALKER_VOICE_FIRST, TALKER_RING_FIRST_SLOT, &near, 1.0f, 1.0f, 1);
    // About a second of frames: starts, steering, the ring written while
    // its voice plays, the gain rewritten, the microphone read.
    CreateVoiceCodec();
    for (int f = 0; f < 60; f++) {
        const Vec3 at{(float)(f % 7) - 3, 0, -5};
        const int v = ZDPlaySound(1, &at, 1.0f, 1.0f, f % 2);
        {
            AudioLockGuard guard;
            if (v >= 0)
                mixerVoices[v].position.x += 1;
            masterGain = 0.5f + 0.01f * (float)(f % 10);
            SoundSlot* ring = &soundSlots[TALKER_RING_FIRST_SLOT];
            for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
                ring->samples[(ring->writePos + i) & (SOUND_RING_FRAMES - 1)] = 0.1f;
            ring->writePos = (ring->writePos + VOICE_FRAME_SAMPLES) & (SOUND_RING_FRAMES - 1);
        }
        if (f % 10 == 0)
            StopAllVoices();
        // The capture callback (when the driver has a microphone) writes the
        // ring; the main thread reads and encodes it.
        CaptureVoice(-1);
        SDL_Delay(16);
    }
    ZDCloseAudio();
    DestroyVoiceCodec();
    SDL_Quit();
    std::puts("tsan-audio: clean");
    return 0;
}
