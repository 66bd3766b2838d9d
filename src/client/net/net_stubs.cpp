// Stand-ins for the transport, the master server and the replication until
// they land: nothing is sent or received, the master server is not found,
// sockets are only marked open. A session start or leave only switches
// inGame (and the relative mouse off on leaving). Each body is deleted when
// the real function of the same name is written (a second definition would
// not link); this file goes with the last of them.
#include <SDL2/SDL.h>  // the net folder does not take SDL's include path

#include <cmath>

#include "draw/front_end.h"
#include "net/account_roster.h"
#include "net/client_messages.h"
#include "net/data_stream.h"
#include "net/datagram_transport.h"
#include "net/event_effects.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/render_interpolation.h"
#include "net/replays.h"
#include "net/session.h"
#include "net/tick_states.h"
#include "humans/human.h"
#include "rules/game_reset.h"
#include "sim/game_state.h"
#include "sim/player.h"

void StartGameSession()
{
    inGame = 1;
    // A game this program simulates starts with its reset; the local game's
    // own player is record 0.
    if (isHost) {
        vl_ResetGame();
        if (gameMode == GAME_MODE_PRACTICE || gameMode == GAME_MODE_SOLO)
            localPlayer = 0;
    }
}

void LeaveGame()
{
    inGame = 0;
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

// Until the render clock lands: each human is drawn where it stands now,
// seen from its head, looking along its heading.
void UpdateRenderInterpolation()
{
    for (int h = 0; h < RENDER_STATE_COUNT && h < MAX_HUMANS; h++) {
        if (!humans[h].inUse)
            continue;
        humanRenderStates[h].position = humans[h].bones[BONE_PELVIS].position;
        humanRenderStates[h].eyePosition = humans[h].bones[BONE_HEAD].position;
    }
    const int h = (unsigned)localPlayer < (unsigned)MAX_PLAYERS ? players[localPlayer].humanIndex : -1;
    if (h >= 0 && h < MAX_HUMANS && humans[h].inUse) {
        const float c = std::cos(humans[h].yaw);
        const float s = std::sin(humans[h].yaw);
        interpolatedViewBasis = Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    }
}
void LoadServerDatabase() {}
void ClearClientReceiveState() {}

void StepReplayPlayback() {}
void UpdateServerHeartbeat() {}
void ReceiveClientMessages() {}
void SendSnapshots() {}
void SendClientInput() {}
void ReceiveServerMessages() {}
void StoreTickState() {}
void PlayEventEffects() {}
