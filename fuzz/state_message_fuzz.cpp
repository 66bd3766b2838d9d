// Received state messages and player directories: whatever the bytes after
// the type byte, the client stays inside its player, human, talker, phone
// menu, event and directory tables. The first four bytes are taken as the
// game serial, so the fuzzer reaches the sections past the check.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/bit_stream.h"
#include "net/client_messages.h"
#include "net/net_reset.h"
#include "sim/game_tick.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ResetNetState();
        ready = true;
    }
    if (size < 1)
        return 0;
    const bool directory = (data[0] & 1) != 0;
    data += 1;
    size -= 1;
    if (size > (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE)
        size = (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE;
    std::memcpy(receiveBuffer, directory ? "7DFP\x09" : "7DFP\x05", MESSAGE_HEADER_SIZE);
    std::memcpy(receiveBuffer + MESSAGE_HEADER_SIZE, data, size);
    if (size >= 4)
        std::memcpy(&gameSerial, data, 4);
    gameTick = 0;
    BeginReading((int32_t)(size + MESSAGE_HEADER_SIZE));
    int32_t type;
    ReadBits(&type, 8);
    if (directory)
        ReadPlayerDirectory();
    else
        ApplyStateMessage();
    return 0;
}
