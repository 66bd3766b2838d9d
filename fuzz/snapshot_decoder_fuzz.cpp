// Received world snapshots: whatever the bytes, the reader stays inside the
// slot table, the relevance ring, the rings and the entity tables. Every
// input starts from fresh tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client_tables.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/wire_coder.h"
#include "net/world_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_client::ResetClientTables();
    if (size > (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE)
        size = (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE;
    PutMessageHeader(receiveStream.data, MSG_TICK_STATE);
    std::memcpy(receiveStream.data + MESSAGE_HEADER_SIZE, data, size);
    BeginReading((int32_t)(size + MESSAGE_HEADER_SIZE));
    int32_t type;
    ReadBits(&type, 8);
    WireCoder c = WireReader();
    ReadWorldSnapshot(&c);
    return 0;
}
