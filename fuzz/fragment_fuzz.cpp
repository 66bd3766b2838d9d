// Fragment datagrams handed straight to the reassembly: the input is a run
// of fragments, each behind a two-byte length and a sender byte, so pieces
// of several senders interleave. A completed message never exceeds the
// pieces a sender may use, and the slots never hold more than their data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ResetNetState();
        ready = true;
    }
    ResetDatagramTransport();
    size_t at = 0;
    while (at + 3 <= size) {
        size_t n = data[at] | (data[at + 1] << 8);
        const uint8_t who = data[at + 2];
        at += 3;
        if (n > size - at)
            n = size - at;
        std::memcpy(receiveStream.data, data + at, n);
        at += n;
        senderAddress = 0x7F000001u + (who & 3);
        senderPort = (uint16_t)(1000 + (who >> 6));
        senderPeer = 0;
        const int32_t got = ReassembleFragment((int32_t)n);
        if (got < 0 || got > MAX_REASSEMBLED_SIZE)
            __builtin_trap();
        for (const FragmentSlot& s : fragmentSlots)
            if (s.size < 0 || s.size > MAX_REASSEMBLED_SIZE || s.pieceCount > MAX_FRAGMENT_PIECES)
                __builtin_trap();
    }
    return 0;
}
