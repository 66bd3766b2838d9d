#include "net/event_bits_cache.h"

#include <cstring>

#include "foundation/invariant.h"
#include "net/bit_stream.h"
#include "sim/game_events.h"

namespace {

static_assert((EVENT_BITS_SLOTS & (EVENT_BITS_SLOTS - 1)) == 0 && EVENT_BITS_SLOTS <= GAME_EVENT_RING_SIZE);

// The bits of the event `event`, least significant bit first as a message
// holds them: prefixBits from words[0], then (alignedBits 0 or more) the
// alignment and alignedBits from words[alignedWord].
struct EventBits
{
    GameEvent event;
    uint32_t generation;   // kept in eventBitsGeneration, else nothing
    int16_t prefixBits;
    int16_t alignedBits;   // -1: the event has no raw field
    int32_t alignedWord;
    uint64_t words[EVENT_BITS_WORDS];
};

EventBits eventBits[EVENT_BITS_SLOTS];
// A reset starts a new generation rather than clearing the table: pages no
// game touched stay untouched. Never 0, the generation of a blank entry.
uint32_t eventBitsGeneration = 1;

int32_t WordsFor(int32_t bits)
{
    return (bits + 63) / 64;
}

// count bits of the message from its bit `at` into words, the bits of the
// last word past them clear. Each word comes from one load at its first
// byte and the byte after it; the buffer's slack covers the load at the
// message's end.
void CopyMessageBits(uint64_t* words, uint32_t at, uint32_t count)
{
    const uint8_t* data = sendStream.data;
    for (uint32_t done = 0; done < count; done += 64, at += 64) {
        uint64_t lo;
        std::memcpy(&lo, data + (at >> 3), sizeof lo);
        const uint32_t b = at & 7;
        uint64_t w = lo >> b;
        if (b != 0)
            w |= (uint64_t)data[(at >> 3) + 8] << (64 - b);
        const uint32_t left = count - done;
        if (left < 64)
            w &= (1ull << left) - 1;
        *words++ = w;
    }
}

} // namespace

uint32_t EventBitCursor()
{
    return (uint32_t)sendStream.size * 8 + (uint32_t)sendStream.writeBit;
}

int WriteKeptEventBits(int eventIndex)
{
    const int slot = eventIndex & GAME_EVENT_INDEX_MASK;
    const EventBits* b = &eventBits[eventIndex & (EVENT_BITS_SLOTS - 1)];
    if (b->generation != eventBitsGeneration || std::memcmp(&b->event, &gameEvents[slot], sizeof b->event) != 0)
        return 0;
    WriteWordBitsFrom(b->words, (uint32_t)b->prefixBits);
    if (b->alignedBits >= 0) {
        // The cursor to the next byte, as the raw field's WriteBytes puts it;
        // the bits skipped are clear (the copy clears what follows it).
        WriteBytes(b->words, 0, 1);
        if (b->alignedBits > 0)
            WriteWordBitsFrom(&b->words[b->alignedWord], (uint32_t)b->alignedBits);
    }
    return 1;
}

void KeepEventBits(int eventIndex, uint32_t from, int32_t prefixBits, int32_t alignedBits)
{
    if (sendStream.overflowed)
        return;
    const int slot = eventIndex & GAME_EVENT_INDEX_MASK;
    const uint32_t to = EventBitCursor();
    VL_ASSERT(prefixBits > 0 && alignedBits >= -1);
    const int32_t alignedWord = WordsFor(prefixBits);
    VL_ASSERT(alignedWord + (alignedBits > 0 ? WordsFor(alignedBits) : 0) <= EVENT_BITS_WORDS);
    // The coder and the layout walk that measured it must agree on where the
    // bits are, or the copies would be other bits.
    const uint32_t alignedFrom = alignedBits < 0 ? from + (uint32_t)prefixBits : (from + (uint32_t)prefixBits + 7) & ~7u;
    VL_ASSERT(to == alignedFrom + (uint32_t)(alignedBits < 0 ? 0 : alignedBits));
    EventBits* b = &eventBits[eventIndex & (EVENT_BITS_SLOTS - 1)];
    b->event = gameEvents[slot];
    b->generation = eventBitsGeneration;
    b->prefixBits = (int16_t)prefixBits;
    b->alignedBits = (int16_t)alignedBits;
    b->alignedWord = alignedWord;
    CopyMessageBits(b->words, from, (uint32_t)prefixBits);
    if (alignedBits > 0)
        CopyMessageBits(&b->words[alignedWord], alignedFrom, (uint32_t)alignedBits);
}

void ResetEventBitsCache()
{
    eventBitsGeneration += 1;
    if (eventBitsGeneration == 0)
        eventBitsGeneration = 1;
}
