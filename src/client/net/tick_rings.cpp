// A table no one has written yet has no memory behind it: the first touch of
// each page costs a page fault and the zeroing of a fresh page. The two
// rings below are written one entry a tick (up to 180 KB of snapshot and
// 460 KB of tick state), so a new host paid for some 150 fresh pages in each
// of its first 64 ticks and some 40 in each until its 256th. Asking the
// kernel to populate the ranges once, when the session starts, gives the
// same zero pages up front; pages already present are left as they are.
#include "net/tick_rings.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "net/client_state.h"
#include "net/state_records.h"
#include "records/render_interpolation.h"
#include "sim/game_state.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

void MakeTableResident(void* table, size_t bytes)
{
    if (bytes == 0)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uintptr_t page = pageSize > 0 ? (uintptr_t)pageSize : 4096;
    const uintptr_t start = (uintptr_t)table;
    const uintptr_t first = start / page * page;
    const uintptr_t end = (start + bytes + page - 1) / page * page;
    // The range may share its end pages with other variables: populating
    // changes no byte of them.
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0)
        return;
    // Older kernels: a write of each page's own byte value, only bytes of
    // the table itself.
    volatile uint8_t* bytesOf = static_cast<volatile uint8_t*>(table);
    for (uintptr_t p = start; p < start + bytes; p = (p / page + 1) * page) {
        volatile uint8_t* b = bytesOf + (p - start);
        *b = *b;
    }
}

void MakeTableHuge(void* table, size_t bytes)
{
    constexpr uintptr_t HUGE_PAGE = 2u << 20;
    const uintptr_t start = (uintptr_t)table;
    const uintptr_t first = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    const uintptr_t end = (start + bytes) / HUGE_PAGE * HUGE_PAGE;
    if (end <= first)
        return;
    // The advice makes the pages not yet touched come as large ones; the
    // collapse replaces those already present. Either may be refused (no
    // large pages on this system, an older kernel): the table then keeps
    // the pages it has.
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) != 0)
        return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_COLLAPSE);
}

void PrepareTickRings()
{
    MakeTableResident(tickStates, sizeof tickStates);
    if (isHost)
        PrepareSnapshotRing();
}

void PrepareSnapshotRing()
{
    MakeTableResident(worldSnapshots, sizeof worldSnapshots);
    // Every tick each client's input and snapshot touch some ten pages
    // spread over its 170 KB record, over 2,500 pages for 255 clients: more
    // than the processor's address translation caches hold, so that most
    // of them cost a walk of the page tables. The 45 MB of records on 2 MB
    // pages take two dozen entries.
    MakeTableHuge(clientStates, sizeof clientStates);
}
