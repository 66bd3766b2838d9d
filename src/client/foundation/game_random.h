#pragma once

#include <cstdint>

// The game's own pseudo-random integer source, with the run-time library's
// rand/srand interface: a 32-bit linear congruential step
//   state = state * 214013 + 2531011
// returning bits 16..30 of the new state (0..32767). Level generation seeds it
// with 0 and the game reset with the clock, and the number and order of draws
// are part of the game's behaviour, so it must not be replaced by the C
// library's generator (which differs between platforms).
constexpr int GAME_RAND_MAX = 0x7FFF;

// Starts the sequence again from the given seed.
void vl_srand(uint32_t seed);

// The next number of the sequence, 0..GAME_RAND_MAX.
int vl_rand();

// The raw generator state, for saving and restoring around a generation.
uint32_t vl_GetRandState();
void vl_SetRandState(uint32_t state);
