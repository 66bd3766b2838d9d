// Received data-stream records followed by their application: no record
// keeps a target or length outside the item tables, and applying writes
// only inside the items. Every input starts from fresh records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "items/item.h"
#include "net/bit_stream.h"
#include "net/data_stream.h"
#include "net/datagram_transport.h"
#include "net/wire_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The records, and the items that applying them writes into.
    ResetDataStreams();
    ResetItemTables();
    if (size < 2)
        return 0;
    const int record = (data[0] | data[1] << 8) % MAX_DATA_STREAMS;
    data += 2;
    size -= 2;
    if (size > (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE)
        size = (size_t)MESSAGE_BUFFER_SIZE - MESSAGE_HEADER_SIZE;
    PutMessageHeader(receiveStream.data, MSG_TICK_STATE);
    std::memcpy(receiveStream.data + MESSAGE_HEADER_SIZE, data, size);
    BeginReading((int32_t)(size + MESSAGE_HEADER_SIZE));
    int32_t type;
    ReadBits(&type, 8);
    WireCoder c = WireReader();
    while (ReadDataStream(&c, record) && !MessageReadFailed()) {
        const DataStream& d = dataStreams[record];
        if (d.inUse && (d.kind == 0 || d.kind == 1) && (d.target < 0 || d.target >= 1024 || d.length > 64))
            __builtin_trap();
    }
    ApplyDataStreams();
    return 0;
}
