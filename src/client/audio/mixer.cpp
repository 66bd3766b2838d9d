// Mixer voices and the spatialiser: history ring, distance delay, ear
// delays and the 16-bit head-related filter.
#include "audio/mixer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "audio/audio_engine.h"
#include "audio/hrtf.h"
#include "audio/sound_slots.h"
#include "foundation/invariant.h"

MixerVoice mixerVoices[MIXER_VOICE_COUNT];
float mixerHistory[MIXER_VOICE_COUNT][VOICE_HISTORY_FRAMES];
float mixerVoiceOut[MIXER_VOICE_COUNT][VOICE_OUT_FRAMES][2];
Listener listeners[LISTENER_COUNT];
int32_t activeListener;
float samplesPerUnit = SAMPLES_PER_UNIT;
float masterGain = MASTER_GAIN_START;
int32_t voicesMixed;
int32_t mixerWideFilter = 1;
std::recursive_mutex audioMutex;

namespace {

constexpr float PI_F = 3.14159265358979f;
constexpr float HEAD_OFFSET_UNITS = 8.0f;          // added to every distance delay
constexpr float VELOCITY_PER_SAMPLE = 0.00125f;    // 60 / 48000: units per 1/60 s into units per sample
constexpr float NEAR_GAIN_OFFSET = 0.0625f;
constexpr int32_t MIN_LAG = 16;
constexpr float MAX_EXTRA_LAG = 8192.0f;
constexpr float MIN_RATE = 0.0625f;
constexpr float MAX_RATE = 16.0f;
constexpr float FILTER_INPUT_SCALE = 32767.0f;
constexpr float FILTER_OUTPUT_SCALE = 1.0f / 16384.0f;

int32_t WrapLag(int32_t v) { return v < -(VOICE_HISTORY_FRAMES / 2) ? v + VOICE_HISTORY_FRAMES : v; }

// Truncates to 32 bits (saturating where a float has no 32-bit value), then
// keeps the low 16 bits.
int16_t TruncateTo16(float v)
{
    int32_t i;
    if (!(v > -2147483648.0f))
        i = INT32_MIN;
    else if (!(v < 2147483648.0f))
        i = INT32_MAX;
    else
        i = (int32_t)v;
    return (int16_t)(uint16_t)(uint32_t)i;
}

constexpr int FILTER_STATE_LANES = VOICE_FILTER_LANES + 8;

#if !defined(__SSE2__)
// One sample of one ear's filter: every lane moves one towards lane 0 (the
// last becomes 0), then gains the upper halves of the new and old kernels
// times their inputs; 16-bit sums wrap. Without SSE2 only: the register form
// below runs the same steps there.
void FilterStep(int16_t* state, const int16_t* kernelNew, const int16_t* kernelOld, int16_t xNew, int16_t xOld)
{
    for (int k = 0; k < VOICE_FILTER_LANES; k++) {
        const int32_t hiNew = ((int32_t)kernelNew[k] * xNew) >> 16, hiOld = ((int32_t)kernelOld[k] * xOld) >> 16;
        state[k] = (int16_t)(uint16_t)((uint32_t)(uint16_t)state[k + 1] + (uint16_t)hiNew + (uint16_t)hiOld);
    }
}
#endif

#if defined(__SSE2__)
static_assert(VOICE_FILTER_LANES == 32, "the register filter holds 32 lanes in four registers");

// The same filter with its 32 lanes held in four registers across a block:
// the shift by one lane is made from two neighbouring registers, where the
// memory form stores lanes and reloads them one lane on, and the processor
// cannot forward such a store to the load. The last lane shifts in a zero,
// as the memory form's zero lane past the end gives.
struct FilterLanes
{
    __m128i r0, r1, r2, r3;
};

inline void LoadFilterLanes(FilterLanes* f, const int16_t* state)
{
    f->r0 = _mm_loadu_si128((const __m128i*)(state + 0));
    f->r1 = _mm_loadu_si128((const __m128i*)(state + 8));
    f->r2 = _mm_loadu_si128((const __m128i*)(state + 16));
    f->r3 = _mm_loadu_si128((const __m128i*)(state + 24));
}

inline void StoreFilterLanes(int16_t* state, const FilterLanes* f)
{
    _mm_storeu_si128((__m128i*)(state + 0), f->r0);
    _mm_storeu_si128((__m128i*)(state + 8), f->r1);
    _mm_storeu_si128((__m128i*)(state + 16), f->r2);
    _mm_storeu_si128((__m128i*)(state + 24), f->r3);
}

// The new and old kernels, eight lanes a register.
struct FilterKernels
{
    __m128i new0, new1, new2, new3, old0, old1, old2, old3;
};

inline void LoadFilterKernels(FilterKernels* k, const int16_t* kernelNew, const int16_t* kernelOld)
{
    k->new0 = _mm_load_si128((const __m128i*)(kernelNew + 0));
    k->new1 = _mm_load_si128((const __m128i*)(kernelNew + 8));
    k->new2 = _mm_load_si128((const __m128i*)(kernelNew + 16));
    k->new3 = _mm_load_si128((const __m128i*)(kernelNew + 24));
    k->old0 = _mm_load_si128((const __m128i*)(kernelOld + 0));
    k->old1 = _mm_load_si128((const __m128i*)(kernelOld + 8));
    k->old2 = _mm_load_si128((const __m128i*)(kernelOld + 16));
    k->old3 = _mm_load_si128((const __m128i*)(kernelOld + 24));
}

// Lanes of a and the first of b, one lane towards lane 0, plus both products.
inline __m128i ShiftAndGain(__m128i a, __m128i next, __m128i kernelNew, __m128i kernelOld, __m128i inNew,
                            __m128i inOld)
{
    __m128i lanes = _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(next, 14));
    lanes = _mm_add_epi16(lanes, _mm_mulhi_epi16(kernelNew, inNew));
    return _mm_add_epi16(lanes, _mm_mulhi_epi16(kernelOld, inOld));
}

inline void FilterStepInRegisters(FilterLanes* f, const FilterKernels* k, int16_t xNew, int16_t xOld)
{
    const __m128i inNew = _mm_set1_epi16(xNew), inOld = _mm_set1_epi16(xOld);
    const __m128i zero = _mm_setzero_si128();
    f->r0 = ShiftAndGain(f->r0, f->r1, k->new0, k->old0, inNew, inOld);
    f->r1 = ShiftAndGain(f->r1, f->r2, k->new1, k->old1, inNew, inOld);
    f->r2 = ShiftAndGain(f->r2, f->r3, k->new2, k->old2, inNew, inOld);
    f->r3 = ShiftAndGain(f->r3, zero, k->new3, k->old3, inNew, inOld);
}

inline int16_t FirstFilterLane(const FilterLanes* f)
{
    return (int16_t)_mm_cvtsi128_si32(f->r0);
}
#endif

// Work space of one voice's block. The mixer mixes one voice at a time
// under the audio lock, so one set serves every voice. The block is worked
// in passes: the serial part (the read position, the ramps) first, then the
// ear delays and filter inputs several samples at a time, then the filter,
// whose lanes carry from sample to sample, then the output gain.
float itdLine[VOICE_ITD_RING + VOICE_OUT_FRAMES];   // the ring's 64 samples, oldest first, then the block's
float rampLeft[VOICE_OUT_FRAMES];
float rampRight[VOICE_OUT_FRAMES];
float rampGain[VOICE_OUT_FRAMES];
float rampBlend[VOICE_OUT_FRAMES];                   // 0 to 1 across the block: new kernel against old
alignas(16) int16_t filterIn[VOICE_OUT_FRAMES][4];   // new left, new right, old left, old right
alignas(16) int16_t filterOut[VOICE_OUT_FRAMES][2];  // lane 0 of the left and the right filter

// The ear delayed by delay samples behind sample i of the block: the ring
// read as a line, whole & 63 samples back as the ring's index arithmetic
// gives for any whole.
inline float EarAt(int32_t i, float delay)
{
    const int32_t whole = (int32_t)delay;
    const float f = delay - (float)whole;
    const int32_t near = VOICE_ITD_RING + i - (int32_t)((uint32_t)whole & (VOICE_ITD_RING - 1));
    const int32_t far = VOICE_ITD_RING + i - (int32_t)(((uint32_t)whole + 1u) & (VOICE_ITD_RING - 1));
    return itdLine[near] * (1 - f) + itdLine[far] * f;
}

inline void FilterInputsAt(int32_t i)
{
    const float earL = EarAt(i, rampLeft[i]), earR = EarAt(i, rampRight[i]);
    const float X = rampBlend[i];
    filterIn[i][0] = TruncateTo16(X * earL * FILTER_INPUT_SCALE);
    filterIn[i][1] = TruncateTo16(X * earR * FILTER_INPUT_SCALE);
    filterIn[i][2] = TruncateTo16((1 - X) * earL * FILTER_INPUT_SCALE);
    filterIn[i][3] = TruncateTo16((1 - X) * earR * FILTER_INPUT_SCALE);
}

#if defined(__SSE2__)
// Four samples of one ear from i on. The delay's whole part changes a few
// times a block at most, so the four mostly read one run of the line.
inline __m128 EarsAt4(int32_t i, const float* ramp)
{
    const __m128 delay = _mm_loadu_ps(ramp + i);
    const __m128i whole = _mm_cvttps_epi32(delay);
    const __m128 f = _mm_sub_ps(delay, _mm_cvtepi32_ps(whole));
    const int32_t w0 = _mm_cvtsi128_si32(whole);
    __m128 near, far;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(w0))) == 0xFFFF) {
        near = _mm_loadu_ps(itdLine + VOICE_ITD_RING + i - (int32_t)((uint32_t)w0 & (VOICE_ITD_RING - 1)));
        far = _mm_loadu_ps(itdLine + VOICE_ITD_RING + i - (int32_t)(((uint32_t)w0 + 1u) & (VOICE_ITD_RING - 1)));
    } else {
        alignas(16) int32_t w[4];
        alignas(16) float a[4], b[4];
        _mm_store_si128((__m128i*)w, whole);
        for (int k = 0; k < 4; k++) {
            a[k] = itdLine[VOICE_ITD_RING + i + k - (int32_t)((uint32_t)w[k] & (VOICE_ITD_RING - 1))];
            b[k] = itdLine[VOICE_ITD_RING + i + k - (int32_t)(((uint32_t)w[k] + 1u) & (VOICE_ITD_RING - 1))];
        }
        near = _mm_load_ps(a);
        far = _mm_load_ps(b);
    }
    return _mm_add_ps(_mm_mul_ps(near, _mm_sub_ps(_mm_set1_ps(1.0f), f)), _mm_mul_ps(far, f));
}

// TruncateTo16 of four values, sign-extended to 32 bits: the conversion
// gives 0x80000000 for every value without a 32-bit one, which already has
// the right low half except at 2^31 and above, where all ones stand in for
// the saturated 0x7fffffff.
inline __m128i TruncateTo16x4(__m128 v)
{
    const __m128 big = _mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f));
    const __m128i i = _mm_or_si128(_mm_cvttps_epi32(v), _mm_castps_si128(big));
    return _mm_srai_epi32(_mm_slli_epi32(i, 16), 16);
}

inline void FilterInputsAt4(int32_t i)
{
    const __m128 earL = EarsAt4(i, rampLeft), earR = EarsAt4(i, rampRight);
    const __m128 X = _mm_loadu_ps(rampBlend + i);
    const __m128 oneMinusX = _mm_sub_ps(_mm_set1_ps(1.0f), X);
    const __m128 scale = _mm_set1_ps(FILTER_INPUT_SCALE);
    const __m128i newL = TruncateTo16x4(_mm_mul_ps(_mm_mul_ps(X, earL), scale));
    const __m128i newR = TruncateTo16x4(_mm_mul_ps(_mm_mul_ps(X, earR), scale));
    const __m128i oldL = TruncateTo16x4(_mm_mul_ps(_mm_mul_ps(oneMinusX, earL), scale));
    const __m128i oldR = TruncateTo16x4(_mm_mul_ps(_mm_mul_ps(oneMinusX, earR), scale));
    const __m128i left = _mm_packs_epi32(newL, oldL), right = _mm_packs_epi32(newR, oldR);
    const __m128i news = _mm_unpacklo_epi16(left, right), olds = _mm_unpackhi_epi16(left, right);
    _mm_store_si128((__m128i*)filterIn[i], _mm_unpacklo_epi32(news, olds));
    _mm_store_si128((__m128i*)filterIn[i + 2], _mm_unpackhi_epi32(news, olds));
}
#endif

// The filter over the block's inputs, lane 0 of each ear into filterOut.
void FilterBlock(int16_t* stateLeft, int16_t* stateRight, const int16_t* newLeft, const int16_t* oldLeft,
                 const int16_t* newRight, const int16_t* oldRight, int32_t n)
{
#if defined(__SSE2__)
    FilterLanes lanesLeft, lanesRight;
    LoadFilterLanes(&lanesLeft, stateLeft);
    LoadFilterLanes(&lanesRight, stateRight);
    FilterKernels kernelsLeft, kernelsRight;
    LoadFilterKernels(&kernelsLeft, newLeft, oldLeft);
    LoadFilterKernels(&kernelsRight, newRight, oldRight);
    for (int32_t i = 0; i < n; i++) {
        FilterStepInRegisters(&lanesLeft, &kernelsLeft, filterIn[i][0], filterIn[i][2]);
        FilterStepInRegisters(&lanesRight, &kernelsRight, filterIn[i][1], filterIn[i][3]);
        filterOut[i][0] = FirstFilterLane(&lanesLeft);
        filterOut[i][1] = FirstFilterLane(&lanesRight);
    }
    StoreFilterLanes(stateLeft, &lanesLeft);
    StoreFilterLanes(stateRight, &lanesRight);
#else
    for (int32_t i = 0; i < n; i++) {
        FilterStep(stateLeft, newLeft, oldLeft, filterIn[i][0], filterIn[i][2]);
        FilterStep(stateRight, newRight, oldRight, filterIn[i][1], filterIn[i][3]);
        filterOut[i][0] = stateLeft[0];
        filterOut[i][1] = stateRight[0];
    }
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VL_MIXER_WIDE_FILTER 1
// The same filter with both ears in one set of 256-bit registers: register
// j holds lanes 8j..8j+7 of the left ear in its low half and of the right
// ear in its high half, so the shift by one lane is one byte alignment
// inside each half, and the 16-bit sums are the same whatever the width.
__attribute__((target("avx2"))) void FilterBlockWide(int16_t* stateLeft, int16_t* stateRight,
                                                     const int16_t* newLeft, const int16_t* oldLeft,
                                                     const int16_t* newRight, const int16_t* oldRight, int32_t n)
{
    __m256i r[4], kNew[4], kOld[4];
    for (int j = 0; j < 4; j++) {
        r[j] = _mm256_set_m128i(_mm_loadu_si128((const __m128i*)(stateRight + 8 * j)),
                                _mm_loadu_si128((const __m128i*)(stateLeft + 8 * j)));
        kNew[j] = _mm256_set_m128i(_mm_load_si128((const __m128i*)(newRight + 8 * j)),
                                   _mm_load_si128((const __m128i*)(newLeft + 8 * j)));
        kOld[j] = _mm256_set_m128i(_mm_load_si128((const __m128i*)(oldRight + 8 * j)),
                                   _mm_load_si128((const __m128i*)(oldLeft + 8 * j)));
    }
    // The sample's four inputs spread: new left over the low half and new
    // right over the high half; the old ones likewise.
    const __m256i spreadNew = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,
                                               2, 3, 2, 3, 2, 3, 2, 3);
    const __m256i spreadOld = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,
                                               6, 7, 6, 7, 6, 7, 6, 7);
    for (int32_t i = 0; i < n; i++) {
        int64_t four;
        std::memcpy(&four, filterIn[i], sizeof four);
        const __m256i inputs = _mm256_set1_epi64x(four);
        const __m256i inNew = _mm256_shuffle_epi8(inputs, spreadNew);
        const __m256i inOld = _mm256_shuffle_epi8(inputs, spreadOld);
        r[0] = _mm256_add_epi16(_mm256_add_epi16(_mm256_alignr_epi8(r[1], r[0], 2), _mm256_mulhi_epi16(kNew[0], inNew)),
                                _mm256_mulhi_epi16(kOld[0], inOld));
        r[1] = _mm256_add_epi16(_mm256_add_epi16(_mm256_alignr_epi8(r[2], r[1], 2), _mm256_mulhi_epi16(kNew[1], inNew)),
                                _mm256_mulhi_epi16(kOld[1], inOld));
        r[2] = _mm256_add_epi16(_mm256_add_epi16(_mm256_alignr_epi8(r[3], r[2], 2), _mm256_mulhi_epi16(kNew[2], inNew)),
                                _mm256_mulhi_epi16(kOld[2], inOld));
        r[3] = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_si256(r[3], 2), _mm256_mulhi_epi16(kNew[3], inNew)),
                                _mm256_mulhi_epi16(kOld[3], inOld));
        const __m128i pair = _mm_unpacklo_epi16(_mm256_castsi256_si128(r[0]), _mm256_extracti128_si256(r[0], 1));
        const int32_t both = _mm_cvtsi128_si32(pair);
        std::memcpy(filterOut[i], &both, sizeof both);
    }
    for (int j = 0; j < 4; j++) {
        _mm_storeu_si128((__m128i*)(stateLeft + 8 * j), _mm256_castsi256_si128(r[j]));
        _mm_storeu_si128((__m128i*)(stateRight + 8 * j), _mm256_extracti128_si256(r[j], 1));
    }
}

bool HasWideFilter()
{
    static const bool wide = __builtin_cpu_supports("avx2") != 0;
    return wide;
}
#endif

// Clears a voice and sets up source 0 (the caller holds the lock and knows
// the voice is idle).
void SetUpVoice(int v, int slot, float volume, float pitch, int loop)
{
    MixerVoice* voice = &mixerVoices[v];
    std::memset(voice, 0, sizeof *voice);
    std::memset(mixerHistory[v], 0, sizeof mixerHistory[v]);
    voice->stopRequest = 0;
    VoiceSource* s = &voice->sources[0];
    s->enabled = 1;
    s->slot = slot;
    s->volumeTarget = s->volumeNow = volume;
    s->pitchTarget = s->pitchNow = pitch;
    s->loop = loop;
    soundSlots[slot].writePos = 0;
    soundSlots[slot].playPos = 0;
    voice->refDistance = soundSlots[slot].refDistance;
    voice->delay = 0;
}

bool CanStart(int slot)
{
    return outputDevice != 0 && slot >= 0 && slot < SOUND_SLOT_COUNT && soundSlots[slot].loaded != 0 &&
           soundSlots[slot].samples != nullptr && soundSlots[slot].frames > 0;
}

}  // namespace

int ZDPlaySound(int slot, const Vec3* position, float volume, float pitch, int loop)
{
    AudioLockGuard guard;
    if (!CanStart(slot))
        return -1;
    for (int v = 0; v < POOL_VOICE_COUNT; v++) {
        if (mixerVoices[v].active != 0)
            continue;
        SetUpVoice(v, slot, volume, pitch, loop);
        mixerVoices[v].volume = volume;
        if (position != nullptr)
            mixerVoices[v].position = *position;
        mixerVoices[v].leadIn = 1;
        mixerVoices[v].active = 1;
        return v;
    }
    return -1;
}

void ZDStartVoiceAt(int voice, int slot, const Vec3* position, float volume, float pitch, int loop)
{
    VL_ASSERT_INDEX(voice, MIXER_VOICE_COUNT);
    AudioLockGuard guard;
    if (!CanStart(slot) || mixerVoices[voice].active != 0)
        return;
    SetUpVoice(voice, slot, volume, pitch, loop);
    mixerVoices[voice].volume = volume;
    if (position != nullptr)
        mixerVoices[voice].position = *position;
    mixerVoices[voice].leadIn = 1;
    mixerVoices[voice].active = 1;
}

void ZDStartVoice(int voice, int slot, float volume, float pitch, int loop)
{
    VL_ASSERT_INDEX(voice, MIXER_VOICE_COUNT);
    AudioLockGuard guard;
    if (!CanStart(slot) || mixerVoices[voice].active != 0)
        return;
    SetUpVoice(voice, slot, volume, pitch, loop);
    // The voice's own volume is applied too: left at 0 the voice would be
    // silent under the distance gain.
    mixerVoices[voice].volume = volume;
    mixerVoices[voice].active = 1;
}

void StopVoice(int voice)
{
    if (voice < 0 || voice >= MIXER_VOICE_COUNT)
        return;
    AudioLockGuard guard;
    if (mixerVoices[voice].stopRequest == 0)
        mixerVoices[voice].stopRequest = 1;
}

void StopAllVoices()
{
    AudioLockGuard guard;
    for (int v = 0; v < MIXER_VOICE_COUNT; v++)
        if (mixerVoices[v].active && mixerVoices[v].stopRequest == 0)
            mixerVoices[v].stopRequest = 1;
}

int ZDRenderSource(int voice, int source, int32_t w, int32_t frames)
{
    MixerVoice* v = &mixerVoices[voice];
    VoiceSource* s = &v->sources[source];
    if (s->slot < 0 || s->slot >= SOUND_SLOT_COUNT)
        return 0;
    SoundSlot* slot = &soundSlots[s->slot];
    if (slot->samples == nullptr || slot->frames < 1)
        return 0;
    if (v->stopRequest == 1)
        s->volumeTarget = 0;
    const float volumeStep = (s->volumeTarget - s->volumeNow) / (float)frames;
    const float pitchStep = (s->pitchTarget - s->pitchNow) / (float)frames;
    float volume = s->volumeNow, pitch = s->pitchNow;
    s->volumeNow = s->volumeTarget;
    s->pitchNow = s->pitchTarget;
    const int32_t length = slot->frames;
    const float* samples = slot->samples;
    float* history = mixerHistory[voice];
    // The read position in a local: through the record, every store into
    // the history (a float, as the position is) would make the compiler
    // store and reload it around each sample.
    float position = s->position;
    for (int32_t n = 0; n < frames; n++) {
        int32_t i = (int32_t)position;
        const float f = position - (float)i;
        if (i >= length || i < 0)
            i = 0;
        const float next = i + 1 < length ? samples[i + 1] : 0.0f;
        history[w] += (samples[i] * (1.0f - f) + next * f) * volume;
        position += pitch;
        volume += volumeStep;
        pitch += pitchStep;
        if (position >= (float)length) {
            if (!s->loop) {
                s->enabled = 0;
                s->state = SOURCE_STATE_ENDED;
                break;
            }
            position -= (float)length;
        }
        w = (w + 1) & VOICE_HISTORY_MASK;
    }
    s->position = position;
    slot->playPos = (int32_t)s->position;
    return s->enabled;
}

void ZDMixVoices(int voice, int32_t n)
{
    MixerVoice* V = &mixerVoices[voice];
    const Listener* L = &listeners[activeListener];
    const bool talker = voice >= TALKER_VOICE_FIRST;
    const float spu = samplesPerUnit;
    const float fn = (float)n;

    // Direction and distance in the listener's frame.
    const Vec3 d = {V->position.x - L->position.x, V->position.y - L->position.y, V->position.z - L->position.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float x = d.x * L->axes.m[0] + d.y * L->axes.m[1] + d.z * L->axes.m[2];
    float y = d.x * L->axes.m[3] + d.y * L->axes.m[4] + d.z * L->axes.m[5];
    float z = d.x * L->axes.m[6] + d.y * L->axes.m[7] + d.z * L->axes.m[8];
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 0) {
        x /= len;
        y /= len;
        z /= len;
    } else {
        x = y = z = 0;
    }

    // Distance delay now and one block earlier (relative motion).
    const float D = talker ? TALKER_DELAY_UNITS * spu : (dist + HEAD_OFFSET_UNITS) * spu;
    float S = 0;
    if (!talker) {
        const Vec3 rel = {V->velocity.x - L->velocity.x, V->velocity.y - L->velocity.y, V->velocity.z - L->velocity.z};
        const Vec3 b = {V->position.x - fn * rel.x * VELOCITY_PER_SAMPLE - L->position.x,
                        V->position.y - fn * rel.y * VELOCITY_PER_SAMPLE - L->position.y,
                        V->position.z - fn * rel.z * VELOCITY_PER_SAMPLE - L->position.z};
        const float bl = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
        S = (D - (bl + HEAD_OFFSET_UNITS) * spu) / fn;
    }

    // Direction cell; without a data set there is no cell and no filter.
    const bool filtered = hrtfAvailable != 0 && hrtfElevations > 0;
    int32_t e = 0, a = 0;
    if (filtered) {
        const float az = std::atan2(x, -z);
        const float el = std::atan2(y, std::sqrt(x * x + z * z));
        e = (int32_t)((el + PI_F / 2) * (float)hrtfElevations / PI_F);
        if (e > hrtfElevations - 1)
            e = hrtfElevations - 1;
        if (e < 0)
            e = 0;
        const int32_t count = hrtfAzimuths[e];
        a = count > 0 ? (int32_t)((az + 2 * PI_F) * (float)count / (2 * PI_F)) % count : 0;
    }
    float G = V->refDistance / (dist + NEAR_GAIN_OFFSET);
    if (G > 1)
        G = 1;
    G *= V->volume;
    const float dL = filtered ? (float)hrtfDelays[e][a][0] : 0.0f;
    const float dR = filtered ? (float)hrtfDelays[e][a][1] : 0.0f;

    // Running values: fixed in the first block, ramped from the stored ones after.
    const bool first = V->delay == 0;
    float delayRun = D, gainRun = G, dLRun = dL, dRRun = dR, slopeRun = 0;
    float delayStep = 0, gainStep = 0, dLStep = 0, dRStep = 0, slopeStep = 0;
    int32_t prevE = e, prevA = a;
    if (!first) {
        delayRun = V->delay;
        gainRun = V->gain;
        dLRun = V->delayLeft;
        dRRun = V->delayRight;
        slopeRun = V->delaySlope;
        delayStep = (D - V->delay) / fn;
        gainStep = (G - V->gain) / fn;
        dLStep = (dL - V->delayLeft) / fn;
        dRStep = (dR - V->delayRight) / fn;
        slopeStep = (S - V->delaySlope) / fn;
        prevE = V->elevation;
        prevA = V->azimuth;
    }

    // Kernels: lane k holds tap 31 - k.
    alignas(16) int16_t newLeft[VOICE_FILTER_LANES], oldLeft[VOICE_FILTER_LANES];
    alignas(16) int16_t newRight[VOICE_FILTER_LANES], oldRight[VOICE_FILTER_LANES];
    for (int k = 0; k < VOICE_FILTER_LANES; k++) {
        const int tap = VOICE_FILTER_LANES - 1 - k;
        newLeft[k] = hrtfCells[e][a][tap][0];
        oldLeft[k] = hrtfCells[prevE][prevA][tap][0];
        newRight[k] = hrtfCells[e][a][tap][1];
        oldRight[k] = hrtfCells[prevE][prevA][tap][1];
    }

    // Read rate: Doppler from the slope, held between 16 samples and the
    // mean delay plus 8192 behind the writer.
    float r = 1;
    if (!first && !talker)
        r = 1 - (V->delaySlope + S) / 2;
    const int32_t W = V->historyWrite;
    if (!talker) {
        const int32_t lag = WrapLag(W - ((int32_t)(fn * r + V->readPos) & VOICE_HISTORY_MASK));
        const float M = delayRun + 0.5f * fn * delayStep + MAX_EXTRA_LAG;
        if (lag < MIN_LAG)
            r = (float)WrapLag(((W - MIN_LAG) & VOICE_HISTORY_MASK) - (int32_t)V->readPos) / fn;
        else if ((float)lag > M)
            r = (float)WrapLag(((int32_t)((float)W - M) & VOICE_HISTORY_MASK) - (int32_t)V->readPos) / fn;
    } else {
        r = 1;
    }
    if (r < MIN_RATE)
        r = MIN_RATE;
    if (r > MAX_RATE)
        r = MAX_RATE;

    // Working copies of the filter states with one zero lane past the end,
    // so the shift is a read one lane further on.
    alignas(16) int16_t stateLeft[FILTER_STATE_LANES] = {};
    alignas(16) int16_t stateRight[FILTER_STATE_LANES] = {};
    std::memcpy(stateLeft, V->stateLeft, sizeof V->stateLeft);
    std::memcpy(stateRight, V->stateRight, sizeof V->stateRight);
    const int32_t itdStart = V->itdWrite;
    for (int j = 0; j < VOICE_ITD_RING; j++)
        itdLine[j] = V->itdRing[(itdStart + j) & (VOICE_ITD_RING - 1)];

    // The serial part: the read position and every ramp, one sample after
    // the other. The voice's running fields are worked on in locals: through
    // the record the compiler would store and reload them around every
    // sample.
    float readPos = V->readPos;
    int32_t leadIn = V->leadIn;
    const float* history = mixerHistory[voice];
    float* line = itdLine + VOICE_ITD_RING;
    const float X0 = 0, dX = 1.0f / fn;
    float X = X0;
    for (int32_t i = 0; i < n; i++) {
        float s = 0;
        if (leadIn != 0) {
            leadIn += 1;
            if (delayRun <= (float)leadIn)
                leadIn = 0;
        } else {
            const int32_t whole = (int32_t)readPos;
            const int32_t p = whole & VOICE_HISTORY_MASK;
            // floor(readPos) without the library call (the position is
            // below 2^31 either side of zero).
            float below = (float)whole;
            if (below > readPos)
                below -= 1.0f;
            const float f = readPos - below;
            s = history[p] * (1 - f) + history[(p + 1) & VOICE_HISTORY_MASK] * f;
            readPos += r;
            if (readPos >= (float)VOICE_HISTORY_FRAMES)
                readPos -= (float)VOICE_HISTORY_FRAMES;
        }
        line[i] = s;
        rampLeft[i] = dLRun;
        rampRight[i] = dRRun;
        rampGain[i] = gainRun;
        rampBlend[i] = X;
        delayRun += delayStep;
        gainRun += gainStep;
        dLRun += dLStep;
        dRRun += dRStep;
        slopeRun += slopeStep;
        X += dX;
    }

    float(*out)[2] = mixerVoiceOut[voice];
    if (filtered) {
        int32_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
            FilterInputsAt4(i);
#endif
        for (; i < n; i++)
            FilterInputsAt(i);
#if defined(VL_MIXER_WIDE_FILTER)
        if (mixerWideFilter != 0 && HasWideFilter())
            FilterBlockWide(stateLeft, stateRight, newLeft, oldLeft, newRight, oldRight, n);
        else
#endif
            FilterBlock(stateLeft, stateRight, newLeft, oldLeft, newRight, oldRight, n);
        i = 0;
#if defined(__SSE2__)
        // Two frames at a time: left and right lanes as they lie in the output.
        const __m128 scale = _mm_set1_ps(FILTER_OUTPUT_SCALE);
        for (; i + 2 <= n; i += 2) {
            const __m128i y = _mm_loadl_epi64((const __m128i*)filterOut[i]);
            const __m128 lanes = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(y, y), 16));
            const __m128 g = _mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(rampGain + i)));
            _mm_storeu_ps(out[i], _mm_mul_ps(_mm_mul_ps(_mm_unpacklo_ps(g, g), lanes), scale));
        }
#endif
        for (; i < n; i++) {
            out[i][0] = rampGain[i] * (float)filterOut[i][0] * FILTER_OUTPUT_SCALE;
            out[i][1] = rampGain[i] * (float)filterOut[i][1] * FILTER_OUTPUT_SCALE;
        }
    } else {
        // No data set: a plain level pan from the side of the source, so
        // sound (voice chat included) stays audible.
        for (int32_t i = 0; i < n; i++) {
            out[i][0] = rampGain[i] * EarAt(i, rampLeft[i]) * (1 - x) * 0.5f;
            out[i][1] = rampGain[i] * EarAt(i, rampRight[i]) * (1 + x) * 0.5f;
        }
    }
    V->readPos = readPos;
    V->leadIn = leadIn;
    V->itdWrite = (itdStart + n) & (VOICE_ITD_RING - 1);
    for (int j = 0; j < VOICE_ITD_RING; j++)
        V->itdRing[(itdStart + n + j) & (VOICE_ITD_RING - 1)] = itdLine[n + j];
    std::memcpy(V->stateLeft, stateLeft, sizeof V->stateLeft);
    std::memcpy(V->stateRight, stateRight, sizeof V->stateRight);
    V->elevation = e;
    V->azimuth = a;
    V->delay = delayRun;
    V->delayLeft = dLRun;
    V->delayRight = dRRun;
    V->gain = gainRun;
    V->delaySlope = first ? 0.0f : slopeRun;
}

void ZDMixVoice(int voice, int32_t n)
{
    MixerVoice* v = &mixerVoices[voice];
    float* history = mixerHistory[voice];
    for (int32_t i = 0; i < n; i++)
        history[(v->historyWrite + i) & VOICE_HISTORY_MASK] = 0;
    int playing = 0;
    for (int s = 0; s < VOICE_SOURCE_COUNT; s++)
        if (v->sources[s].enabled && ZDRenderSource(voice, s, v->historyWrite, n))
            playing = 1;
    v->historyWrite = (v->historyWrite + n) & VOICE_HISTORY_MASK;
    ZDMixVoices(voice, n);
    v->historyRead = (v->historyRead + n) & VOICE_HISTORY_MASK;
    // Ended when the reader has passed the end of the sound. The read
    // position wraps with the ring, so a sound longer than the ring is
    // freed by count instead: once the reader can lag no further behind
    // (its delay plus 8192) past the end.
    if (!playing) {
        v->framesSinceEnd += n;
        if (v->readPos > v->sources[0].position ||
            (float)v->framesSinceEnd > v->delay + MAX_EXTRA_LAG + (float)n)
            v->active = 0;
    }
    if (v->stopRequest == 1)
        v->active = 0;
}

namespace {

// out[k] += voiceOut[k], four at a time: each sum is the same single
// addition in either form.
void AddVoiceOut(float* out, const float* voiceOut, int32_t count)
{
    int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(out + k), _mm_loadu_ps(voiceOut + k)));
#endif
    for (; k < count; k++)
        out[k] += voiceOut[k];
}

}  // namespace

void ZDMixFrames(float* out, int32_t frames)
{
    VL_ASSERT(frames >= 0 && frames <= VOICE_OUT_FRAMES);
    AudioLockGuard guard;
    std::memset(out, 0, sizeof(float) * 2 * (size_t)frames);
    voicesMixed = 0;
    for (int v = 0; v < MIXER_VOICE_COUNT; v++) {
        if (mixerVoices[v].active == 0)
            continue;
        ZDMixVoice(v, frames);
        AddVoiceOut(out, &mixerVoiceOut[v][0][0], 2 * frames);
        voicesMixed++;
    }
    for (int32_t i = 0; i < 2 * frames; i++)
        out[i] *= masterGain;
}

void ResetMixer()
{
    AudioLockGuard guard;
    std::memset(mixerVoices, 0, sizeof mixerVoices);
    std::memset(listeners, 0, sizeof listeners);
    for (int i = 0; i < LISTENER_COUNT; i++) {
        listeners[i].axes.m[0] = 1;
        listeners[i].axes.m[4] = 1;
        listeners[i].axes.m[8] = 1;
    }
    activeListener = 0;
    samplesPerUnit = SAMPLES_PER_UNIT;
    masterGain = MASTER_GAIN_START;
    voicesMixed = 0;
    mixerWideFilter = 1;
}
