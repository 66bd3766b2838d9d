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

// The operator's admin and ban lists (server text files): empty until read.
void LoadServerAdmins() {}
void LoadServerBans() {}

void StepReplayPlayback() {}
