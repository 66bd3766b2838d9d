// Received datagrams fed through the platform packet path: the input is a
// run of datagrams, each behind a two-byte length and a sender byte. Whatever
// they hold, whole messages and fragments are filed inside their slots, a
// delivered message fits the receive buffer and starts with its magic, and
// reads driven by the input never pass the message's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"

namespace {

const uint8_t* input;
size_t inputLeft;

int FeedDatagram(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ResetNetState();
        ready = true;
    }
    ResetDatagramTransport();
    peerPacketRead = FeedDatagram;
    input = data;
    inputLeft = size;
    int32_t got;
    while ((got = ReceivePacket()) > 0) {
        if (got > MESSAGE_BUFFER_SIZE || std::memcmp(receiveBuffer, "7DFP", 4) != 0)
            __builtin_trap();
        // Read the message as a decoder would, with widths taken from it.
        int32_t v;
        for (int i = 0; i < 64; i++) {
            const int n = (receiveBuffer[(5 + i) % got] % 33);
            if (i % 5 == 4) {
                uint8_t raw[16];
                ReadBytes(raw, 1, n % 17);
            } else {
                ReadBits(&v, n);
            }
            if ((int64_t)readPos * 8 + readBitPos > (int64_t)receiveSize * 8)
                __builtin_trap();
        }
    }
    return 0;
}
