#pragma once

#include <cstddef>

// Clearing a large zero-initialised table (a static table without an
// initialiser, or a block from calloc) back to all zero bytes, touching only
// the pages the process has written to.
//
// The resets run before every test, and most tests use a few of the hundreds
// of megabytes of tables. A plain memset of a table no one has touched yet
// makes the kernel supply every page of it, which costs far more than the
// clear itself (close to a second per test process for all the tables). A
// page of such a table that was never present and never swapped out still
// reads as zero, so it is skipped; the process's own page map says which
// pages those are. Where the page map cannot be read the whole table is
// cleared.
//
// Only for memory whose untouched pages read as zero: static tables without
// an initialiser, heap blocks and the stack. An untouched page of a static
// table with an initialiser holds the initialiser, not zero.
//
//   ZDClearTable(playerVoices, sizeof playerVoices);
void ZDClearTable(void* table, size_t bytes);
