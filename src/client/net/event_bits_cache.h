// The coded bits of the game events, kept per ring slot. Every client that
// gets an event in its common form (everyone but a speaker who gets his own
// line, the replay recorder included) gets the very same bits, and a state
// message repeats an event until its client acknowledges it: with many
// clients the server coded each event over and over, field by field. The
// first client's coding is kept, and the others get a copy of its bits.
//
// An entry is keyed on a whole copy of the event it was coded from, and is
// used only while the ring slot holds that very event: a slot the ring
// reuses, or an event rewritten in place, is never served stale bits, and
// nothing that writes the ring has to tell this table.
//
// A byte-aligned raw field puts as many zero bits before it as the message's
// cursor needs, so the bits of an event depend on the bit of the byte it
// starts at. An entry keeps the bits before its first raw field apart from
// those from that field on (which start at a byte in every message); a copy
// puts the two with the message's own alignment between them.
#pragma once

#include <cstdint>

// Words of one entry: the widest event's bits before its first raw field,
// and those from it on, each from the start of a word (the event layouts
// check that they fit).
constexpr int EVENT_BITS_WORDS = 9;
// Entries, for the newest events only: a state message carries events from
// its client's acknowledgement on, a few steps behind the ring's head, so
// 4,096 cover every client but one that has heard nothing for seconds. Ring
// slots this far apart share an entry; keyed on the whole event, a shared
// entry only codes again (the same event gives the same bits in any slot).
constexpr int EVENT_BITS_SLOTS = 4096;

// Writes the bits kept of the event at eventIndex at the message's cursor; 1
// when there were some for the event the slot holds now, 0 (nothing
// written) when the caller must code it.
int WriteKeptEventBits(int eventIndex);
// The message's write cursor in bits: where an event's coding starts, to give
// KeepEventBits.
uint32_t EventBitCursor();
// Keeps the bits the message holds from bit `from` to its cursor as the
// event at eventIndex coded in its common form, where its first prefixBits
// bits come before a byte alignment and alignedBits follow it (alignedBits
// -1: no raw field, all of them are prefixBits). Nothing is kept from a
// message that overflowed.
void KeepEventBits(int eventIndex, uint32_t from, int32_t prefixBits, int32_t alignedBits);

// Nothing kept (start-up state and a new game).
void ResetEventBitsCache();
