// Reuse of state records within a snapshot step: the state record of a
// human, an item, a vehicle or a traffic car depends only on the step's
// snapshot, the entity, the baseline the client confirmed and (for a traffic
// car) whether its description goes along, and most clients confirm
// the same few baselines. The first client's record of an entity against a
// baseline is kept as bits, and every later client of the same step that
// needs the same record gets a copy of those bits instead of a new encoding:
// the message comes out bit for bit as the encoder would have written it.
// Nothing is kept or reused outside an open snapshot step, when the tables
// may change between two records.
#pragma once

#include <cstdint>

enum ReusedStateKind
{
    REUSED_HUMAN = 0,
    REUSED_ITEM = 1,
    REUSED_VEHICLE = 2,
    REUSED_TRAFFIC = 3,
    REUSED_KIND_COUNT = 4,
};
// Different baselines kept per entity and step; a further one is encoded
// every time.
constexpr int REUSED_STATES_PER_ENTITY = 8;
// Bits kept per step; once they are used up, records are encoded as usual.
constexpr int REUSED_STATE_BITS = 1 << 22;

// Writes the record kept in this step for (kind, entity, ring slot,
// baseline tick, variant) at the message's cursor; 1 when there was one, 0
// (nothing written) when the caller must encode it. The variant tells apart
// records that differ in something else the caller knows of (0 if nothing).
// Ring slot and variant are 0..65535. In place of the baseline tick a caller
// may name the baseline by anything that tells its values apart as surely,
// such as the rest run of its ring entry (the records of an entity at rest
// are then one for every baseline), as long as it names all the records of
// that kind so.
int WriteReusedState(int kind, int entity, int slot, int32_t baselineTick, int32_t variant);
// The message's write cursor in bits, to give KeepReusedState.
uint32_t StateBitCursor();
// Keeps the bits written since `from` as the record of (kind, entity, ring
// slot, baseline tick, variant) for the rest of this step. Nothing is kept outside a
// step, from a message that overflowed, or when the room is used up.
void KeepReusedState(int kind, int entity, int slot, int32_t baselineTick, int32_t variant, uint32_t from);
// KeepReusedState of a record the caller has just written from words (its
// count bits from the start of words[0], as WriteWordBitsFrom takes them).
void KeepReusedWords(int kind, int entity, int slot, int32_t baselineTick, int32_t variant, const uint64_t* words,
                     uint32_t count);

// Nothing kept (start-up state).
void ResetStateReuse();
