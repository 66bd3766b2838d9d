// The highest few of a list of ranks: the snapshot choice keeps the
// highest ranks of each kind of entity every tick for every client.
#pragma once

#include <cstdint>

// Puts the highest `keep` of the count distinct ranks[0..count) first, in
// no order; the others follow, in no order. 0 < keep < count.
void SelectHighestRanks(uint64_t* ranks, int32_t count, int32_t keep);
