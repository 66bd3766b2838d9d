// Shared set-up of the codec tests: clean tables, a message being written,
// and handing the written message to the reader as if it had arrived.
#pragma once

#include <cstdint>
#include <cstring>

#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/bit_stream.h"
#include "net/net_reset.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

inline void ResetCodecTables()
{
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetGameEvents();
    ResetNetState();
}

// Bits written after the message header.
inline int BitsWritten()
{
    return (sendStream.size - MESSAGE_HEADER_SIZE) * 8 + sendStream.writeBit;
}

// Copies the message being written into the receive buffer and reads its type.
inline void Deliver()
{
    const int32_t size = SentMessageSize();
    std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
    BeginReading(size);
    int32_t type;
    ReadBits(&type, 8);
}
