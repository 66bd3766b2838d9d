// The part numbers of a prop word's broken bits, which the cell edits and
// the game events check.
#pragma once

#include <cstdint>

// A prop word has room for the broken bits of parts 0..7 only (bits 16-23).
constexpr int32_t MAX_BREAKABLE_PART = 7;
constexpr int32_t PART_NUMBER_VALID = 0x10000;

// 1 when a part number taken from outside (a game event, a trace) names a
// part whose broken bit a prop word can hold.
inline int IsBreakablePartNumber(int32_t part)
{
    return part >= 0 && part <= MAX_BREAKABLE_PART;
}
