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

// A pack being filled: the bits not yet a whole word wait in `pending`
// (a local of the caller, kept in registers), whole words go to `next`.
struct BitPack
{
    uint64_t* first;
    uint64_t* next;
    uint64_t pending;
    uint32_t pendingBits;   // 0..63
};

// An empty pack that fills words (BIT_PACK_WORDS of them).
inline BitPack StartBitPack(uint64_t* words)
{
    return BitPack{words, words, 0, 0};
}

// The low n bits (1..32) of value; the caller keeps the record within
// BIT_PACK_WORDS words (it knows its widest form).
inline void PackField(BitPack* p, uint32_t value, int n)
{
    const uint64_t field = (uint64_t)value & (~0ull >> (64 - n));
    const uint32_t at = p->pendingBits;
    p->pending |= field << at;
    p->pendingBits = at + (uint32_t)n;
    if (p->pendingBits >= 64) {
        // at is 32 or more here: the field's bits past the word.
        *p->next++ = p->pending;
        p->pending = field >> (64 - at);
        p->pendingBits -= 64;
    }
}

// Stores the last part word; the bits packed.
inline uint32_t FinishBitPack(BitPack* p)
{
    if (p->pendingBits > 0)
        *p->next = p->pending;
    return (uint32_t)(p->next - p->first) * 64 + p->pendingBits;
}

// WriteDeltaInt's field.
inline void PackDeltaInt(BitPack* p, int32_t value, int32_t reference, int deltaAllowed, int w)
{
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    if (deltaAllowed && d >= -8 && d <= 7) {
        PackField(p, (uint32_t)d << 1, 5);                 // 0, then d in 4 bits
    } else if (deltaAllowed && d >= -256 && d <= 255) {
        PackField(p, 1 | ((uint32_t)d & 511) << 2, 11);    // 1, 0, then d in 9 bits
    } else {
        PackField(p, 3, 2);                                // 1, 1, then the value
        PackField(p, (uint32_t)value, w);
    }
}

// WriteAdaptiveDelta's field with the widths of params.
inline void PackAdaptiveDelta(BitPack* p, const DeltaParameters& params, int32_t value, int32_t reference,
                              int deltaAllowed, int w)
{
    const int32_t d = (int32_t)((uint32_t)value - (uint32_t)reference);
    const uint32_t flag = (uint32_t)params.zeroFlag;
    if (deltaAllowed && flag && d == 0) {
        PackField(p, 0, 1);
        return;
    }
    // The 1 of the zero flag, when there is one, comes first.
    if (deltaAllowed && d >= -params.smallLimit && d < params.smallLimit) {
        PackField(p, flag | ((uint32_t)d & ((1u << params.smallBits) - 1)) << (flag + 1), (int)flag + 1 + params.smallBits);
    } else if (deltaAllowed && d >= -params.mediumLimit && d < params.mediumLimit) {
        PackField(p, flag | 1u << flag | ((uint32_t)d & ((1u << params.mediumBits) - 1)) << (flag + 2),
                 (int)flag + 2 + params.mediumBits);
    } else {
        PackField(p, flag | 3u << flag, (int)flag + 2);
        PackField(p, (uint32_t)value, w);
    }
}
