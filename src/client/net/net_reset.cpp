/*
 * Puts the networking modules back to their start-up state by calling each one's own reset in
 * turn, from the bit stream and quantizers to the replays and chat filter. It keeps no state
 * itself, so a module that gains lasting state must have its reset reached from here, or old
 * values carry over.
 */
#include "net/net_reset.h"

#include "net/account_roster.h"
#include "net/admission.h"
#include "net/bit_stream.h"
#include "net/chat_filter.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/datagram_transport.h"
#include "net/dedicated_server.h"
#include "net/event_effects.h"
#include "net/game_event_wire.h"
#include "net/host_receive.h"
#include "net/library_sockets.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/prediction.h"
#include "net/quantizers.h"
#include "net/receive_buffer.h"
#include "net/render_interpolation.h"
#include "net/replays.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/session.h"
#include "net/snapshot_schedule.h"
#include "net/state_messages.h"
#include "net/state_records.h"
#include "net/state_reuse.h"
#include "net/world_snapshot.h"
#include "vehicles/vehicle.h"

void ResetNetState()
{
    ResetBitStream();
    ResetQuantizers();
    ResetMasterServer();
    ResetLibrarySockets();
    ResetDatagramTransport();
    ResetRenderInterpolation();
    // Sets viewHuman to -1, so the next extrapolated view starts from the head bone instead of
    // easing on from an old one.
    ResetPrediction();
    ResetClientStates();
    ResetListenServer();
    ResetHostReceive();
    ResetAdmission();
    ResetDedicatedServer();
    ResetStateMessages();
    ResetClientMessages();
    ResetDataStreams();
    ResetSession();
    ResetServerBrowser();
    ResetServerRoster();
    rosterSavesOff = 0;
    ResetReceiveBufferNote();
    ResetSnapshotRings();
    ResetSnapshotSchedule();
    ResetStateReuse();
    ResetSnapshotReceiver();
    ResetGameEventWire();
    ResetEventEffects();
    ResetReplays();
    ResetChatFilter();
    // Assigned directly, like rosterSavesOff above, not through a module's reset.
    snapshotTick = 0;
}
