// Platform identity layer: not available, or a local identity.
#include "app/steam_layer.h"

#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/settings_values.h"
#include "foundation/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

int steamReady = 0;
SteamSession steamSession;
SteamSession* steamSessionRef = nullptr;
uint8_t steamTicket[STEAM_TICKET_CAPACITY];
uint32_t steamTicketSize = 0;
SteamTicketHandler steamTicketHandler = nullptr;
uint64_t steamExpectedPeer = 0;

namespace {

char localPersonaName[STEAM_PERSONA_NAME_SIZE];
uint64_t localUserId = 0;
int ticketRequested = 0;

constexpr int PATH_SIZE = 1024;

uint64_t RandomId()
{
    uint64_t id = 0;
    for (int tries = 0; tries < 4 && id == 0; tries++) {
        if (getrandom(&id, sizeof id, 0) != (ssize_t)sizeof id)
            id = 0;
    }
    return id;
}

// The id kept in the per-user folder, made on first use. 0 when it can
// neither be read nor made.
uint64_t LoadOrMakeLocalId()
{
    char path[PATH_SIZE];
    int n = std::snprintf(path, sizeof path, "%s/%s", profileDir, LOCAL_IDENTITY_FILE_NAME);
    if (n <= 0 || n >= (int)sizeof path)
        return 0;
    LoadTextFile(path);
    uint64_t id = 0;
    if (SeekTextKey("id="))
        id = ReadTextUInt64();
    textCursor = 0;
    if (id != 0)
        return id;
    id = RandomId();
    if (id == 0)
        return 0;
    char line[64];
    const int k = std::snprintf(line, sizeof line, "id=%llu\r\n", (unsigned long long)id);
    // The new id serves this session either way; when it cannot be kept,
    // the player is someone else to the servers at the next start.
    if (!ZDSaveFile(path, line, (size_t)k, SAVE_MODE_PRIVATE))
        vl_debug_log("The local identity could not be kept in %s: it will change at the next start", path);
    return id;
}

void CopyBounded(char* out, int outSize, const char* text)
{
    if (!out || outSize <= 0)
        return;
    size_t n = text ? strnlen(text, (size_t)outSize - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

void MakeLocalTicket(uint64_t id, uint8_t* out)
{
    std::memcpy(out, LOCAL_TICKET_MAGIC, 4);
    for (int i = 0; i < 8; i++)
        out[4 + i] = (uint8_t)(id >> (8 * i));
}

int InitSteam(SteamSession* session)
{
    steamSessionRef = session;
    const char* name = std::getenv(LOCAL_IDENTITY_ENV);
    if (name && std::strcmp(name, LOCAL_IDENTITY_OFF) == 0)
        return 0;
    // The player's own name setting, unless the environment names someone.
    if (!name || !name[0])
        name = playerName;
    uint64_t id = LoadOrMakeLocalId();
    if (id == 0)
        return 0;
    CopyBounded(localPersonaName, STEAM_PERSONA_NAME_SIZE, name);
    localUserId = id;
    steamReady = 1;
    return 1;
}

void RunSteamCallbacks()
{
    if (!steamReady)
        return;
    if (ticketRequested) {
        ticketRequested = 0;
        uint8_t ticket[LOCAL_TICKET_SIZE];
        MakeLocalTicket(localUserId, ticket);
        OnSteamAppTicket(1, ticket, LOCAL_TICKET_SIZE);
    }
}

void ShutdownSteam()
{
    steamReady = 0;
    ticketRequested = 0;
}

int GetSteamPersonaName(char* out)
{
    if (!steamReady || !out)
        return 0;
    CopyBounded(out, STEAM_PERSONA_NAME_SIZE, localPersonaName);
    return 1;
}

int GetSteamUserId(uint64_t* out)
{
    if (!steamReady || !out)
        return 0;
    *out = localUserId;
    return 1;
}

int GetSteamFriendCount(int friendFlags)
{
    (void)friendFlags;
    if (!steamReady)
        return 0;
    // A local identity has no friends.
    return ClampSteamFriendCount(0);
}

int ClampSteamFriendCount(int count)
{
    if (count < 0)
        return 0;
    return count > STEAM_FRIEND_CAPACITY ? STEAM_FRIEND_CAPACITY : count;
}

int GetSteamFriend(uint64_t* id, char* name, int nameSize, int index, int friendFlags)
{
    (void)id;
    (void)name;
    (void)nameSize;
    (void)friendFlags;
    if (!steamReady || index < 0 || index >= GetSteamFriendCount(friendFlags))
        return 0;
    return 0;
}

int GetSteamPersonaState(uint64_t friendId)
{
    (void)friendId;
    return 0;
}

int GetSteamFriendStateByIndex(int index, int friendFlags)
{
    (void)index;
    (void)friendFlags;
    return 0;
}

int GetSteamFriendRichPresence(char* out, int outSize, int index, int friendFlags, const char* key)
{
    (void)out;
    (void)outSize;
    (void)index;
    (void)friendFlags;
    (void)key;
    return 0;
}

void InviteSteamFriend(uint64_t friendId) { (void)friendId; }

void OpenSteamOverlay(const char* dialog) { (void)dialog; }

void CreateSteamLobby(int maxMembers) { (void)maxMembers; }

void SendSteamPacket(uint64_t peer, const void* data, uint32_t size)
{
    // No peer-to-peer transport with a local identity.
    (void)peer;
    (void)data;
    (void)size;
}

int ReadSteamPacket(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity)
{
    (void)sender;
    (void)buffer;
    (void)size;
    (void)capacity;
    return 0;
}

void GetSteamSessionState(uint64_t peer) { (void)peer; }

void RequestSteamAppTicket(SteamTicketHandler handler)
{
    if (!steamReady)
        return;
    steamTicketHandler = handler;
    ticketRequested = 1;
}

void OnSteamLobbyCreated(uint64_t lobbyId)
{
    if (steamSessionRef)
        steamSessionRef->lobbyId = lobbyId;
}

void OnSteamJoinRequested(uint64_t friendId)
{
    if (steamSessionRef)
        steamSessionRef->pendingJoin = friendId;
}

int OnSteamSessionRequest(uint64_t peer)
{
    if (steamSessionRef)
        steamSessionRef->p2pPeer = peer;
    return peer != 0 && peer == steamExpectedPeer;
}

void OnSteamAppTicket(int result, const uint8_t* ticket, uint32_t length)
{
    if (result != 1 || !ticket)
        return;
    if (length > (uint32_t)STEAM_TICKET_CAPACITY)
        length = STEAM_TICKET_CAPACITY;
    std::memcpy(steamTicket, ticket, length);
    steamTicketSize = length;
    if (steamTicketHandler)
        steamTicketHandler(steamTicket, steamTicketSize);
}

void ResetSteamLayer()
{
    steamReady = 0;
    std::memset(&steamSession, 0, sizeof steamSession);
    steamSessionRef = nullptr;
    std::memset(steamTicket, 0, sizeof steamTicket);
    steamTicketSize = 0;
    steamTicketHandler = nullptr;
    steamExpectedPeer = 0;
    localPersonaName[0] = 0;
    localUserId = 0;
    ticketRequested = 0;
}
