// The tables the message readers and the replay player write into (the
// client's and the host's), put back to the start-up state. The targets that
// read messages call it at the start of every input, so that each input
// meets the same state and a finding reproduces from its one saved input.
#pragma once

#include "app/call_tables.h"
#include "audio/voice.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/net_reset.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace fuzz_client {

inline void ResetClientTables()
{
    // The calls up into the rules, the audio and the items, as the program's
    // start-up fills them, once per process.
    static const bool callTablesFilled = (FillCallTables(), true);
    (void)callTablesFilled;
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetVoiceState();
    ResetNetState();
}

} // namespace fuzz_client
