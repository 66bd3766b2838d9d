// Sound slots: WAV loading with the truncating resampler, the float rings of
// voice chat and the synthesized keypad and engine tones.
#include "audio/sound_slots.h"


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "audio/mixer.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "world/binary_io.h"

SoundSlot soundSlots[SOUND_SLOT_COUNT];
int32_t keypadToneFirstSlot = -1;
int32_t engineToneFirstSlot = -1;

namespace {

constexpr float PCM_SCALE = 1.0f / 32768.0f;
constexpr float TWO_PI = 6.28318530717958647692f;
constexpr float KEYPAD_AMPLITUDE = 8192.0f;
constexpr float KEYPAD_DECAY = 0.9f;
constexpr int32_t ENGINE_PREROLL = 16384;   // the filter settles before the stored loop starts
constexpr float LADDER_STEP = 0.025f;
constexpr int MAX_WAV_FILE_BYTES = 64 << 20;  // far above any sound of the game

bool IsSlot(int slot) { return slot >= 0 && slot < SOUND_SLOT_COUNT; }

// Replaces a slot's buffer with a fresh one of frames floats (null on failure).
float* ReplaceBuffer(SoundSlot* s, int32_t frames)
{
    std::free(s->samples);
    s->samples = (float*)std::calloc(frames > 0 ? (size_t)frames : 1, sizeof(float));
    return s->samples;
}

// The 16-bit mono samples of a WAV file held in memory: the chunks are
// walked with every size checked against the bytes that are there (a size
// field never decides how much is allocated). 0 with a log line when the
// file is not a 16-bit mono PCM WAV or is cut short.
int ParseWav(const uint8_t* bytes, size_t size, const char* what, const uint8_t** pcm, uint32_t* pcmBytes,
             int32_t* rate)
{
    auto u16 = [&](size_t at) { return (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        vl_debug_log("Sound %s refused: not a WAV file", what);
        return 0;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t length = u32(at + 4);
        const size_t body = at + 8;
        if (length > size - body) {
            vl_debug_log("Sound %s refused: a chunk runs past the end of the file", what);
            return 0;
        }
        if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
            if (length < 16) {
                vl_debug_log("Sound %s refused: its format chunk is short", what);
                return 0;
            }
            // Anything but 16-bit mono PCM would be misread as such.
            if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16 || u32(body + 4) == 0 ||
                u32(body + 4) > 1000000u) {
                vl_debug_log("Sound %s refused: only 16-bit mono WAV files are played", what);
                return 0;
            }
            *rate = (int32_t)u32(body + 4);
            haveFormat = true;
        } else if (std::memcmp(bytes + at, "data", 4) == 0) {
            if (!haveFormat) {
                vl_debug_log("Sound %s refused: its samples come before their format", what);
                return 0;
            }
            *pcm = bytes + body;
            *pcmBytes = length;
            return 1;
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    vl_debug_log("Sound %s refused: no samples", what);
    return 0;
}

// Decodes a WAV held in memory into slot.
void LoadWavFrom(int slot, const uint8_t* bytes, size_t size, float refDistance, const char* what)
{
    SoundSlot* s = &soundSlots[slot];
    s->loaded = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t rate = 0;
    if (bytes == nullptr || !ParseWav(bytes, size, what, &data, &length, &rate))
        return;
    const int32_t m = (int32_t)(length / 2);
    const int32_t frames = ResampledFrameCount(m, rate);
    if (m < 1 || frames < 1 || ReplaceBuffer(s, frames) == nullptr)
        return;
    // The WAV data need not be aligned for int16_t.
    int16_t* pcm = (int16_t*)std::malloc((size_t)m * sizeof(int16_t));
    if (pcm == nullptr)
        return;
    for (int32_t i = 0; i < m; i++)
        pcm[i] = (int16_t)(uint16_t)(data[2 * i] | data[2 * i + 1] << 8);
    ResampleTruncating(pcm, m, rate, s->samples, frames);
    std::free(pcm);
    s->frames = frames;
    s->refDistance = refDistance;
    s->writePos = 0;
    s->playPos = 0;
    s->loaded = 1;
}

}  // namespace

int32_t ResampledFrameCount(int32_t m, int32_t rate)
{
    if (m < 1 || rate < 1)
        return 0;
    const float q = (float)AUDIO_RATE / (float)rate;
    const float frames = (float)m * q;
    // A rate far below 48000 would make a buffer beyond any real sound.
    if (!(frames < 1.0e8f))
        return 0;
    return (int32_t)frames;
}

void ResampleTruncating(const int16_t* source, int32_t m, int32_t rate, float* out, int32_t frames)
{
    const float q = (float)AUDIO_RATE / (float)rate;
    const float step = 1.0f / q;
    const float last = (float)(m - 1);
    float p = 0.0f;
    for (int32_t i = 0; i < frames; i++) {
        int32_t k = (int32_t)p;
        if (k > m - 1)
            k = m - 1;
        out[i] = (float)source[k] * PCM_SCALE;
        p = p + step;
        if (p > last)
            p = last;
    }
}

void LoadSound(int slot, const char* name, float refDistance)
{
    if (!IsSlot(slot) || name == nullptr)
        return;
    // The path is joined, not entered: other threads and tests share the
    // working folder.
    char path[512];
    std::snprintf(path, sizeof path, "sound/%s", name);
    ZDLoadWav(slot, path, refDistance);
}

void ZDLoadWav(int slot, const char* path, float refDistance)
{
    if (!IsSlot(slot) || path == nullptr)
        return;
    // Read whole, from a regular file of at most MAX_WAV_FILE_BYTES only; a
    // larger one is refused before anything is read.
    const char* why = nullptr;
    FILE* f = OpenDataFile(path, MAX_WAV_FILE_BYTES, &why);
    if (f == nullptr) {
        if (why)
            LogFileRefusal("Sound", path, why);
        AudioLockGuard guard;
        soundSlots[slot].loaded = 0;
        return;
    }
    // A buffer of the file's own size (and one byte to see it grow), not of
    // the largest one allowed: the program loads dozens of sounds at start.
    struct stat info;
    const size_t opened = fstat(fileno(f), &info) == 0 && info.st_size >= 0 ? (size_t)info.st_size : 0;
    uint8_t* bytes = (uint8_t*)std::malloc(opened + 1);
    size_t size = 0;
    if (bytes != nullptr)
        size = std::fread(bytes, 1, opened + 1, f);
    std::fclose(f);
    AudioLockGuard guard;
    if (size > opened) {
        // The file grew between the check and the read.
        vl_debug_log("Sound %s refused: it grew while it was read", path);
        soundSlots[slot].loaded = 0;
    } else {
        LoadWavFrom(slot, bytes, size, refDistance, path);
    }
    std::free(bytes);
}

void ZDLoadWavMemory(int slot, const void* data, int size, float refDistance)
{
    if (!IsSlot(slot) || data == nullptr || size < 0)
        return;
    AudioLockGuard guard;
    LoadWavFrom(slot, (const uint8_t*)data, (size_t)size, refDistance, "from memory");
}

void ZDSetSoundPcm16(int slot, int32_t byteCount, const int16_t* samples, float refDistance)
{
    if (!IsSlot(slot) || byteCount < 0 || samples == nullptr)
        return;
    AudioLockGuard guard;
    SoundSlot* s = &soundSlots[slot];
    const int32_t frames = byteCount / 2;
    if (ReplaceBuffer(s, frames) == nullptr) {
        s->loaded = 0;
        return;
    }
    for (int32_t i = 0; i < frames; i++)
        s->samples[i] = (float)samples[i] * PCM_SCALE;
    s->refDistance = refDistance;
    s->frames = frames;
    s->loaded = 1;
}

int ZDCreateSoundRing(int slot, float refDistance)
{
    if (!IsSlot(slot))
        return slot;
    AudioLockGuard guard;
    SoundSlot* s = &soundSlots[slot];
    if (ReplaceBuffer(s, SOUND_RING_FRAMES) == nullptr) {
        s->loaded = 0;
        return slot;
    }
    s->refDistance = refDistance;
    s->loaded = 1;
    s->frames = SOUND_RING_FRAMES;
    s->writePos = 0;
    s->playPos = 0;
    return slot;
}

int32_t ZDSoundRingFill(int slot)
{
    if (!IsSlot(slot))
        return 0;
    const SoundSlot* s = &soundSlots[slot];
    int32_t d = s->writePos - s->playPos;
    if (d < -(s->frames / 2))
        d += s->frames;
    return d;
}

int32_t MakeKeypadTone(int k, int16_t* out)
{
    static const float COLUMN[10] = {1336, 1209, 1336, 1477, 1209, 1336, 1477, 1209, 1336, 1477};
    static const float ROW[10] = {941, 697, 697, 697, 770, 770, 770, 852, 852, 852};
    const int32_t length = k == KEYPAD_TONE_COUNT - 1 ? BUSY_TONE_FRAMES : KEYPAD_TONE_FRAMES;
    const float column = k == KEYPAD_TONE_COUNT - 1 ? 480.0f : COLUMN[k];
    const float row = k == KEYPAD_TONE_COUNT - 1 ? 620.0f : ROW[k];
    const float columnStep = TWO_PI * column / (float)AUDIO_RATE;
    const float rowStep = TWO_PI * row / (float)AUDIO_RATE;
    float columnPhase = 0.0f, rowPhase = 0.0f, a = 1.0f;
    for (int32_t i = 0; i < length; i++) {
        const int16_t first = (int16_t)(int32_t)(a * std::sin(columnPhase) * KEYPAD_AMPLITUDE);
        out[i] = (int16_t)(int32_t)((float)first + a * std::sin(rowPhase) * KEYPAD_AMPLITUDE);
        columnPhase += columnStep;
        rowPhase += rowStep;
        if (i >= length - KEYPAD_DECAY_FRAMES)
            a *= KEYPAD_DECAY;
    }
    return length;
}

void MakeEngineTone(int k, int16_t* out)
{
    const bool train = k == ENGINE_TONE_TRAIN;
    const float phaseStep = train ? 1.0f / 512.0f : 1.0f / 1024.0f;
    float y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    // Two passes: all 65536 samples (stored from the preroll on), then the
    // first 16384 again with the filter's state, so the end meets the start.
    for (int32_t pass = 0; pass < 2; pass++) {
        const int32_t count = pass == 0 ? ENGINE_TONE_FRAMES : ENGINE_PREROLL;
        for (int32_t i = 0; i < count; i++) {
            const float p = (float)i * phaseStep;
            float sample = std::fabs(p - std::floor(p)) * 16384.0f - 8192.0f;
            if (train) {
                const float p2 = 1.5f * p;
                sample += std::fabs(p2 - std::floor(p2)) * 8192.0f - 4096.0f;
            }
            float r = 4.0f;
            if (train) {
                r = 1.0f;
            } else if (k == 1) {
                uint32_t n = (uint32_t)(i / 256);
                n = (n << 13) ^ n;
                const uint32_t inner = n * n * 15731u + 789221u;
                const uint32_t h = (inner * inner - 771171059u) & 0x7fffffffu;
                r = 1.5f - (float)h / 2147483648.0f;
            }
            const float x = sample * PCM_SCALE;
            y1 += (x - r * y4 - y1) * LADDER_STEP;
            y2 += (y1 - y2) * LADDER_STEP;
            y3 += (y2 - y3) * LADDER_STEP;
            const float v = y4 + (y3 - y4) * LADDER_STEP;
            y4 = v - v * v * v / 6.0f;
            if (pass == 1 || i >= ENGINE_PREROLL) {
                const int16_t s = (int16_t)(int32_t)(y4 * 65536.0f);
                // The gain wraps at 16 bits like the stored samples.
                out[i] = (int16_t)(uint16_t)((uint32_t)(uint16_t)s * (train ? 2u : 3u));
            }
        }
    }
}

void SynthesizeSounds(int slot, float refDistance)
{
    static int16_t scratch[ENGINE_TONE_FRAMES];
    if (keypadToneFirstSlot >= 0 && slot >= keypadToneFirstSlot && slot < keypadToneFirstSlot + KEYPAD_TONE_COUNT) {
        const int32_t length = MakeKeypadTone(slot - keypadToneFirstSlot, scratch);
        ZDSetSoundPcm16(slot, 2 * length, scratch, refDistance);
    } else if (engineToneFirstSlot >= 0 && slot >= engineToneFirstSlot &&
               slot < engineToneFirstSlot + ENGINE_TONE_COUNT) {
        MakeEngineTone(slot - engineToneFirstSlot, scratch);
        ZDSetSoundPcm16(slot, 2 * ENGINE_TONE_FRAMES, scratch, refDistance);
    }
}

void ResetSoundSlots()
{
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        std::free(soundSlots[i].samples);
    std::memset(soundSlots, 0, sizeof soundSlots);
    keypadToneFirstSlot = -1;
    engineToneFirstSlot = -1;
}
