// Sound slots: every sound the mixer can play, as mono float samples at
// 48000 Hz with a reference distance; loaded from WAV files, synthesized, or
// used as the float rings voice chat is decoded into.
#pragma once

#include <cstdint>

constexpr int SOUND_SLOT_COUNT = 4096;
constexpr int32_t AUDIO_RATE = 48000;
constexpr int32_t SOUND_RING_FRAMES = 0x40000;
constexpr int TALKER_RING_FIRST_SLOT = 2048;    // slots 2048..2055: the talker rings
constexpr int KEYPAD_TONE_COUNT = 11;           // digits 0..9, then the busy tone
constexpr int32_t KEYPAD_TONE_FRAMES = 16384;
constexpr int32_t BUSY_TONE_FRAMES = 22050;
constexpr int KEYPAD_DECAY_FRAMES = 32;
constexpr int ENGINE_TONE_COUNT = 4;            // A, B, train, D
constexpr int ENGINE_TONE_TRAIN = 2;
constexpr int32_t ENGINE_TONE_FRAMES = 65536;

struct SoundSlot
{
    int32_t loaded;
    int32_t frames;
    float* samples;        // owned by the slot (malloc)
    int32_t writePos;      // producer position of a ring
    int32_t playPos;       // integer play position of the last voice that rendered the slot
    float refDistance;
};

extern SoundSlot soundSlots[SOUND_SLOT_COUNT];
// The first of the 11 keypad slots and of the 4 engine tone slots; -1 none.
extern int32_t keypadToneFirstSlot;
extern int32_t engineToneFirstSlot;

// Output samples of a truncating resample of m source samples at rate.
int32_t ResampledFrameCount(int32_t m, int32_t rate);
// Resamples m 16-bit samples at rate into frames floats (-1..1) by truncation.
void ResampleTruncating(const int16_t* source, int32_t m, int32_t rate, float* out, int32_t frames);

// Loads "sound/<name>" into slot; refused quietly unless 16-bit mono.
void LoadSound(int slot, const char* name, float refDistance);
// Loads a WAV at path into slot (the slot keeps loaded 0 on any refusal).
void ZDLoadWav(int slot, const char* path, float refDistance);
// The same from a WAV image in memory (the fuzz target's entry).
void ZDLoadWavMemory(int slot, const void* data, int size, float refDistance);
// Fills slot from byteCount bytes of signed 16-bit samples.
void ZDSetSoundPcm16(int slot, int32_t byteCount, const int16_t* samples, float refDistance);
// Makes slot a zeroed ring of SOUND_RING_FRAMES samples; returns slot.
int ZDCreateSoundRing(int slot, float refDistance);
// Samples queued in a ring slot.
int32_t ZDSoundRingFill(int slot);
// Generates the keypad or engine tone that belongs to slot, if any.
void SynthesizeSounds(int slot, float refDistance);

// The 16-bit samples of keypad tone k (0..10) into out (BUSY_TONE_FRAMES
// room); returns the length.
int32_t MakeKeypadTone(int k, int16_t* out);
// The 16-bit samples of engine tone k (0..3) into out (ENGINE_TONE_FRAMES).
void MakeEngineTone(int k, int16_t* out);

// Frees every buffer; every slot unloaded; group numbers -1.
void ResetSoundSlots();
