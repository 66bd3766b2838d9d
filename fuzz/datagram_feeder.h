// Feeds a fuzz input to the platform packet path as a run of datagrams: each
// behind a two-byte little-endian length and a sender byte naming one of four
// peers (1..4). A length past the input's end is cut to what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_feed {

inline const uint8_t* input;
inline size_t inputLeft;

// Starts a run over one fuzz input.
inline void Begin(const uint8_t* data, size_t size)
{
    input = data;
    inputLeft = size;
}

// The packet reader hook: the next datagram of the run, 0 once it is spent.
inline int FeedDatagram(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity)
{
    if (inputLeft < 3)
        return 0;
    uint32_t n = input[0] | (input[1] << 8);
    const uint8_t who = input[2];
    input += 3;
    inputLeft -= 3;
    if (n > inputLeft)
        n = (uint32_t)inputLeft;
    if (n > capacity)
        n = capacity;
    std::memcpy(buffer, input, n);
    input += n;
    inputLeft -= n;
    *sender = 1 + (who & 3);
    *size = n;
    return n > 0;
}

}  // namespace fuzz_feed
