// The rings the ticks write take their memory when a session starts: a
// range made resident keeps every byte and then takes writes without a
// page fault, and a freshly started host's ticks take (almost) no fresh
// pages, where they used to take a few hundred each during the rings'
// first lap.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../rules/reset_fixture.h"
#include "foundation/clock.h"
#include "game/game_tick.h"
#include "items/item_types.h"
#include "net/listen_server.h"
#include "net/session.h"
#include "net/state_records.h"
#include "net/tick_rings.h"
#include "quiet_session_calls.h"
#include "records/render_interpolation.h"
#include "sim/game_tick.h"
#include "sim/sim_calls.h"
#include "support/sanitizer_build.h"
#include "vehicles/vehicle_type_setup.h"

namespace {

constexpr size_t PAGE = 4096;
// Under the address sanitizer each checked access may also touch its shadow
// memory for the first time, which the fault counts would take for the
// table's own pages.
constexpr bool FAULTS_ARE_THE_TABLES = !ADDRESS_SANITIZER_BUILD;
constexpr size_t TABLE_PAGES = 16;

alignas(PAGE) uint8_t residentTable[TABLE_PAGES * PAGE];

// This thread's own: in a test binary that runs many tests in one process,
// threads another test left running (a sound device, a worker) fault pages
// of their own at any time.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Gives the whole pages inside [table, table + bytes) back to the kernel, as
// in a process that never wrote them: they read as zero again. Only for
// tables that hold zeros there.
void ForgetPages(void* table, size_t bytes)
{
    const uintptr_t start = (uintptr_t)table;
    const uintptr_t first = (start + PAGE - 1) / PAGE * PAGE;
    const uintptr_t last = (start + bytes) / PAGE * PAGE;
    if (last > first) {
        ASSERT_EQ(madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED), 0);
    }
}

// One byte written on each page that [offset, offset + bytes) overlaps (also
// into expected); the minor faults those writes took.
long FaultsWritingPages(size_t offset, size_t bytes, uint8_t* expected)
{
    const long before = MinorFaults();
    for (size_t p = offset / PAGE * PAGE; p < offset + bytes; p += PAGE) {
        const size_t at = p < offset ? offset : p;
        residentTable[at] = (uint8_t)(residentTable[at] + 1);
    }
    const long faults = MinorFaults() - before;
    for (size_t p = offset / PAGE * PAGE; p < offset + bytes; p += PAGE) {
        const size_t at = p < offset ? offset : p;
        expected[at] = (uint8_t)(expected[at] + 1);
    }
    return faults;
}

uint8_t Pattern(size_t i)
{
    return (uint8_t)(i * 37 + 11);
}

} // namespace

TEST(TickRingsTest, ARangeMadeResidentKeepsItsBytesAndTakesWritesWithoutFaults)
{
    ASSERT_EQ(sysconf(_SC_PAGESIZE), (long)PAGE);
    struct Case { size_t offset, bytes; } cases[] = {
        {0, TABLE_PAGES * PAGE},          // the whole table
        {100, 3 * PAGE + 5},              // neither end on a page boundary
        {PAGE - 1, 2},                    // two bytes across a boundary
        {5 * PAGE, 1},                    // one byte
        {7 * PAGE + 3000, 2 * PAGE},      // ends past a page's middle
    };
    static uint8_t expected[sizeof residentTable];
    for (const Case& c : cases) {
        // Some bytes written before (pages 2 to 4), the rest never touched:
        // not even read, since a read makes the page present too.
        ForgetPages(residentTable, sizeof residentTable);
        std::memset(expected, 0, sizeof expected);
        for (size_t i = 2 * PAGE + 17; i < 4 * PAGE + 5; i += 3)
            residentTable[i] = expected[i] = Pattern(i);

        MakeTableResident(residentTable + c.offset, c.bytes);
        const long faults = FaultsWritingPages(c.offset, c.bytes, expected);
        if (FAULTS_ARE_THE_TABLES) {
            EXPECT_EQ(faults, 0) << c.offset << "+" << c.bytes;
        }
        EXPECT_EQ(std::memcmp(residentTable, expected, sizeof expected), 0) << c.offset << "+" << c.bytes;
    }
    // Without it, a page never written faults at its first write: the count
    // above would see a missing page. (The increment reads the byte first:
    // where the kernel maps its shared zero page for that read, the write
    // faults a second time. One or two a page.)
    ForgetPages(residentTable, sizeof residentTable);
    const long faults = FaultsWritingPages(10 * PAGE + 5, 3 * PAGE, expected);
    if (FAULTS_ARE_THE_TABLES) {
        EXPECT_GE(faults, 4);
        EXPECT_LE(faults, 8);
    }
}

namespace {

constexpr size_t HUGE_SPAN = 2u << 20;
// Three large pages' worth, so that whatever its placement one whole
// aligned large page lies inside and some small pages lie outside it.
alignas(PAGE) uint8_t hugeTable[3 * HUGE_SPAN];

} // namespace

TEST(TickRingsTest, ATableOnLargePagesKeepsItsBytes)
{
    struct Case { size_t offset, bytes; } cases[] = {
        {0, sizeof hugeTable},                    // the whole table
        {PAGE * 3 + 100, 2 * HUGE_SPAN + 7},      // neither end on a boundary
        {HUGE_SPAN / 2, HUGE_SPAN / 4},           // no whole large page inside
    };
    static uint8_t expected[sizeof hugeTable];
    for (const Case& c : cases) {
        // Scattered pages written (present), the others never touched;
        // what lies outside the range is written too.
        ForgetPages(hugeTable, sizeof hugeTable);
        std::memset(expected, 0, sizeof expected);
        for (size_t i = 13; i < sizeof hugeTable; i += 7 * PAGE + 333)
            hugeTable[i] = expected[i] = Pattern(i);

        MakeTableHuge(hugeTable + c.offset, c.bytes);
        EXPECT_EQ(std::memcmp(hugeTable, expected, sizeof expected), 0) << c.offset << "+" << c.bytes;
        // And it takes writes as before.
        for (size_t i = c.offset; i < c.offset + c.bytes; i += 4099)
            hugeTable[i] = expected[i] = (uint8_t)(Pattern(i) ^ 0x5A);
        EXPECT_EQ(std::memcmp(hugeTable, expected, sizeof expected), 0) << c.offset << "+" << c.bytes;
    }
    ForgetPages(hugeTable, sizeof hugeTable);
}

namespace {

class FreshHostTest : public ResetTest
{
protected:
    void SetUp() override
    {
        ResetTest::SetUp();
        sessionCalls = QuietSessionCalls();
        vl_SetupItemTypes();
        vl_SetupVehicleTypes();
    }
};

} // namespace

// A host started with the rings as a new process has them (never written)
// runs its ticks without taking fresh pages for them: each tick writes one
// tick-state slot and one snapshot entry of a ring that is not yet round
// once.
TEST_F(FreshHostTest, AFreshHostsTicksTakeAlmostNoPageFaults)
{
    if (!FAULTS_ARE_THE_TABLES)
        GTEST_SKIP() << "page faults are counted in the normal build only";
    constexpr int SETTLE_TICKS = 20;
    constexpr int COUNTED_TICKS = 40;
    // A few pages of tables that grow, far from one a tick: the two rings'
    // first laps took some 150 a tick, one ring alone more than 30.
    constexpr long MOST_FAULTS = COUNTED_TICKS * 2;
    ForgetPages(tickStates, sizeof tickStates);
    ForgetPages(worldSnapshots, sizeof worldSnapshots);

    gameMode = GAME_MODE_PRACTICE;
    roundLength = 100000;
    Choose("sample");
    maxPlayers = 1;
    isHost = 1;
    StartGameSession();
    ASSERT_EQ(worldReady, 1);
    vl_UseScriptedClock(100000);
    for (int k = 0; k < SETTLE_TICKS; k++) {
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    const auto countedTicks = [&] {
        const int32_t firstTick = gameTick;
        const long before = MinorFaults();
        for (int k = 0; k < COUNTED_TICKS; k++) {
            vl_AdvanceScriptedClock(STEP_LENGTH_MS);
            RunGameTick(0);
        }
        EXPECT_EQ(gameTick, firstTick + COUNTED_TICKS) << "the ticks ran";
        return MinorFaults() - before;
    };
    long faults = countedTicks();
    if (faults > MOST_FAULTS) {
        // The process's count also takes in code pages the kernel dropped
        // under another process's memory pressure and reads back: once.
        std::fprintf(stderr, "retry: %ld page faults in %d ticks, counted again (pages dropped under memory pressure?)\n",
                     faults, COUNTED_TICKS);
        faults = countedTicks();
    }
    EXPECT_LE(faults, MOST_FAULTS) << faults << " page faults in " << COUNTED_TICKS << " ticks";
}
