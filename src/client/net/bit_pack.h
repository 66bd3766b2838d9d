// A record's fields packed into local words, least significant bit first
// as a message holds them, then copied into the message whole
// (WriteWordBitsFrom). A long record of many small fields written with
// WriteBits paid the message's bounds checks and a load and store of the
// message word for every field; packed, it pays them once. The bits come
// out the same as the fields written one by one with WriteBits,
// WriteDeltaInt and WriteAdaptiveDelta.
#pragma once

#include <cstdint>

#include "foundation/invariant.h"
#include "net/quantizers.h"

// The room of one pack: a human's state record at its widest.
constexpr int BIT_PACK_WORDS = 18;

struct BitPack
{
    // One word of slack past the room: a field's spill into the next word
    // is stored without a test.
    uint64_t words[BIT_PACK_WORDS + 1];
    uint32_t count;   // bits packed
};

// An empty pack.
inline void StartBitPack(BitPack* p)
{
    for (uint64_t& w : p->words)
        w = 0;
    p->count = 0;
}

// The low n bits (1..32) of value; the caller keeps the record within
// BIT_PACK_WORDS words (it knows its widest form).
inline void PackBits(BitPack* p, uint32_t value, int n)
{
    const uint64_t field = (uint64_t)value & (~0ull >> (64 - n));
    const uint32_t at = p->count;
    const uint32_t shift = at & 63;
    uint64_t* w = &p->words[at >> 6];
    w[0] |= field << shift;
    // The bits past the word; none at shift 0 ((x >> 1) >> 63 of a field
    // under 2^32 is 0).
    w[1] |= (field >> 1) >> (63 - shift);
    p->count = at + (uint32_t)n;
}

// WriteDeltaInt's field.
inline void PackDeltaInt(BitPack* p, int32_t value, int32_t reference, int deltaAllowed, int w)
{
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    if (deltaAllowed && d >= -8 && d <= 7) {
        PackBits(p, (uint32_t)d << 1, 5);                 // 0, then d in 4 bits
    } else if (deltaAllowed && d >= -256 && d <= 255) {
        PackBits(p, 1 | ((uint32_t)d & 511) << 2, 11);    // 1, 0, then d in 9 bits
    } else {
        PackBits(p, 3, 2);                                // 1, 1, then the value
        PackBits(p, (uint32_t)value, w);
    }
}

// WriteAdaptiveDelta's field with the widths of params.
inline void PackAdaptiveDelta(BitPack* p, const DeltaParameters& params, int32_t value, int32_t reference,
                              int deltaAllowed, int w)
{
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    const uint32_t flag = (uint32_t)params.zeroFlag;
    if (deltaAllowed && flag && d == 0) {
        PackBits(p, 0, 1);
        return;
    }
    // The 1 of the zero flag, when there is one, comes first.
    if (deltaAllowed && d >= -params.smallLimit && d < params.smallLimit) {
        PackBits(p, flag | ((uint32_t)d & ((1u << params.smallBits) - 1)) << (flag + 1), (int)flag + 1 + params.smallBits);
    } else if (deltaAllowed && d >= -params.mediumLimit && d < params.mediumLimit) {
        PackBits(p, flag | 1u << flag | ((uint32_t)d & ((1u << params.mediumBits) - 1)) << (flag + 2),
                 (int)flag + 2 + params.mediumBits);
    } else {
        PackBits(p, flag | 3u << flag, (int)flag + 2);
        PackBits(p, (uint32_t)value, w);
    }
}
