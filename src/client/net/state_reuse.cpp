#include "net/state_reuse.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "net/bit_stream.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"

namespace {

constexpr int REUSED_ENTITY_COUNT = 1024;
static_assert(SNAPSHOT_HUMANS <= REUSED_ENTITY_COUNT && SNAPSHOT_ITEMS <= REUSED_ENTITY_COUNT &&
              SNAPSHOT_VEHICLES <= REUSED_ENTITY_COUNT && SNAPSHOT_TRAFFIC <= REUSED_ENTITY_COUNT);

// The records kept of one entity; they belong to the step `step` only.
// A record is found by one compare of its key (StateKey).
struct ReusedStates
{
    uint32_t step;
    int32_t count;
    uint64_t keys[REUSED_STATES_PER_ENTITY];
    uint32_t firstWords[REUSED_STATES_PER_ENTITY];   // where its bits start, in words
    uint32_t bitCounts[REUSED_STATES_PER_ENTITY];
};

ReusedStates reused[REUSED_KIND_COUNT][REUSED_ENTITY_COUNT];
// The kept bits, least significant bit first like the message, each
// record from the start of a word so that it is copied a word at a time;
// a word of slack lets a field's bytes be read and written whole.
uint64_t reusedWords[REUSED_STATE_BITS / 64 + 1];
uint8_t* const reusedBits = reinterpret_cast<uint8_t*>(reusedWords);
uint32_t reusedBitsUsed;
uint32_t reusedBitsStep;

// n (1..31) bits at bit `at` of data, read with one word-wide load (both
// buffers have slack bytes after their end).
uint32_t PeekBits(const uint8_t* data, uint32_t at, int n)
{
    uint64_t word;
    std::memcpy(&word, data + (at >> 3), sizeof word);
    return (uint32_t)(word >> (at & 7)) & ((1u << n) - 1);
}

// Sets n (1..31) bits at bit `at` of data to value, keeping the others.
void PokeBits(uint8_t* data, uint32_t at, uint32_t value, int n)
{
    uint64_t word;
    std::memcpy(&word, data + (at >> 3), sizeof word);
    const uint64_t mask = (((uint64_t)1 << n) - 1) << (at & 7);
    word = (word & ~mask) | (((uint64_t)value << (at & 7)) & mask);
    std::memcpy(data + (at >> 3), &word, sizeof word);
}

constexpr int COPY_CHUNK_BITS = MAX_FIELD_BITS;

// The baseline tick, ring slot and variant of a record in one word.
uint64_t StateKey(int slot, int32_t baselineTick, int32_t variant)
{
    VL_ASSERT_INDEX(slot, 1 << 16);
    VL_ASSERT_INDEX(variant, 1 << 16);
    return (uint64_t)(uint32_t)baselineTick << 32 | (uint32_t)slot << 16 | (uint32_t)variant;
}

ReusedStates* EntityStates(int kind, int entity)
{
    VL_ASSERT_INDEX(kind, REUSED_KIND_COUNT);
    VL_ASSERT_INDEX(entity, REUSED_ENTITY_COUNT);
    return &reused[kind][entity];
}

// Writes a kept record of count bits; 1. A record of one word (a traffic
// car's, an item's, most vehicles') goes out as one field, in the caller's
// frame; a longer one, or one that does not fit the message, through the
// word copy, kept out of line so that its registers are not saved for
// every record.
[[gnu::noinline]] int CopyLongReusedState(const uint64_t* words, uint32_t count)
{
    WriteWordBitsFrom(words, count);
    return 1;
}

inline int CopyReusedState(const uint64_t* words, uint32_t count)
{
    MessageStream& s = sendStream;
    const uint32_t to = (uint32_t)s.size * 8 + (uint32_t)s.writeBit;
    if (count == 0 || count > 64 || s.overflowed || count > (uint32_t)MESSAGE_BUFFER_SIZE * 8 - to)
        return CopyLongReusedState(words, count);
    // WriteWordBitsFrom's last word: the bits past the cursor in the
    // message's word cleared, then the record.
    uint8_t* word = s.data + (to >> 6) * 8;
    const uint32_t shift = to & 63;
    uint64_t w;
    std::memcpy(&w, word, sizeof w);
    PutLastWordBits(word, w & ((1ull << shift) - 1), shift, *words, count, to + count);
    return 1;
}

} // namespace

uint32_t StateBitCursor()
{
    return (uint32_t)sendStream.size * 8 + (uint32_t)sendStream.writeBit;
}

int WriteReusedState(int kind, int entity, int slot, int32_t baselineTick, int32_t variant)
{
    const uint32_t step = OpenSnapshotStep();
    const ReusedStates* e = EntityStates(kind, entity);
    if (step == 0 || e->step != step || sendStream.overflowed)
        return 0;
    const uint64_t key = StateKey(slot, baselineTick, variant);
    for (int k = 0; k < e->count; k++)
        if (e->keys[k] == key)
            return CopyReusedState(&reusedWords[e->firstWords[k]], e->bitCounts[k]);
    return 0;
}

namespace {

// Room for a record of count bits of (kind, entity) in this step, from the
// start of a word: the first bit's index in reusedBits, or -1 when nothing
// is kept (outside a step, from a message that overflowed, too many
// records of the entity or the room used up).
int64_t ReserveReusedState(ReusedStates* e, uint32_t count)
{
    const uint32_t step = OpenSnapshotStep();
    if (step == 0 || sendStream.overflowed)
        return -1;
    if (reusedBitsStep != step) {
        reusedBitsStep = step;
        reusedBitsUsed = 0;
    }
    if (e->step != step) {
        e->step = step;
        e->count = 0;
    }
    const uint32_t start = (reusedBitsUsed + 63) & ~63u;
    if (e->count >= REUSED_STATES_PER_ENTITY || start > (uint32_t)REUSED_STATE_BITS ||
        count > (uint32_t)REUSED_STATE_BITS - start)
        return -1;
    return start;
}

void AddReusedState(ReusedStates* e, int slot, int32_t baselineTick, int32_t variant, uint32_t start, uint32_t count)
{
    e->keys[e->count] = StateKey(slot, baselineTick, variant);
    e->firstWords[e->count] = start / 64;
    e->bitCounts[e->count] = count;
    e->count += 1;
    reusedBitsUsed = start + count;
}

} // namespace

void KeepReusedState(int kind, int entity, int slot, int32_t baselineTick, int32_t variant, uint32_t from)
{
    ReusedStates* e = EntityStates(kind, entity);
    const uint32_t to = StateBitCursor();
    if (to < from)
        return;
    const uint32_t count = to - from;
    const int64_t start = ReserveReusedState(e, count);
    if (start < 0)
        return;
    for (uint32_t done = 0; done < count; done += COPY_CHUNK_BITS) {
        const int n = count - done < COPY_CHUNK_BITS ? (int)(count - done) : COPY_CHUNK_BITS;
        PokeBits(reusedBits, (uint32_t)start + done, PeekBits(sendStream.data, from + done, n), n);
    }
    AddReusedState(e, slot, baselineTick, variant, (uint32_t)start, count);
}

void KeepReusedWords(int kind, int entity, int slot, int32_t baselineTick, int32_t variant, const uint64_t* words,
                     uint32_t count)
{
    ReusedStates* e = EntityStates(kind, entity);
    const int64_t start = ReserveReusedState(e, count);
    if (start < 0)
        return;
    // Whole words: the bits of the last word past the record are never
    // copied out (WriteWordBitsFrom clears them).
    std::memcpy(&reusedWords[start / 64], words, sizeof words[0] * ((count + 63) / 64));
    AddReusedState(e, slot, baselineTick, variant, (uint32_t)start, count);
}

void ResetStateReuse()
{
    ZDClearTable(reused, sizeof reused);
    reusedBitsUsed = 0;
    reusedBitsStep = 0;
}
