// The highest ranks of a list: the first `keep` after the selection are
// the `keep` highest of the list, in any order, and the list still holds
// every rank it held, whatever the order the ranks came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "net/rank_selection.h"

namespace rank_selection_test {

// Checks one selection of `keep` of ranks against a sort of them.
void ExpectSelection(const std::vector<uint64_t>& ranks, int keep)
{
    std::vector<uint64_t> selected = ranks;
    SelectHighestRanks(selected.data(), (int32_t)selected.size(), keep);

    std::vector<uint64_t> sorted = ranks;
    std::sort(sorted.begin(), sorted.end(), std::greater<uint64_t>());
    std::vector<uint64_t> kept(selected.begin(), selected.begin() + keep);
    std::sort(kept.begin(), kept.end(), std::greater<uint64_t>());
    ASSERT_TRUE(std::equal(kept.begin(), kept.end(), sorted.begin())) << "keep " << keep << " of " << ranks.size();
    std::vector<uint64_t> all = selected;
    std::sort(all.begin(), all.end(), std::greater<uint64_t>());
    ASSERT_EQ(all, sorted) << "keep " << keep << " of " << ranks.size();
}

// A priority above, the entry's index below, as the choice makes them.
uint64_t Rank(uint32_t priority, uint32_t index)
{
    return (uint64_t)priority << 32 | index;
}

uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

TEST(RankSelectionTest, EveryOrderOfSixRanksAndEveryCountKept)
{
    std::vector<uint64_t> ranks = {Rank(7, 0), Rank(300, 1), Rank(7, 2), Rank(0, 3), Rank(65536, 4), Rank(41, 5)};
    std::sort(ranks.begin(), ranks.end());
    int orders = 0;
    do {
        for (int keep = 1; keep < 6; keep++)
            ExpectSelection(ranks, keep);
        orders++;
    } while (std::next_permutation(ranks.begin(), ranks.end()));
    EXPECT_EQ(orders, 720);
}

struct Layout
{
    const char* name;
    uint32_t (*priority)(int k, int count, uint32_t* random);
};

const Layout LAYOUTS[] = {
    {"ascending", [](int k, int, uint32_t*) { return (uint32_t)(k * 3 + 1); }},
    {"descending", [](int k, int count, uint32_t*) { return (uint32_t)((count - k) * 5); }},
    {"all equal", [](int, int, uint32_t*) { return 256u; }},
    {"random", [](int, int, uint32_t* random) { return NextRandom(random) % 5000u; }},
    {"few values", [](int, int, uint32_t* random) { return NextRandom(random) % 3u * 1000u; }},
    {"organ pipe", [](int k, int count, uint32_t*) { return (uint32_t)std::min(k, count - k) * 7u; }},
    {"sawtooth", [](int k, int, uint32_t*) { return (uint32_t)(k % 17) * 100u; }},
    // Priorities that grew for many ticks, and a few new entries at the top.
    {"grown and new", [](int k, int, uint32_t* random) {
         return k % 29 == 5 ? 65536u + NextRandom(random) % 300u : 0x3FFFFFFFu - NextRandom(random) % 9000u;
     }},
};

TEST(RankSelectionTest, EveryLayoutEveryCountAndEveryKeepOfTheChoice)
{
    uint32_t random = 12345u;
    for (const Layout& layout : LAYOUTS)
        for (int count : {2, 3, 4, 5, 11, 16, 17, 33, 64, 65, 200, 300, 1024}) {
            SCOPED_TRACE(layout.name);
            std::vector<uint64_t> ranks((size_t)count);
            for (int k = 0; k < count; k++)
                // The index keeps equal priorities apart.
                ranks[(size_t)k] = Rank(layout.priority(k, count, &random), (uint32_t)(k * 7 % 1031));
            for (int keep : {1, 2, 10, 16, 32, count / 2, count - 2, count - 1})
                if (keep > 0 && keep < count)
                    ExpectSelection(ranks, keep);
        }
}

}  // namespace rank_selection_test
