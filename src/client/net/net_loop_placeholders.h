// What the client main loop, its start-up and the front-end menus use of the
// network transport, the master-server login and the replication code. The
// globals have their real shapes; the functions are stand-ins until those
// subsystems land (each is replaced by the real function of the same name).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int RENDER_STATE_COUNT = 256;      // one per Human
constexpr int RECEIVED_FLAG_COUNT = 256;
constexpr int CLIENT_SOCKET_SLOTS = 4;
constexpr int CLIENT_STATE_COUNT = 256;      // record 255 is the host's own listener
constexpr int HOST_CLIENT_RECORD = 255;
constexpr int VOICE_SLOTS_PER_CLIENT = 8;
constexpr int LISTEN_SERVER_NAME_SIZE = 32;
constexpr uint16_t FALLBACK_MASTER_PORT = 27592;

// ---- Master server and sockets --------------------------------------------------

extern uint32_t masterAddress;   // IPv4, host order, 0 none
extern uint16_t masterPort;
extern int32_t loginState;       // 0 none, 1 key held, 2 authenticated, -1 failed
extern uint32_t loginTimer;      // clock time of the last login request
extern int32_t loginTicketReady;
extern int32_t phoneNumber;      // the player's 7-digit number once logged in
extern int32_t currentConnection;
extern int clientSockets[CLIENT_SOCKET_SLOTS];
extern int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];
extern uint32_t serverAddress;
extern uint16_t serverPort;
extern uint64_t serverPeer;

// Asks the master's web host for its address; non-zero when one was found.
int vl_ConnectMasterServer();
// The per-frame step of the master-server login.
void UpdateMasterLogin();
// Opens the UDP socket of the slot on gamePort (stand-in: marks it open).
void OpenClientSocket(int slot);
// Closes the socket of the slot and marks it closed.
void CloseClientSocket(int slot);

// ---- Sessions ------------------------------------------------------------------------

// Begins a game (host, join or replay); sets inGame. Stand-in: sets inGame.
void StartGameSession();
// Ends the running game and clears inGame.
void LeaveGame();

// ---- Replication -------------------------------------------------------------------

struct HumanRenderState
{
    Vec3 position;
    Vec3 eyePosition;
};

// The host's view of one client: its eight voice slots and the human its
// player follows as a spectator.
struct VoiceSlot
{
    int32_t active;
    int32_t speakerPlayer;
    int32_t speakerHuman;
    int32_t relayItem;       // -1 heard directly
    float distance;
    float gain;
    int32_t spare[4];
};

struct ClientState
{
    VoiceSlot voiceSlots[VOICE_SLOTS_PER_CLIENT];
    int32_t followedHuman;
};

extern HumanRenderState humanRenderStates[RENDER_STATE_COUNT];
extern Mat3 interpolatedViewBasis;
extern ClientState clientStates[CLIENT_STATE_COUNT];
extern int32_t maxPlayers;
extern char listenServerName[LISTEN_SERVER_NAME_SIZE];
extern int32_t hostTakesPlayers;
extern int32_t hostListed;
extern int32_t pingMs;
extern int32_t receivedFlags[RECEIVED_FLAG_COUNT];
extern int32_t joinState;
extern uint32_t netTimer;

// Advances the render clock and fills humanRenderStates and
// interpolatedViewBasis for this frame.
void UpdateRenderInterpolation();
// Loads the listen server's roster, admin list and ban list.
void LoadServerDatabase();
// Clears the client's receive-state block (before a join).
void ClearClientReceiveState();

// ---- Server browser and connect screens ---------------------------------------------
// Stand-ins until the server browser lands: both screens only say that
// joining is not available yet and offer "Back" (Escape).

void ResetServerList();
void DrawServerBrowser();
void DrawServerListHeader();
void DrawConnectMenu();
void DrawConnectStatus();

// Back to the start-up state.
void ResetNetLoopState();
