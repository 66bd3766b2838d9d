#include "foundation/kept_tables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

namespace {

struct KeptTable
{
    void* block;   // nullptr for an empty slot
    size_t bytes;
    int taken;
};

KeptTable keptTables[KEPT_TABLE_SLOTS];

// Back to all zero bytes: the whole pages inside the block are handed back to
// the system (an anonymous private page then reads as zero until written), the
// partial pages at its ends are cleared in place. Where the system refuses,
// the written pages are cleared instead.
void ZeroBlock(void* block, size_t bytes)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    uint8_t* begin = static_cast<uint8_t*>(block);
    if (pageSize <= 0) {
        ZDClearTable(begin, bytes);
        return;
    }
    const uintptr_t page = (uintptr_t)pageSize;
    const uintptr_t start = (uintptr_t)begin;
    const uintptr_t end = start + bytes;
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = end / page * page;
    if (first >= last) {
        std::memset(begin, 0, bytes);
        return;
    }
    std::memset(begin, 0, first - start);
    std::memset(reinterpret_cast<void*>(last), 0, end - last);
    if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
        ZDClearTable(reinterpret_cast<void*>(first), last - first);
}

}  // namespace

void* ZDTakeTable(size_t bytes)
{
    int empty = -1;
    for (int k = 0; k < KEPT_TABLE_SLOTS; k++) {
        KeptTable& t = keptTables[k];
        if (t.block == nullptr) {
            if (empty < 0)
                empty = k;
            continue;
        }
        if (!t.taken && t.bytes == bytes) {
            t.taken = 1;
            return t.block;
        }
    }
    void* block = std::calloc(bytes > 0 ? bytes : 1, 1);
    if (block != nullptr && empty >= 0)
        keptTables[empty] = KeptTable{block, bytes, 1};
    return block;
}

void ZDGiveBackTable(void* table)
{
    if (table == nullptr)
        return;
    for (KeptTable& t : keptTables) {
        if (t.block != table)
            continue;
        VL_ASSERT(t.taken);  // given back twice
        ZeroBlock(t.block, t.bytes);
        t.taken = 0;
        return;
    }
    std::free(table);
}

int ZDKeptTablesFree()
{
    int count = 0;
    for (const KeptTable& t : keptTables)
        count += t.block != nullptr && !t.taken;
    return count;
}
