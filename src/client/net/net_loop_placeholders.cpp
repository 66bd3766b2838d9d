/*
 * Holds the network globals that the main loop and the menus share, with just enough behaviour to
 * run without a transport. Socket calls only update the slot tables, session calls switch inGame,
 * and the update and load hooks do nothing. The browser and connect screens draw a notice or a
 * Back button that sets menuScreen. ResetNetLoopState puts the shared state back to its starting
 * values in one pass.
 */
#include "net/net_loop_placeholders.h"

#include <SDL2/SDL.h>  // the net folder does not take SDL's include path

#include <cstring>

#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "draw/gui.h"
#include "draw/text.h"

uint32_t masterAddress;
uint16_t masterPort;
int32_t loginState;
uint32_t loginTimer;
int32_t loginTicketReady;
int32_t phoneNumber;
int32_t currentConnection;
// -1 marks a slot without a socket; zero would not do, since 0 can be a real descriptor.
int clientSockets[CLIENT_SOCKET_SLOTS] = {-1, -1, -1, -1};
int32_t clientSocketOpen[CLIENT_SOCKET_SLOTS];
uint32_t serverAddress;
uint16_t serverPort;
uint64_t serverPeer;

HumanRenderState humanRenderStates[RENDER_STATE_COUNT];
Mat3 interpolatedViewBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
ClientState clientStates[CLIENT_STATE_COUNT];
int32_t maxPlayers;
char listenServerName[LISTEN_SERVER_NAME_SIZE];
int32_t hostTakesPlayers;
int32_t hostListed;
int32_t pingMs;
int32_t receivedFlags[RECEIVED_FLAG_COUNT];
int32_t joinState;
uint32_t netTimer;

int vl_ConnectMasterServer()
{
    return 0;
}

void UpdateMasterLogin() {}

void OpenClientSocket(int slot)
{
    // Only the flag changes: clientSockets[slot] stays -1, so an open flag does not promise a
    // usable descriptor. Slots outside 0 to 3 are ignored.
    if (slot >= 0 && slot < CLIENT_SOCKET_SLOTS)
        clientSocketOpen[slot] = 1;
}

void CloseClientSocket(int slot)
{
    if (slot < 0 || slot >= CLIENT_SOCKET_SLOTS)
        return;
    clientSockets[slot] = -1;
    clientSocketOpen[slot] = 0;
}

void StartGameSession()
{
    inGame = 1;
}

void LeaveGame()
{
    inGame = 0;
    // Relative mode hides and captures the cursor, so it has to end before the menus can be used
    // with the mouse.
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

void UpdateRenderInterpolation() {}

void LoadServerDatabase() {}

void ClearClientReceiveState() {}

void ResetServerList() {}

namespace {

void DrawNotAvailableScreen(int backScreen)
{
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    // Set before the button is drawn, so that Escape works as Back.
    guiLayout.nextShortcut = 41;  // Escape
    if (vl_DrawMenuButton("Back"))
        menuScreen = backScreen;
}

}  // namespace

void DrawServerBrowser()
{
    DrawNotAvailableScreen(MENU_MAIN);
}

void DrawServerListHeader()
{
    vl_ZDDrawText("Joining a server is not available yet", 512, 240, 16, TEXT_CENTER_X, 1, 1, 1, 1);
}

void DrawConnectMenu()
{
    DrawNotAvailableScreen(MENU_MAIN);
}

void DrawConnectStatus()
{
    vl_ZDDrawText("Joining a server is not available yet", 512, 240, 16, TEXT_CENTER_X, 1, 1, 1, 1);
}

void ResetNetLoopState()
{
    masterAddress = 0;
    masterPort = 0;
    loginState = 0;
    loginTimer = 0;
    loginTicketReady = 0;
    phoneNumber = 0;
    currentConnection = 0;
    for (int i = 0; i < CLIENT_SOCKET_SLOTS; i++) {
        clientSockets[i] = -1;
        clientSocketOpen[i] = 0;
    }
    serverAddress = 0;
    serverPort = 0;
    serverPeer = 0;
    std::memset(humanRenderStates, 0, sizeof humanRenderStates);
    interpolatedViewBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    std::memset(clientStates, 0, sizeof clientStates);
    // The zero fill leaves followedHuman at 0, which is a valid human index, so each record needs
    // -1 written afterwards to follow nobody.
    for (int i = 0; i < CLIENT_STATE_COUNT; i++)
        clientStates[i].followedHuman = -1;
    maxPlayers = 0;
    std::memset(listenServerName, 0, sizeof listenServerName);
    hostTakesPlayers = 0;
    hostListed = 0;
    pingMs = 0;
    std::memset(receivedFlags, 0, sizeof receivedFlags);
    joinState = 0;
    replayPlaying = 0;
    netTimer = 0;
}
