#pragma once

#include <cstdint>

#include "foundation/math.h"

// The library's random sources and noise:
//   - a Mersenne Twister (MT19937) with integer and real outputs, seeded with
//     its default seed on first use unless a seed function ran before;
//   - a counter-based integer hash (randomCounter) that yields random
//     directions and lengths for effects, debris, bots and particles;
//   - a cache of keyed pairs of Twister words that stay the same for a key
//     while the program runs;
//   - 2D value noise over an integer lattice with cosine interpolation.
// None of them seeds itself from the clock (a caller may seed the Twister).
// All of it belongs to the main thread.
// (The game's own 15-bit generator is vl_rand in "foundation/game_random.h".)

constexpr int MT_STATE_WORDS = 624;
// mtIndex value meaning "never seeded": the first draw seeds with MT_DEFAULT_SEED.
constexpr int MT_UNSEEDED = 625;
constexpr uint32_t MT_DEFAULT_SEED = 5489u;
constexpr int RANDOM_PAIR_CAPACITY = 32767;

// One keyed pair of the pair cache: the key and the two words drawn for it.
struct RandomPair {
    uint32_t key;
    uint32_t first;
    uint32_t second;
};

extern uint32_t mtState[MT_STATE_WORDS];
extern int mtIndex;           // next word to temper; MT_UNSEEDED at start
// Hash counter: every hashed component advances it by one. The debris code
// advances it too when it draws a random spin, so both share one sequence.
extern int randomCounter;
extern RandomPair randomPairCache[RANDOM_PAIR_CAPACITY];
extern int randomPairCount;   // entries in use; the client start-up sets it to 0

// Back to the start-up state: Twister unseeded, counter 0, pair cache empty.
void ZDResetRandom();

// Twister seeding: the standard init_genrand and init_by_array.
void ZDRandomSeed(uint32_t seed);
void ZDRandomSeedArray(const uint32_t* keys, int count);

// Twister outputs.
uint32_t ZDRandomUInt32();     // next 32-bit output
int32_t ZDRandomInt31();       // output >> 1, 0..0x7FFFFFFF
uint32_t ZDRandomUInt16();     // output & 0xFFFF
double ZDRandomReal1();        // [0, 1]
double ZDRandomReal2();        // [0, 1)
double ZDRandomReal3();        // (0, 1)
double ZDRandomReal53();       // [0, 1) with 53-bit resolution, two outputs

// A random direction scaled to a length in [min, min + range]; four counter
// steps (x, y, z, then the length). Returns the new counter value.
int ZDRandomVec3(Vec3* out, float range, float min);
// The same in two dimensions (out[0], out[1]); three counter steps.
int ZDRandomVec2(float* out, float range, float min);

// The two words kept for a key: looks the key up (first match in insertion
// order) or, for a new key, draws two Twister words for it. Returns the entry
// index, or -1 when the cache is full and the key is new (outputs untouched).
int ZDGetRandomPairForId(uint32_t* out1, uint32_t* out2, uint32_t key);

// 2D value noise in about [-1, 1]. Only the "+1" lattice coordinates are and-ed
// with mask, so with mask = size - 1 the noise tiles with period size over
// [0, size); mask = -1 masks nothing. At integer points it returns the lattice
// value of that point exactly.
float ZDValueNoise2D(float x, float y, int mask);

// Cosine blend of a and b: b*s + (1 - s)*a with s = 0.5*(1 - cos(t*pi)).
float ZDCosineInterpolate(float a, float b, float t);

// The integer hash shared by the noise lattice and the hash counter: the value
// of number n in (-1, 1] (32-bit wrap-around arithmetic throughout).
float ZDLatticeValue(int32_t n);
