// Received event sections: every event stays inside its ring slot, and an
// event that names anything outside its table is stored as skipped. Every
// input starts from a fresh ring.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/game_event_wire.h"
#include "net/wire_coder.h"
#include "sim/game_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The ring and its write index are all the section reads and writes.
    ResetGameEvents();
    if (size > (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE)
        size = (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE;
    PutMessageHeader(receiveStream.data, MSG_TICK_STATE);
    std::memcpy(receiveStream.data + MESSAGE_HEADER_SIZE, data, size);
    BeginReading((int32_t)(size + MESSAGE_HEADER_SIZE));
    int32_t type;
    ReadBits(&type, 8);
    WireCoder c = WireReader();
    const int32_t before = gameEventWrite;
    ReadStateEvents(&c);
    for (int32_t i = before; i != gameEventWrite; i = NextGameEventIndex(i)) {
        const GameEvent& e = gameEvents[i];
        if (e.type < 0 || e.type > EVENT_SKIPPED)
            __builtin_trap();
        if (e.type == EVENT_MISSION_TEXT && (e.args[2] < 0 || e.args[2] > 64 || (e.args[0] & 15) >= 6))
            __builtin_trap();
    }
    return 0;
}
