#pragma once

#include <array>
#include <cstdint>

// Small library services with tables of their own:
//   - ZDHashLabel: reflected CRC-32 of a text, continued from a start value
//     (the GUI makes widget identifiers with it);
//   - ZDRadixSortKeys: a stable LSB-first radix sort of entry indices by
//     unsigned 32-bit keys, in shared global arrays;
//   - ZDBuildSinCosTable: 64 (cos, sin) pairs for the angles i*pi/32;
//   - ZDRotateFixed: 16.16 fixed-point rotation by a 16-bit angle.

constexpr uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;   // reflected
constexpr int CRC_TABLE_SIZE = 256;

// Room for keys; the key of entry i stands at sortKeys[i].
constexpr int SORT_KEY_CAPACITY = 524288;
// Most entries one sort orders; sortOrder has one more place for the -1 end.
constexpr int SORT_MAX_COUNT = 262144;
constexpr int SORT_ORDER_CAPACITY = SORT_MAX_COUNT + 1;

constexpr int SIN_COS_TABLE_SIZE = 64;
constexpr double SIN_COS_STEP = 0.098174773;          // pi/32 to nine digits
constexpr int FIXED_SINE_TABLE_SIZE = 65536;

extern const std::array<uint32_t, CRC_TABLE_SIZE> crcTable;

// Shared sort list: callers fill sortKeys[0..sortCount-1] and sortCount, call
// ZDRadixSortKeys, then walk sortOrder until -1 before anything else sorts.
extern int sortCount;
extern uint32_t sortKeys[SORT_KEY_CAPACITY];
extern int sortOrder[SORT_ORDER_CAPACITY];

extern float sinCosTable[SIN_COS_TABLE_SIZE][2];     // (cos a, sin a)
extern int32_t fixedSineTable[FIXED_SINE_TABLE_SIZE]; // filled on first ZDRotateFixed

// Back to the start-up state: sort list and sinCosTable cleared.
void ZDResetHashSort();

// CRC-32 of text (NUL-terminated) continued from start; returns NOT r. With
// start 0xFFFFFFFF it is the standard CRC-32; the empty text gives NOT start.
uint32_t ZDHashLabel(const char* text, uint32_t start);

// Orders entries 0..sortCount-1 by sortKeys ascending as unsigned values,
// equal keys in index order, into sortOrder followed by -1. A sortCount
// outside 0..SORT_MAX_COUNT is taken as the nearest bound. Returns the number
// of entries ordered.
int ZDRadixSortKeys();

// Fills sinCosTable (the angle is accumulated in float, so entry 16 is only
// close to (0, 1)). Calling it again writes the same values.
void ZDBuildSinCosTable();

// Rotates point (x then y, 16.16 fixed point) in place by angle (65,536 steps
// to a full turn); returns the new y.
int32_t ZDRotateFixed(int32_t* point, uint16_t angle);
