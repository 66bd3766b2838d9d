// Stand-ins for the replication until it lands: no server files, no
// client or server messages, no replays or data streams; the tick store only
// captures the live state into the interpolation ring. Each body is deleted when
// the real function of the same name is written (a second definition would
// not link); this file goes with the last of them.
#include "net/account_roster.h"
#include "net/client_messages.h"
#include "net/data_stream.h"
#include "net/listen_server.h"
#include "net/render_interpolation.h"
#include "net/tick_states.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

void ClearClientReceiveState() {}
void SendClientInput() {}
void ReceiveServerMessages() {}
// Until the replication's tick store lands: the live state goes into the
// tick's slot (skipped slots are not filled in), and an entity that has just
// appeared goes into every slot, so that no blend starts from where it was
// not.
void StoreTickState()
{
    const int slot = gameTick & TICK_STATE_MASK;
    const int before = (gameTick - 1) & TICK_STATE_MASK;
    CaptureTickState(slot);
    AdvanceWheelSpin(slot, lastStoredTick & TICK_STATE_MASK);
    const TickState& now = tickStates[slot];
    for (int h = 0; h < TICK_HUMANS; h++)
        if (now.humans[h].inUse && !tickStates[before].humans[h].inUse)
            for (int s = 0; s < TICK_STATE_SLOTS; s++)
                tickStates[s].humans[h] = now.humans[h];
    for (int v = 0; v < TICK_VEHICLES; v++)
        if (now.vehicles[v].inUse && !tickStates[before].vehicles[v].inUse)
            for (int s = 0; s < TICK_STATE_SLOTS; s++)
                tickStates[s].vehicles[v] = now.vehicles[v];
    for (int i = 0; i < TICK_ITEMS; i++)
        if (now.items[i].inUse && !tickStates[before].items[i].inUse)
            for (int s = 0; s < TICK_STATE_SLOTS; s++)
                tickStates[s].items[i] = now.items[i];
    NoteTickArrival(gameTick - lastStoredTick);
    lastStoredTick = gameTick;
}
