// Helpers of the fixed-table convention shared by the simulation tables.
#pragma once

#include <cstdint>
#include <cstring>

// Clears every word of a record except its leading int32 in-use word.
template <typename T>
inline void ClearAfterInUse(T* record)
{
    static_assert(sizeof(T) > sizeof(int32_t));
    std::memset(reinterpret_cast<unsigned char*>(record) + sizeof(int32_t), 0, sizeof(T) - sizeof(int32_t));
}
