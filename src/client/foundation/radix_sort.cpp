// The shared radix sort: entry indices ordered by unsigned 32-bit keys in four
// stable counting passes, least significant byte first. No comparisons and no
// allocation; the arrays are global and reused by every caller, so a caller
// reads sortOrder before anything else sorts.

#include "foundation/hash_sort.h"

#include <cstring>

int sortCount = 0;
uint32_t sortKeys[SORT_KEY_CAPACITY];
int sortOrder[SORT_ORDER_CAPACITY];

namespace {

constexpr int RADIX_BUCKETS = 256;
constexpr int RADIX_PASSES = 4;

int sortWork[SORT_ORDER_CAPACITY];       // the order before the current pass
int radixHistogram[RADIX_PASSES][RADIX_BUCKETS];  // per pass, counts of each byte value
int radixOffsets[RADIX_BUCKETS];

} // namespace

int ZDRadixSortKeys()
{
    // The order list has room for SORT_MAX_COUNT entries and the end mark; a
    // larger count would write past it, so it orders the first entries only.
    int count = sortCount;
    if (count < 0)
        count = 0;
    if (count > SORT_MAX_COUNT)
        count = SORT_MAX_COUNT;

    for (int i = 0; i < count; ++i)
        sortOrder[i] = i;

    // All four byte histograms in one look at the keys. A pass whose byte is
    // the same in every key would keep the order as it is (the passes are
    // stable), so it is skipped: small keys such as priorities sort in one
    // or two passes instead of four.
    std::memset(radixHistogram, 0, sizeof(radixHistogram));
    for (int i = 0; i < count; ++i) {
        const uint32_t key = sortKeys[i];
        ++radixHistogram[0][key & 0xFFu];
        ++radixHistogram[1][(key >> 8) & 0xFFu];
        ++radixHistogram[2][(key >> 16) & 0xFFu];
        ++radixHistogram[3][key >> 24];
    }
    for (int pass = 0; pass < RADIX_PASSES; ++pass) {
        const int shift = pass * 8;
        const int* histogram = radixHistogram[pass];
        if (count == 0 || histogram[(sortKeys[0] >> shift) & 0xFFu] == count)
            continue;
        for (int i = 0; i < count; ++i)
            sortWork[i] = sortOrder[i];
        radixOffsets[0] = 0;
        for (int b = 1; b < RADIX_BUCKETS; ++b)
            radixOffsets[b] = radixOffsets[b - 1] + histogram[b - 1];
        for (int i = 0; i < count; ++i) {
            const int entry = sortWork[i];
            sortOrder[radixOffsets[(sortKeys[entry] >> shift) & 0xFFu]++] = entry;
        }
    }
    sortOrder[count] = -1;
    return count;
}
