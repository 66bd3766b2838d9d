// Random sources of the library: the Mersenne Twister (MT19937) with its
// integer and real outputs, the counter hash behind the random vectors, and
// the cache of keyed random pairs.
//
//   TWISTER       seeding, regeneration, tempering, conversions
//   COUNTER HASH  ZDRandomVec3, ZDRandomVec2
//   PAIR CACHE    ZDGetRandomPairForId

#include "foundation/random.h"

#include <cmath>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/math.h"

// Three sources of random numbers work on shared global state. Twister draws walk through mtState
// by mtIndex and renew the whole array when it runs out. The random vectors use only
// randomCounter, so drawing them leaves the twister's sequence alone. A new key in the pair cache
// does take two twister draws, so the order in which keys first appear affects both their pairs
// and later twister numbers.
uint32_t mtState[MT_STATE_WORDS];
// The unseeded mark must not be below MT_STATE_WORDS: ZDRandomUInt32 tests for it only once the
// index is past the array.
int mtIndex = MT_UNSEEDED;
int randomCounter = 0;
RandomPair randomPairCache[RANDOM_PAIR_CAPACITY];
int randomPairCount = 0;

namespace {

constexpr int MT_SHIFT_OFFSET = 397;
constexpr uint32_t MT_MATRIX_A = 0x9908B0DFu;
constexpr uint32_t MT_UPPER_MASK = 0x80000000u;
constexpr uint32_t MT_LOWER_MASK = 0x7FFFFFFFu;
constexpr uint32_t MT_ARRAY_SEED = 19650218u;

// Regenerates all 624 words (the twist).
void RegenerateTwisterState()
{
    for (int i = 0; i < MT_STATE_WORDS; ++i) {
        // The renewal works in place and in ascending order. From i = 227 on, (i + 397) % 624
        // lands on words already renewed in this run, and the last word is joined with the new
        // word 0.
        const uint32_t y = (mtState[i] & MT_UPPER_MASK) | (mtState[(i + 1) % MT_STATE_WORDS] & MT_LOWER_MASK);
        uint32_t next = mtState[(i + MT_SHIFT_OFFSET) % MT_STATE_WORDS] ^ (y >> 1);
        if (y & 1u)
            next ^= MT_MATRIX_A;
        mtState[i] = next;
    }
    mtIndex = 0;
}

// One component of the counter hash; advances the counter. The counter wraps
// at 32 bits like the arithmetic of the hash itself.
float NextHashComponent()
{
    // The step is done unsigned because overflowing a signed int is undefined.
    const uint32_t k = (uint32_t)randomCounter;
    randomCounter = (int)(k + 1u);
    return ZDLatticeValue((int32_t)k);
}

} // namespace

void ZDResetRandom()
{
    memset(mtState, 0, sizeof(mtState));
    mtIndex = MT_UNSEEDED;
    randomCounter = 0;
    ZDClearTable(randomPairCache, sizeof randomPairCache);
    randomPairCount = 0;
}

// ---------------------------------------------------------------------------
// TWISTER
// ---------------------------------------------------------------------------

void ZDRandomSeed(uint32_t seed)
{
    mtState[0] = seed;
    for (int i = 1; i < MT_STATE_WORDS; ++i) {
        const uint32_t prev = mtState[i - 1];
        mtState[i] = 1812433253u * (prev ^ (prev >> 30)) + (uint32_t)i;
    }
    // Marks the array as used up, so the next draw twists the seeded words before giving any out.
    mtIndex = MT_STATE_WORDS;
}

void ZDRandomSeedArray(const uint32_t* keys, int count)
{
    // An empty key array would make the published algorithm read keys[0];
    // it is taken as the one-word key {0} instead.
    const uint32_t zeroKey = 0;
    if (keys == nullptr || count <= 0) {
        keys = &zeroKey;
        count = 1;
    }

    ZDRandomSeed(MT_ARRAY_SEED);
    int i = 1;
    int j = 0;
    // Running for the larger of the two sizes uses every key word and touches every state word; a
    // key of 3 words is repeated through 624 rounds.
    for (int k = (MT_STATE_WORDS > count ? MT_STATE_WORDS : count); k > 0; --k) {
        const uint32_t prev = mtState[i - 1];
        mtState[i] = (mtState[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + keys[j] + (uint32_t)j;
        ++i;
        ++j;
        if (i >= MT_STATE_WORDS) {
            // Word 0 takes the last word's value because the next step, at i = 1, reads it as its
            // predecessor.
            mtState[0] = mtState[MT_STATE_WORDS - 1];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    // i carries over from the first loop: after 624 rounds it stands at 2, not 1.
    for (int k = MT_STATE_WORDS - 1; k > 0; --k) {
        const uint32_t prev = mtState[i - 1];
        mtState[i] = (mtState[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - (uint32_t)i;
        ++i;
        if (i >= MT_STATE_WORDS) {
            mtState[0] = mtState[MT_STATE_WORDS - 1];
            i = 1;
        }
    }
    // Only the top bit of this word enters the next twist; an all-zero state would yield zeros
    // forever.
    mtState[0] = 0x80000000u;   // non-zero initial state is assured
    mtIndex = MT_STATE_WORDS;
}

uint32_t ZDRandomUInt32()
{
    if (mtIndex >= MT_STATE_WORDS) {
        if (mtIndex == MT_UNSEEDED)
            ZDRandomSeed(MT_DEFAULT_SEED);
        RegenerateTwisterState();
    }
    uint32_t y = mtState[mtIndex++];
    // Tempering changes only the copy, never the stored word.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t ZDRandomInt31() { return (int32_t)(ZDRandomUInt32() >> 1); }

uint32_t ZDRandomUInt16() { return ZDRandomUInt32() & 0xFFFFu; }

// Both ends can occur: 4294967295 gives exactly 1.0.
double ZDRandomReal1() { return (double)ZDRandomUInt32() / 4294967295.0; }

// 1.0 is never reached.
double ZDRandomReal2() { return (double)ZDRandomUInt32() / 4294967296.0; }

// The half step keeps out both 0.0 and 1.0.
double ZDRandomReal3() { return ((double)ZDRandomUInt32() + 0.5) / 4294967296.0; }

double ZDRandomReal53()
{
    // Two draws, in this order: 27 high bits, then 26.
    const uint32_t a = ZDRandomUInt32() >> 5;
    const uint32_t b = ZDRandomUInt32() >> 6;
    // a * 2^26 + b stays below 2^53, so the double holds it exactly and the result stays below 1.
    return ((double)a * 67108864.0 + (double)b) / 9007199254740992.0;
}

// ---------------------------------------------------------------------------
// COUNTER HASH
// ---------------------------------------------------------------------------

int ZDRandomVec3(Vec3* out, float range, float min)
{
    out->x = NextHashComponent();
    out->y = NextHashComponent();
    out->z = NextHashComponent();
    ZDNormalizeVec3(out, out);
    // A component of -1 gives min and 1 gives min + range; with range 4 and min 2, a component of
    // 0 gives length 4.
    const float length = (NextHashComponent() + 1.0f) * range * 0.5f + min;
    out->x *= length;
    out->y *= length;
    out->z *= length;
    return randomCounter;
}

int ZDRandomVec2(float* out, float range, float min)
{
    out[0] = NextHashComponent();
    out[1] = NextHashComponent();
    const float squared = out[0] * out[0] + out[1] * out[1];
    // A zero vector has no direction and stays zero, whatever min asks for.
    if (squared > 0.0f) {
        const float inverse = 1.0f / sqrtf(squared);
        out[0] *= inverse;
        out[1] *= inverse;
    }
    const float length = (NextHashComponent() + 1.0f) * range * 0.5f + min;
    out[0] *= length;
    out[1] *= length;
    return randomCounter;
}

// ---------------------------------------------------------------------------
// PAIR CACHE
// ---------------------------------------------------------------------------

int ZDGetRandomPairForId(uint32_t* out1, uint32_t* out2, uint32_t key)
{
    for (int i = 0; i < randomPairCount; ++i) {
        if (randomPairCache[i].key == key) {
            *out1 = randomPairCache[i].first;
            *out2 = randomPairCache[i].second;
            return i;
        }
    }
    // When full, known keys are still found above; a new one leaves the outputs unwritten and
    // draws nothing.
    if (randomPairCount >= RANDOM_PAIR_CAPACITY)
        return -1;

    RandomPair* pair = &randomPairCache[randomPairCount];
    pair->key = key;
    pair->first = ZDRandomUInt32();
    pair->second = ZDRandomUInt32();
    *out1 = pair->first;
    *out2 = pair->second;
    // Returns the new slot's index, the same one later lookups of this key return until
    // ZDResetRandom.
    return randomPairCount++;
}
