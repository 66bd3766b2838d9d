// The rings the game tick writes one entry of each tick: the tick states
// (every session) and the host's world snapshots. Their memory is made
// resident when a session starts, so that the first lap of each ring does
// not pay the kernel for fresh pages inside the ticks.
#pragma once

#include <cstddef>

// Makes every page of table resident and writable, leaving every byte as
// it was. Falls back to touching each page where the kernel cannot
// populate a range.
void MakeTableResident(void* table, size_t bytes);
// Asks the kernel to back the 2 MB-aligned part of table with 2 MB pages,
// those already present too, leaving every byte as it was. Nothing
// changes where the system refuses.
void MakeTableHuge(void* table, size_t bytes);
// A session's rings: tickStates, and worldSnapshots when this program hosts.
void PrepareTickRings();
// The host's snapshot ring alone (a dedicated server stores no tick
// states), and the client records on large pages (MakeTableHuge).
void PrepareSnapshotRing();
