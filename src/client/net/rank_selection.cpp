// The selection of the highest ranks.
#include "net/rank_selection.h"

#include <algorithm>
#include <functional>

#include "foundation/invariant.h"

namespace {

// Rounds of partitions before the library's selection takes over.
constexpr int SELECTION_ROUNDS = 64;

} // namespace

// A selection by partitions, each around the middle one of three ranks.
// The partition's loop moves every rank it passes and counts the higher
// ones without a branch on the compare: the library's partition branches
// on each compare, and about half of those go the unforeseen way, which
// cost more than all the moves. Each partition leaves its pivot in its
// final place, so the range shrinks every round; ranks laid out against
// the three-way pivot could still take a round for each, so past
// SELECTION_ROUNDS the library's selection ends the work.
void SelectHighestRanks(uint64_t* ranks, int32_t count, int32_t keep)
{
    VL_ASSERT(keep > 0 && keep < count);
    uint64_t* r = ranks;
    int32_t lo = 0, hi = count;
    // Everything before lo is above everything from lo on, everything from
    // hi on below everything before hi, and lo <= keep <= hi: done once
    // keep is at either end.
    for (int round = 0; lo < keep && keep < hi; round++) {
        if (round == SELECTION_ROUNDS) {
            std::nth_element(r + lo, r + keep, r + hi, std::greater<uint64_t>());
            return;
        }
        const int32_t last = hi - 1;
        if (last == lo + 1) {
            const uint64_t a = r[lo], b = r[last];
            r[lo] = std::max(a, b);
            r[last] = std::min(a, b);
            return;
        }
        // Of the ranks at lo, mid and last, the highest goes to lo and the
        // lowest to mid; the middle one is the pivot, and last is free.
        const int32_t mid = lo + (hi - lo) / 2;
        const uint64_t a = r[lo], b = r[mid], c = r[last];
        const uint64_t high = std::max(a, b), low = std::min(a, b);
        const uint64_t second = std::max(low, c);
        r[lo] = std::max(high, second);
        r[mid] = std::min(low, c);
        const uint64_t pivot = std::min(high, second);
        // The ranks above the pivot to the front of [lo, last).
        int32_t j = lo;
        for (int32_t i = lo; i < last; i++) {
            const uint64_t x = r[i];
            r[i] = r[j];
            r[j] = x;
            j += x > pivot;
        }
        // The pivot between them and the rest.
        r[last] = r[j];
        r[j] = pivot;
        if (keep <= j)
            hi = j;
        else
            lo = j + 1;
    }
}
