#include "foundation/clear_table.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Smaller tables are cleared whole: a few pages cost less than the page map
// read. The read of a table's entries takes a few microseconds, and a page
// the kernel supplies for the first time on a virtual machine tens of them,
// so from four pages on the map is read.
constexpr size_t PAGE_MAP_THRESHOLD = 16 * 1024;
// Page map entries read per call.
constexpr size_t PAGE_MAP_BATCH = 512;
// Bits of a page map entry: the page is in memory, or swapped out.
constexpr uint64_t PAGE_PRESENT = 1ull << 63;
constexpr uint64_t PAGE_SWAPPED = 1ull << 62;

int pageMapFile = -2;  // -2 not opened yet, -1 not readable

int PageMapFile()
{
    if (pageMapFile == -2)
        pageMapFile = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    return pageMapFile;
}

}  // namespace

void ZDClearTable(void* table, size_t bytes)
{
    uint8_t* begin = static_cast<uint8_t*>(table);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const int file = bytes >= PAGE_MAP_THRESHOLD ? PageMapFile() : -1;
    if (file < 0 || pageSize <= 0) {
        std::memset(begin, 0, bytes);
        return;
    }
    const uintptr_t page = (uintptr_t)pageSize;
    const uintptr_t start = (uintptr_t)begin;
    const uintptr_t end = start + bytes;
    // Whole pages only; the partial pages at both ends are always cleared.
    const uintptr_t first = (start + page - 1) / page;
    const uintptr_t last = end / page;  // one past the last whole page
    if (first >= last) {
        std::memset(begin, 0, bytes);
        return;
    }
    std::memset(begin, 0, first * page - start);
    std::memset(reinterpret_cast<void*>(last * page), 0, end - last * page);
    uint64_t entries[PAGE_MAP_BATCH];
    for (uintptr_t p = first; p < last;) {
        const size_t count = (size_t)(last - p) < PAGE_MAP_BATCH ? (size_t)(last - p) : PAGE_MAP_BATCH;
        const ssize_t got = pread(file, entries, count * sizeof(uint64_t), (off_t)(p * sizeof(uint64_t)));
        if (got != (ssize_t)(count * sizeof(uint64_t))) {
            // The map could not be read: clear the rest whole.
            std::memset(reinterpret_cast<void*>(p * page), 0, (last - p) * page);
            return;
        }
        for (size_t k = 0; k < count;) {
            if (!(entries[k] & (PAGE_PRESENT | PAGE_SWAPPED))) {
                k++;
                continue;
            }
            size_t run = k + 1;
            while (run < count && (entries[run] & (PAGE_PRESENT | PAGE_SWAPPED)))
                run++;
            std::memset(reinterpret_cast<void*>((p + k) * page), 0, (run - k) * page);
            k = run;
        }
        p += count;
    }
}
