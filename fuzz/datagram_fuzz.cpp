// Received datagrams fed through the platform packet path: the input is a
// run of datagrams, each behind a two-byte length and a sender byte. Whatever
// they hold, whole messages and fragments are filed inside their slots, a
// delivered message fits the receive buffer and starts with its magic, and
// reads driven by the input never pass the message's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "datagram_feeder.h"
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
    peerPacketRead = fuzz_feed::FeedDatagram;
    fuzz_feed::Begin(data, size);
    int32_t got;
    while ((got = ReceivePacket()) > 0) {
        if (got > MESSAGE_BUFFER_SIZE || !HasMessageMagic(receiveStream.data))
            __builtin_trap();
        // Read the message as a decoder would, with widths taken from it.
        int32_t v;
        for (int i = 0; i < 64; i++) {
            const int n = (receiveStream.data[(5 + i) % got] % 33);
            if (i % 5 == 4) {
                uint8_t raw[16];
                ReadBytes(raw, 1, n % 17);
            } else {
                ReadBits(&v, n);
            }
            if ((int64_t)receiveStream.readPos * 8 + receiveStream.readBit > (int64_t)receiveStream.size * 8)
                __builtin_trap();
        }
    }
    return 0;
}
