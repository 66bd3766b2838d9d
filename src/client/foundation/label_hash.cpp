// Label hash: reflected CRC-32 continued from a caller-given start value.
// The GUI passes window*256 + layer*65536 as the start, so equal labels in
// different windows or layers get different identifiers.

#include "foundation/hash_sort.h"

namespace {

// Entry i is i run through eight steps of: shift right by one bit, then XOR
// the polynomial if the bit shifted out was 1. Built by the compiler, so the
// table is ready before the first call on any thread.
constexpr std::array<uint32_t, CRC_TABLE_SIZE> BuildCrcTable()
{
    std::array<uint32_t, CRC_TABLE_SIZE> table{};
    for (uint32_t i = 0; i < (uint32_t)CRC_TABLE_SIZE; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1u) ? (r >> 1) ^ CRC32_POLYNOMIAL : (r >> 1);
        table[i] = r;
    }
    return table;
}

} // namespace

// Constant-initialised: the table exists before any code runs.
const std::array<uint32_t, CRC_TABLE_SIZE> crcTable = BuildCrcTable();

uint32_t ZDHashLabel(const char* text, uint32_t start)
{
    uint32_t r = start;
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p)
        r = (r >> 8) ^ crcTable[(r ^ *p) & 0xFFu];
    return ~r;
}
