// Stand-ins for the host's side of the replication until it lands: no
// server files, no host messages, no replays. Each body is deleted when
// the real function of the same name is written (a second definition would
// not link); this file goes with the last of them.
#include "net/account_roster.h"
#include "net/client_messages.h"
#include "net/data_stream.h"
#include "net/listen_server.h"
#include "net/replays.h"
#include "net/state_messages.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

void LoadServerDatabase() {}

void StepReplayPlayback() {}
void UpdateServerHeartbeat() {}
void ReceiveClientMessages() {}
void SendSnapshots() {}

// The host's directory of recently seen players; the client fills it from
// message 9. Its owner is the host's state-message writer.
DirectoryEntry playerDirectory[PLAYER_DIRECTORY_SIZE];
