// The start-up and shut-down steps of vl_ClientMain.

#include "app/client_start.h"

#include <SDL.h>
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app_main.h"
#include "app/camera.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/settings.h"
#include "app/steam_layer.h"
#include "audio/game_sounds.h"
#include "computer/computer.h"
#include "controls/escape_menu.h"
#include "foundation/clear_table.h"
#include "game/startup_loader.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "audio/voice.h"
#include "draw/font.h"
#include "draw/front_end.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/text.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/input_state.h"
#include "foundation/random.h"
#include "foundation/run_options.h"
#include "items/debris.h"
#include "models/asset_loading.h"
#include "models/world_assets.h"
#include "models/client_world.h"
#include "net/account_roster.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/session.h"
#include "net/state_messages.h"
#include "rules/game_reset.h"
#include "world/city_chunks.h"

SteamFriend steamFriends[STEAM_FRIEND_CAPACITY];
int32_t steamFriendCount;
uint64_t steamUserId;

namespace {
constexpr int PLAYER_NAME_KEEP = 31;
constexpr uint32_t LOGIN_INTERVAL_MS = 1000;
constexpr int GUI_FONT_SLOT = 2;
constexpr int32_t EDITOR_STREET_WIDTH_DEFAULT = 3;
}  // namespace

namespace {

// VELMORA_MASTER_ADDRESS split into its address and port; false when it is
// unset or no "a.b.c.d" or "a.b.c.d:port" with a port of 1 to 65535.
bool ReadMasterAddressSetting(uint32_t* address, uint16_t* port)
{
    const char* text = std::getenv(MASTER_ADDRESS_ENV);
    if (text == nullptr)
        return false;
    char host[INET_ADDRSTRLEN] = {};
    const char* colon = std::strchr(text, ':');
    const size_t hostLength = colon != nullptr ? (size_t)(colon - text) : std::strlen(text);
    if (hostLength == 0 || hostLength >= sizeof host)
        return false;
    std::memcpy(host, text, hostLength);
    in_addr a;
    if (inet_pton(AF_INET, host, &a) != 1)
        return false;
    long number = FALLBACK_MASTER_PORT;
    if (colon != nullptr) {
        char* end = nullptr;
        number = std::strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end != '\0' || number < 1 || number > 65535)
            return false;
    }
    *address = ntohl(a.s_addr);
    *port = (uint16_t)number;
    return true;
}

}  // namespace

uint32_t FallbackMasterAddress()
{
    uint32_t address = DEFAULT_MASTER_ADDRESS;
    uint16_t port = FALLBACK_MASTER_PORT;
    if (!ReadMasterAddressSetting(&address, &port))
        return DEFAULT_MASTER_ADDRESS;
    return address;
}

uint16_t FallbackMasterPort()
{
    uint32_t address = DEFAULT_MASTER_ADDRESS;
    uint16_t port = FALLBACK_MASTER_PORT;
    if (!ReadMasterAddressSetting(&address, &port))
        return FALLBACK_MASTER_PORT;
    return port;
}

void UseFallbackMaster()
{
    masterAddress = FallbackMasterAddress();
    masterPort = FallbackMasterPort();
}

void DrawStartupSplash(const char* text)
{
    if (glFunctions.p_glClear == nullptr)
        return;  // no GL context
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(BACKGROUND_COLOR[0], BACKGROUND_COLOR[1], BACKGROUND_COLOR[2], BACKGROUND_COLOR[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ZDBegin2D();
    vl_ZDDrawText(text, 512, 160, 20, TEXT_CENTER_X, 1, 1, 1, 1);
    if (mainWindow != nullptr)
        SDL_GL_SwapWindow(mainWindow);
}

// The platform's ticket reaches the master-server login through the net
// folder's hook, which cannot include this folder's platform layer.
static void StoreSteamTicket(const uint8_t* ticket, uint32_t length)
{
    StoreAppTicket(ticket, length > (uint32_t)MAX_APP_TICKET_SIZE ? -1 : (int32_t)length);
}

static void RequestTicketForLogin()
{
    RequestSteamAppTicket(StoreSteamTicket);
}

// The Escape menu's view of the platform and the shell.
static int EscapeInviteAvailable()
{
    return isHost && hostListed && steamAvailable && gameMode != GAME_MODE_PRACTICE ? 1 : 0;
}

static int EscapeFriendCount()
{
    return GetSteamFriendCount(STEAM_FRIEND_FLAGS_IMMEDIATE);
}

static int EscapeFriendAt(int index, uint64_t* id, char* name, int nameSize)
{
    return GetSteamFriend(id, name, nameSize, index, STEAM_FRIEND_FLAGS_IMMEDIATE);
}

// The Invite list's state of a friend: the persona state of the friend's id.
static int EscapeFriendState(int index)
{
    uint64_t id = 0;
    char name[STEAM_PERSONA_NAME_SIZE];
    if (!GetSteamFriend(&id, name, (int)sizeof name, index, STEAM_FRIEND_FLAGS_IMMEDIATE))
        return 0;
    return GetSteamPersonaState(id);
}

static void EscapeMuteCell(int, int index, float x, float y, float w, float h, int flags)
{
    if (index < 0 || index >= muteCandidateCount || index >= MAX_PLAYERS)
        return;
    DrawMuteCell(muteCandidates[index], x, y, w, h, flags);
}

// The host's player directory as the admin page lists it: the records of
// the last directory message that are in use.
static int EscapeDirectoryEntry(int index, char* name, int nameSize, int32_t* phone, int32_t* account)
{
    if (index < 0 || index >= PLAYER_DIRECTORY_SIZE || !playerDirectory[index].inUse || nameSize <= 0)
        return 0;
    const DirectoryEntry* e = &playerDirectory[index];
    std::snprintf(name, (size_t)nameSize, "%.*s", (int)sizeof e->name, e->name);
    *phone = e->phoneNumber;
    *account = e->accountIndex;
    return 1;
}

void InstallEscapeMenuHooks()
{
    escapeMenuHooks.inviteAvailable = EscapeInviteAvailable;
    escapeMenuHooks.friendCount = EscapeFriendCount;
    escapeMenuHooks.friendAt = EscapeFriendAt;
    escapeMenuHooks.friendState = EscapeFriendState;
    escapeMenuHooks.inviteFriend = InviteSteamFriend;
    escapeMenuHooks.drawMuteCell = EscapeMuteCell;
    escapeMenuHooks.directoryEntry = EscapeDirectoryEntry;
}

// Only a running platform layer carries the login ticket and the peer
// packets; without it they stay empty and the plain sockets serve.
static void InstallPlatformHooks()
{
    appTicketRequest = steamAvailable ? RequestTicketForLogin : nullptr;
    peerPacketSend = steamAvailable ? SendSteamPacket : nullptr;
    peerPacketRead = steamAvailable ? ReadSteamPacket : nullptr;
}

void FetchSteamIdentity()
{
    steamAvailable = GetSteamUserId(&steamUserId) ? 1 : 0;
    steamFriendCount = 0;
    if (!steamAvailable)
        return;
    char persona[STEAM_PERSONA_NAME_SIZE];
    std::memset(persona, 0, sizeof persona);
    if (GetSteamPersonaName(persona)) {
        persona[STEAM_PERSONA_NAME_SIZE - 1] = 0;
        std::memset(playerName, 0, PLAYER_NAME_KEEP + 1);
        size_t length = strnlen(persona, PLAYER_NAME_KEEP);
        std::memcpy(playerName, persona, length);
    }
    // More friends than the table holds are not read.
    int count = ClampSteamFriendCount(GetSteamFriendCount(STEAM_FRIEND_FLAGS_IMMEDIATE));
    for (int i = 0; i < count; i++) {
        SteamFriend* f = &steamFriends[i];
        std::memset(f->name, 0, sizeof f->name);
        GetSteamFriend(&f->id, f->name, (int)sizeof f->name, i, STEAM_FRIEND_FLAGS_IMMEDIATE);
        f->name[sizeof f->name - 1] = 0;
    }
    steamFriendCount = count;
}

int ChooseMenuFont()
{
    if (fontRecords[GUI_FONT_SLOT].loaded)
        return GUI_FONT_SLOT;
    // Start-up ends when no font loaded, so one that did is found here; any
    // font keeps the buttons readable where the menu's own is missing.
    for (int slot = 0; slot < FONT_SLOTS; slot++) {
        if (fontRecords[slot].loaded) {
            vl_debug_log("The menu font (slot %d) is not loaded: the menus use slot %d", GUI_FONT_SLOT, slot);
            return slot;
        }
    }
    return GUI_FONT_SLOT;
}

namespace {

// The seed, the camera and the GUI: what every start-up begins with.
void BeginClientStartup()
{
    ResetFrameCamera();
    vl_srand((uint32_t)std::time(nullptr));
    ZDResetGui();
}

// The models, textures, sounds and world tables the games need; the menus
// draw none of them. Returns 0 when the world memory could not be set up:
// its message has been shown and the program ends.
int LoadClientWorld()
{
    vl_debug_stage("Startup: load world assets, entity types and audio (0x139E90)");
    ZDCreateLibraryTextures();
    LoadWorldAssets();
    // Debris bakes the casing and chip models just built.
    TakeDebrisShapes();
    // The sounds load after the models (the audio sits above them).
    LoadGameSounds();
    TakeComputerSounds();
    vl_debug_log("Initial asset loading returned");
    // A failed world memory set-up has shown its message and ends the
    // program: nothing below may run on the missing memory and numbers.
    if (windowClosed)
        return 0;
    vl_debug_stage("Startup: prepare client world (0x13CDF0)");
    PrepareClientWorld();
    return 1;
}

// The master server, the server files, the platform identity, the client
// socket and the menu's state.
void ConnectClient()
{
    vl_debug_stage("Startup: connect to master server");
    if (vl_ConnectMasterServer() == 0)
        UseFallbackMaster();
    LoadServerDatabase();
    FetchSteamIdentity();
    InstallPlatformHooks();
    randomPairCount = 0;
    OpenClientSocket(1);
    currentConnection = 1;

    inGame = 0;
    loginTimer = vl_GetTicks() - LOGIN_INTERVAL_MS;
    guiFont = ChooseMenuFont();
    escapeState = 0;
    // The editor's street widths that every new city edge starts with.
    editorStreetWidthA = EDITOR_STREET_WIDTH_DEFAULT;
    editorStreetWidthB = EDITOR_STREET_WIDTH_DEFAULT;
    // The first frame sizes the render target to 16:9 and makes it: the
    // window may never send a size event of its own.
    windowResized = 1;
}

}  // namespace

void ClientStartup()
{
    menuOnlyFrame = 0;
    BeginClientStartup();
    LoadRemainingStartupFonts();
    DrawStartupSplash("generating");
    if (!LoadClientWorld())
        return;
    DrawStartupSplash("connecting");
    ConnectClient();
    vl_debug_stage("Startup complete: menu ready");
}

void StartClientForMenu()
{
    menuOnlyFrame = 1;
    BeginClientStartup();
    ConnectClient();
}

void FinishClientStartup()
{
    menuOnlyFrame = 0;
    // The HUD's, the signs' and the tools' fonts: the first menu frame drew
    // with the menus' own only.
    LoadRemainingStartupFonts();
    if (!LoadClientWorld())
        return;
    // The render targets and programs of the first frame were made without
    // the world's slots (the shadow mask's among them): the next frame makes
    // them again, as after a resize.
    windowResized = 1;
    vl_debug_stage("Startup complete: menu ready");
}

void ClientShutdown()
{
    if (inGame == 1) {
        LeaveGame();
        // The window goes: a kept recording that could not be written is
        // said before it does (its line is in the log).
        if (std::strncmp(replaySaveNote, "Replay not saved", 16) == 0 && !DialogsDisabled())
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Replay", replaySaveNote, mainWindow);
        replaySaveNote[0] = '\0';
    }
    CloseClientSocket(1);
    DestroyVoiceCodec();
}

void ResetClientStartState()
{
    ZDClearTable(steamFriends, sizeof steamFriends);
    steamFriendCount = 0;
    steamUserId = 0;
}
