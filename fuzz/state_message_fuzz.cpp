// Received state messages and player directories: whatever the bytes after
// the type byte, the client stays inside its player, human, talker, phone
// menu, event and directory tables.
//
// An input is a run of messages, each behind a flag byte (bit 0: a player
// directory, else a state message) and a two-byte length, applied in order
// to a client whose tables every input starts afresh. A finding that needs
// one message after another (samples of one tick carried to the next)
// therefore lies whole in its one saved input. The first four bytes of each
// message are taken as the game serial, so the fuzzer reaches the sections
// past the check.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client_tables.h"
#include "net/bit_stream.h"
#include "net/client_messages.h"
#include "net/datagram_transport.h"
#include "sim/game_tick.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_client::ResetClientTables();
    size_t at = 0;
    while (at + 3 <= size) {
        const bool directory = (data[at] & 1) != 0;
        size_t n = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        if (n > size - at)
            n = size - at;
        const uint8_t* message = data + at;
        at += n;
        if (n > (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE)
            n = (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE;
        PutMessageHeader(receiveStream.data, directory ? MSG_PLAYER_DIRECTORY : MSG_TICK_STATE);
        std::memcpy(receiveStream.data + MESSAGE_HEADER_SIZE, message, n);
        if (n >= 4)
            std::memcpy(&gameSerial, message, 4);
        BeginReading((int32_t)(n + MESSAGE_HEADER_SIZE));
        int32_t type;
        ReadBits(&type, 8);
        if (directory)
            ReadPlayerDirectory();
        else
            ApplyStateMessage();
    }
    return 0;
}
