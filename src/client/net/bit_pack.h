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

// n bits (1..63) of a value that has no bits above them; the caller keeps
// the record within BIT_PACK_WORDS words (it knows its widest form).
inline void PackFieldBits(BitPack* p, uint64_t field, int n)
{
    const uint32_t at = p->pendingBits;
    p->pending |= field << at;
    p->pendingBits = at + (uint32_t)n;
    if (p->pendingBits >= 64) {
        // at is 1 or more here (n is below 64): the field's bits past the word.
        *p->next++ = p->pending;
        p->pending = field >> (64 - at);
        p->pendingBits -= 64;
    }
}

// The low n bits (1..32) of value.
inline void PackField(BitPack* p, uint32_t value, int n)
{
    PackFieldBits(p, (uint64_t)value & (~0ull >> (64 - n)), n);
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

// WriteAdaptiveDelta's widths made ready for a run of fields of one
// width w: each of its four forms (the value in full, medium, small, the
// zero flag alone) as the one field its marks and value or delta make, so
// that a field is the form its delta fits, found by compares, and goes out
// in one PackField. A human's record has fifty of them; chosen by jumps,
// they paid a mispredicted branch for every other part.
enum DeltaFormKind
{
    DELTA_FORM_FULL = 0,
    DELTA_FORM_MEDIUM = 1,
    DELTA_FORM_SMALL = 2,
    DELTA_FORM_ZERO = 3,
};

struct DeltaForm
{
    uint32_t smallLimit;
    uint32_t smallSpan;      // 2 x smallLimit: d + smallLimit below it is small
    uint32_t mediumLimit;
    uint32_t mediumSpan;
    uint32_t zeroFlag;
    // By DeltaFormKind: the flag's 1 (when there is one) and the form's
    // bits, the bits kept of the value (full) or the delta, where they go
    // and the field's width.
    uint32_t marks[4];
    uint32_t mask[4];
    uint32_t shift[4];
    uint32_t width[4];
};

// w: the width of the value in full, 1..29 (the field holds three marks more).
inline DeltaForm MakeDeltaForm(const DeltaParameters& params, int w)
{
    VL_ASSERT(w >= 1 && w <= 29);
    const uint32_t flag = (uint32_t)params.zeroFlag;
    DeltaForm f;
    f.smallLimit = (uint32_t)params.smallLimit;
    f.smallSpan = 2 * f.smallLimit;
    f.mediumLimit = (uint32_t)params.mediumLimit;
    f.mediumSpan = 2 * f.mediumLimit;
    f.zeroFlag = flag;
    f.marks[DELTA_FORM_FULL] = flag | 3u << flag;
    f.mask[DELTA_FORM_FULL] = ~0u >> (32 - w);
    f.shift[DELTA_FORM_FULL] = flag + 2;
    f.width[DELTA_FORM_FULL] = flag + 2 + (uint32_t)w;
    f.marks[DELTA_FORM_MEDIUM] = flag | 1u << flag;
    f.mask[DELTA_FORM_MEDIUM] = (1u << params.mediumBits) - 1;
    f.shift[DELTA_FORM_MEDIUM] = flag + 2;
    f.width[DELTA_FORM_MEDIUM] = flag + 2 + (uint32_t)params.mediumBits;
    f.marks[DELTA_FORM_SMALL] = flag;
    f.mask[DELTA_FORM_SMALL] = (1u << params.smallBits) - 1;
    f.shift[DELTA_FORM_SMALL] = flag + 1;
    f.width[DELTA_FORM_SMALL] = flag + 1 + (uint32_t)params.smallBits;
    f.marks[DELTA_FORM_ZERO] = 0;
    f.mask[DELTA_FORM_ZERO] = 0;
    f.shift[DELTA_FORM_ZERO] = 0;
    f.width[DELTA_FORM_ZERO] = 1;
    return f;
}

// WriteAdaptiveDelta's field with the widths and value width of form, as
// a value and its width (*n).
inline uint32_t AdaptiveDeltaField(const DeltaForm& f, int32_t value, int32_t reference, int deltaAllowed, uint32_t* n)
{
    const uint32_t d = (uint32_t)value - (uint32_t)reference;
    // A delta that fits small fits medium (the small width is never the
    // wider) and 0 fits small, so the fits counted name the narrowest form:
    // the choice of small, then medium, then the value, the zero flag
    // before them all.
    uint32_t kind = (uint32_t)(d + f.mediumLimit < f.mediumSpan) + (uint32_t)(d + f.smallLimit < f.smallSpan) +
                    (f.zeroFlag & (uint32_t)(d == 0));
    kind = deltaAllowed ? kind : (uint32_t)DELTA_FORM_FULL;
    const uint32_t from = kind == DELTA_FORM_FULL ? (uint32_t)value : d;
    *n = f.width[kind];
    return f.marks[kind] | (from & f.mask[kind]) << f.shift[kind];
}

// The same for the widths this program writes with (DELTA_SMALL_BITS,
// DELTA_MEDIUM_BITS, no zero flag) and a value of W bits, its forms built
// in: the field is picked by masks, with no table and no jump.
template <int W>
struct DefaultDeltaForm
{
    static_assert(W >= 1 && W <= 29);
    static constexpr uint32_t SMALL_LIMIT = 1u << (DELTA_SMALL_BITS - 1);
    static constexpr uint32_t MEDIUM_LIMIT = 1u << (DELTA_MEDIUM_BITS - 1);
};

template <int W>
inline uint32_t AdaptiveDeltaField(const DefaultDeltaForm<W>&, int32_t value, int32_t reference, int deltaAllowed,
                                   uint32_t* n)
{
    using F = DefaultDeltaForm<W>;
    const uint32_t d = (uint32_t)value - (uint32_t)reference;
    const uint32_t allowed = deltaAllowed ? ~0u : 0u;
    const uint32_t medium = allowed & (0u - (uint32_t)(d + F::MEDIUM_LIMIT < 2 * F::MEDIUM_LIMIT));
    const uint32_t small = allowed & (0u - (uint32_t)(d + F::SMALL_LIMIT < 2 * F::SMALL_LIMIT));
    uint32_t field = 3u | ((uint32_t)value & (~0u >> (32 - W))) << 2;
    uint32_t width = 2 + W;
    field = (field & ~medium) | ((1u | (d & ((1u << DELTA_MEDIUM_BITS) - 1)) << 2) & medium);
    width = (width & ~medium) | ((2 + DELTA_MEDIUM_BITS) & medium);
    field = (field & ~small) | (((d & ((1u << DELTA_SMALL_BITS) - 1)) << 1) & small);
    width = (width & ~small) | ((1 + DELTA_SMALL_BITS) & small);
    *n = width;
    return field;
}

// Whether params are the widths DefaultDeltaForm builds in.
inline bool DeltaParametersAreDefault(const DeltaParameters& params)
{
    return params.smallBits == DELTA_SMALL_BITS && params.mediumBits == DELTA_MEDIUM_BITS && params.zeroFlag == 0;
}

// Appends an adaptive delta field of form (DeltaForm or DefaultDeltaForm).
template <typename Form>
inline void PackAdaptiveDeltaForm(BitPack* p, const Form& f, int32_t value, int32_t reference, int deltaAllowed)
{
    uint32_t n;
    const uint32_t field = AdaptiveDeltaField(f, value, reference, deltaAllowed, &n);
    PackFieldBits(p, field, (int)n);
}

// WriteAdaptiveDelta's field with the widths of params.
inline void PackAdaptiveDelta(BitPack* p, const DeltaParameters& params, int32_t value, int32_t reference,
                              int deltaAllowed, int w)
{
    PackAdaptiveDeltaForm(p, MakeDeltaForm(params, w), value, reference, deltaAllowed);
}
