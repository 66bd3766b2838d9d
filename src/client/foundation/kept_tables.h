#pragma once

#include <cstddef>

// Large zeroed tables on the heap that a reset gives back and the next
// set-up takes again: the Brick pool, the BrickMesh ring, the city tables,
// the placed buildings, the composite type cache.
//
// The program makes each such table once. The resets that put the tables
// back to the start-up state run between tests, before and after every one,
// and used to free each table for the next set-up to allocate it afresh.
// Under AddressSanitizer each allocation and each free of a block of a
// hundred megabytes rewrites the block's shadow, about 100 ms each on a busy
// machine: most of the sanitizer build's world and collision tests' time
// went there. A table given back here stays allocated: its written pages go
// back to the system, so that they read as zero again and the memory is
// still freed, and the next take of the same size hands the block out at
// once.
//
//   bricks = static_cast<Brick*>(ZDTakeTable(MAX_BRICKS * sizeof(Brick)));
//   ...
//   ZDGiveBackTable(bricks);
//   bricks = nullptr;

// Blocks kept, taken or not. A take beyond them is an ordinary calloc, and
// its give-back an ordinary free.
constexpr int KEPT_TABLE_SLOTS = 32;

// A zeroed block of `bytes` (one given back earlier with that size when there
// is one), nullptr when memory runs out.
void* ZDTakeTable(size_t bytes);

// Gives back a block ZDTakeTable returned, zeroed and kept for the next take
// of its size. nullptr does nothing.
void ZDGiveBackTable(void* table);

// The number of blocks kept and not taken (for the tests).
int ZDKeptTablesFree();
