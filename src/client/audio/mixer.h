// Mixer voices: each plays one sound slot as a point source, rendered into
// a history ring at its own time base and read back with a distance delay
// (Doppler), split into two ears with direction delays, filtered with the
// head-related responses of its direction and scaled by distance.
//
// Threads: the main thread starts and steers voices and writes the listener
// and master gain; the mixer thread mixes. Both hold the one audio lock
// (AudioLockGuard) while they touch voices, slots, the listener or the gain.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/math.h"

constexpr int MIXER_VOICE_COUNT = 64;
constexpr int POOL_VOICE_COUNT = 56;           // voices 0..55: ZDPlaySound's pool
constexpr int TALKER_VOICE_FIRST = 56;         // voices 56..63: the talker streams
constexpr int VOICE_SOURCE_COUNT = 8;
constexpr int32_t VOICE_HISTORY_FRAMES = 0x40000;
constexpr int32_t VOICE_HISTORY_MASK = VOICE_HISTORY_FRAMES - 1;
constexpr int32_t VOICE_OUT_FRAMES = 8192;
constexpr int VOICE_ITD_RING = 64;
constexpr int VOICE_FILTER_LANES = 32;
constexpr int32_t SOURCE_STATE_ENDED = 2;
constexpr float SAMPLES_PER_UNIT = 139.94169f;   // 48000 / 343: propagation delay per world unit
constexpr float TALKER_DELAY_UNITS = 16.0f;
constexpr float MASTER_GAIN_START = 0.25f;
constexpr int LISTENER_COUNT = 4;

struct VoiceSource
{
    int32_t enabled;
    int32_t state;          // SOURCE_STATE_ENDED once a one-shot ran out
    int32_t slot;
    float position;         // in samples of the slot
    float volumeTarget;
    float volumeNow;
    float pitchTarget;
    float pitchNow;
    int32_t loop;
};

struct MixerVoice
{
    int32_t active;
    int32_t stopRequest;    // 1: fade out during the next block, then stop
    float volume;
    VoiceSource sources[VOICE_SOURCE_COUNT];
    int32_t historyWrite;
    int32_t historyRead;
    Vec3 position;
    Vec3 velocity;          // world units per 1/60 second
    float refDistance;
    float readPos;
    int32_t leadIn;
    int16_t stateLeft[VOICE_FILTER_LANES];
    int16_t stateRight[VOICE_FILTER_LANES];
    int32_t itdWrite;
    float itdRing[VOICE_ITD_RING];
    float delayLeft;
    float delayRight;
    int32_t elevation;
    int32_t azimuth;
    float delay;            // 0: no block mixed yet
    float delaySlope;
    float gain;
    int32_t framesSinceEnd; // frames mixed since every source ended
};

struct Listener
{
    Vec3 position;
    Mat3 axes;              // rows; -z ahead
    Vec3 velocity;
};

extern MixerVoice mixerVoices[MIXER_VOICE_COUNT];
extern float mixerHistory[MIXER_VOICE_COUNT][VOICE_HISTORY_FRAMES];
extern float mixerVoiceOut[MIXER_VOICE_COUNT][VOICE_OUT_FRAMES][2];
extern Listener listeners[LISTENER_COUNT];
extern int32_t activeListener;
extern float samplesPerUnit;
extern float masterGain;
extern int32_t voicesMixed;
// 1: the filter runs in 256-bit registers where the processor has them;
// 0: always in 128-bit ones. The output is the same either way.
extern int32_t mixerWideFilter;

// The one lock of the audio data (recursive: the scene step starts voices).
extern std::recursive_mutex audioMutex;
struct AudioLockGuard
{
    AudioLockGuard() { audioMutex.lock(); }
    ~AudioLockGuard() { audioMutex.unlock(); }
    AudioLockGuard(const AudioLockGuard&) = delete;
    AudioLockGuard& operator=(const AudioLockGuard&) = delete;
};

// Starts a pool voice on slot at position; the voice or -1 (audio off, slot
// not loaded, every pool voice busy).
int ZDPlaySound(int slot, const Vec3* position, float volume, float pitch, int loop);
// The same set-up on the given idle voice (nothing when it plays or audio is off).
void ZDStartVoiceAt(int voice, int slot, const Vec3* position, float volume, float pitch, int loop);
// Like ZDStartVoiceAt without position; the given volume applies to the
// voice as well as to its source.
void ZDStartVoice(int voice, int slot, float volume, float pitch, int loop);
// Asks a playing voice to fade out over the next block and stop.
void StopVoice(int voice);
// A stop request for every playing voice (leaving a game).
void StopAllVoices();
// Renders source of voice into its history from w; the source's enabled after.
int ZDRenderSource(int voice, int source, int32_t w, int32_t frames);
// The spatialiser of one voice's block into mixerVoiceOut.
void ZDMixVoices(int voice, int32_t frames);
// One voice's block.
void ZDMixVoice(int voice, int32_t frames);
// One mixing pass of every active voice into out (frames stereo frames,
// at most VOICE_OUT_FRAMES), times masterGain. Takes the lock.
void ZDMixFrames(float* out, int32_t frames);

// Every voice idle, listener at the origin facing -z, gain at its start.
void ResetMixer();
