#include "foundation/kept_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

bool KeptBytesZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i] != 0)
            return false;
    return true;
}

// 1 when the page holding p is in memory, 0 when not, -1 when it cannot be told.
int PageResident(const void* p)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    unsigned char resident = 0;
    if (mincore(reinterpret_cast<void*>((uintptr_t)p / page * page), page, &resident) != 0)
        return -1;
    return resident & 1;
}

// Sizes no other table of the program has, so that no other test's block is
// handed out here; not a multiple of the page, so both ends are partial pages.
constexpr size_t KEPT_TEST_BYTES = (5u << 20) + 4321;
constexpr size_t KEPT_OTHER_BYTES = (3u << 20) + 77;

}  // namespace

// A table given back comes back zero at the next take of its size, every
// byte of it (the partial pages at both ends and the whole pages between),
// and its written pages went back to the system in between.
TEST(KeptTables, AGivenBackTableIsTheNextTakeOfItsSizeAllZeroAndItsPagesAreFreed)
{
    uint8_t* table = static_cast<uint8_t*>(ZDTakeTable(KEPT_TEST_BYTES));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(KeptBytesZero(table, KEPT_TEST_BYTES));
    const size_t written[] = {0, 1, 4095, 4096, 70001, 1u << 20, KEPT_TEST_BYTES / 2 + 3, KEPT_TEST_BYTES - 2, KEPT_TEST_BYTES - 1};
    for (size_t o : written)
        table[o] = 0xA5;
    std::memset(table + (2u << 20), 0x3C, 1u << 20);
    const int freeBefore = ZDKeptTablesFree();

    ZDGiveBackTable(table);
    EXPECT_EQ(ZDKeptTablesFree(), freeBefore + 1);
    // Looked at before the check below reads every byte back in.
    const int resident = PageResident(table + (2u << 20) + 8192);
    if (resident >= 0) {
        EXPECT_EQ(resident, 0) << "a given-back table keeps its written pages";
    }

    uint8_t* again = static_cast<uint8_t*>(ZDTakeTable(KEPT_TEST_BYTES));
    EXPECT_EQ(again, table);
    EXPECT_EQ(ZDKeptTablesFree(), freeBefore);
    EXPECT_TRUE(KeptBytesZero(again, KEPT_TEST_BYTES));
    ZDGiveBackTable(again);
}

// A take finds only a free block of its own size: a second take while the
// first is out, or a take of another size, gets a block of its own.
TEST(KeptTables, ATakeGetsOnlyAFreeBlockOfItsOwnSize)
{
    uint8_t* first = static_cast<uint8_t*>(ZDTakeTable(KEPT_TEST_BYTES));
    uint8_t* second = static_cast<uint8_t*>(ZDTakeTable(KEPT_TEST_BYTES));
    uint8_t* other = static_cast<uint8_t*>(ZDTakeTable(KEPT_OTHER_BYTES));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(other, first);
    EXPECT_NE(other, second);
    second[KEPT_TEST_BYTES - 1] = 9;
    ZDGiveBackTable(second);
    // The other size does not take the block just given back.
    uint8_t* otherAgain = static_cast<uint8_t*>(ZDTakeTable(KEPT_OTHER_BYTES));
    EXPECT_NE(otherAgain, second);
    uint8_t* secondAgain = static_cast<uint8_t*>(ZDTakeTable(KEPT_TEST_BYTES));
    EXPECT_EQ(secondAgain, second);
    EXPECT_EQ(secondAgain[KEPT_TEST_BYTES - 1], 0);
    ZDGiveBackTable(nullptr);  // nothing to give back
    for (uint8_t* t : {first, secondAgain, other, otherAgain})
        ZDGiveBackTable(t);
}

// A block given back twice is a fault of ours: the second give-back would
// hand the table to two owners.
TEST(KeptTablesDeathTest, ATableGivenBackTwiceStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* table = ZDTakeTable(KEPT_OTHER_BYTES + 1);
            ZDGiveBackTable(table);
            ZDGiveBackTable(table);
        },
        "taken");
}
