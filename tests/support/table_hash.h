// A 64-bit FNV-1a hash of a table's bytes: the tests that pin a simulation
// bit for bit compare it with the hash the unchanged code gave.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t HashTableBytes(const void* table, size_t bytes, uint64_t hash = 14695981039346656037ull)
{
    const unsigned char* p = static_cast<const unsigned char*>(table);
    for (size_t i = 0; i < bytes; i++) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
