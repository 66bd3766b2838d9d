#include "foundation/clear_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t TABLE_BYTES = 4 << 20;
alignas(4096) uint8_t table[TABLE_BYTES];

bool AllZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i] != 0)
            return false;
    return true;
}

// 1 when the page holding p is in memory or swapped out (the page map is
// readable), 0 when it was never touched, -1 when the map cannot be read.
int PageTouched(const void* p)
{
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    uint64_t entry = 0;
    const off_t offset = (off_t)((uintptr_t)p / (uintptr_t)sysconf(_SC_PAGESIZE) * sizeof entry);
    const ssize_t got = pread(fd, &entry, sizeof entry, offset);
    close(fd);
    if (got != (ssize_t)sizeof entry)
        return -1;
    return (entry & (3ull << 62)) ? 1 : 0;
}

// Every written byte is zero again, the bytes just outside the cleared range
// keep their values, and a page nobody touched stays untouched.
TEST(ClearTable, ClearsWrittenPagesAndLeavesUntouchedOnes)
{
    const size_t offsets[] = {0, 1, 4095, 4096, 70000, 1 << 20, TABLE_BYTES / 2 + 3, TABLE_BYTES - 1};
    for (size_t o : offsets)
        table[o] = 0xA5;
    uint8_t* untouched = table + 3 * (1 << 20);  // 3 MB in: no offset above lands on its page
    ZDClearTable(table, TABLE_BYTES);
    // Looked at before the check below reads every byte.
    const int touched = PageTouched(untouched);
    if (touched >= 0) {
        EXPECT_EQ(touched, 0) << "the clear made the kernel supply an untouched page";
    }
    EXPECT_TRUE(AllZero(table, TABLE_BYTES));
}

// A table of a few dozen pages, the size of many reset at the start, is
// cleared by its page map too. Its own table: no other test reads it.
TEST(ClearTable, ATableOfAFewPagesLeavesItsUntouchedPages)
{
    alignas(4096) static uint8_t midTable[64 << 10];
    midTable[10] = 3;
    midTable[sizeof midTable - 1] = 4;
    ZDClearTable(midTable, sizeof midTable);
    const int touched = PageTouched(midTable + (32 << 10));
    if (touched >= 0) {
        EXPECT_EQ(touched, 0) << "the clear made the kernel supply an untouched page";
    }
    EXPECT_TRUE(AllZero(midTable, sizeof midTable));
}

TEST(ClearTable, UnalignedRangeKeepsItsNeighbours)
{
    std::memset(table, 0x11, 3 * 4096);
    ZDClearTable(table + 5, 3 * 4096 - 9);
    EXPECT_EQ(table[4], 0x11);
    EXPECT_TRUE(AllZero(table + 5, 3 * 4096 - 9));
    EXPECT_EQ(table[3 * 4096 - 4], 0x11);
    ZDClearTable(table, TABLE_BYTES);
}

TEST(ClearTable, HeapBlocksAndSmallTables)
{
    const size_t bytes = 2 << 20;
    uint8_t* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
    ASSERT_NE(block, nullptr);
    block[12345] = 1;
    block[bytes - 1] = 2;
    ZDClearTable(block, bytes);
    EXPECT_TRUE(AllZero(block, bytes));
    std::free(block);

    uint8_t small[100];
    std::memset(small, 7, sizeof small);
    ZDClearTable(small, sizeof small);
    EXPECT_TRUE(AllZero(small, sizeof small));
}

}  // namespace
