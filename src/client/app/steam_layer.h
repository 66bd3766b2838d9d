#pragma once

// The platform identity layer: the calls the game makes for the player's
// persona name, friends and invitations, joins through the platform,
// peer-to-peer packets and the application ticket of the master-server login.
//
// This machine has no Steam client. The layer stands in for it with a local
// identity, on by default: the persona name is the "name=" setting (or
// VELMORA_LOCAL_IDENTITY=<name> when set), the id a stable 64-bit number kept
// in the per-user folder (local-identity.txt), no friends, no peer-to-peer
// packets, and an application ticket made from the id (LOCAL_TICKET_* below),
// which a master server that accepts local tickets can check. With
// VELMORA_LOCAL_IDENTITY=off the layer is "not available": InitSteam returns
// 0, every wrapper returns 0 or does nothing, and the game runs on as it does
// without a platform (no master login, so no server list and no joining).
//
// The ticket and the other secrets here are never logged.

#include <cstdint>

constexpr int STEAM_FRIEND_CAPACITY = 1024;       // records of the friends table
constexpr int STEAM_FRIEND_NAME_SIZE = 516;       // a friend's name, NUL included
constexpr int STEAM_PERSONA_NAME_SIZE = 64;       // the player's persona name, NUL included
constexpr int STEAM_TICKET_CAPACITY = 1024;
constexpr int STEAM_FRIEND_FLAGS_IMMEDIATE = 4;

// The local application ticket: the magic "VLLT", then the 64-bit id, little
// endian (12 bytes).
constexpr int LOCAL_TICKET_SIZE = 12;
constexpr uint8_t LOCAL_TICKET_MAGIC[4] = {'V', 'L', 'L', 'T'};

#define LOCAL_IDENTITY_ENV "VELMORA_LOCAL_IDENTITY"
#define LOCAL_IDENTITY_FILE_NAME "local-identity.txt"
// The value of LOCAL_IDENTITY_ENV that turns the platform identity off.
#define LOCAL_IDENTITY_OFF "off"

// Platform session state, one record owned by the main loop's data.
struct SteamSession {
    uint64_t pendingJoin;   // a friend whose game the player chose to join; 0 none
    uint64_t lobbyId;       // last lobby created
    uint64_t p2pPeer;       // last peer that asked for a peer-to-peer session
    int connectionActive;
    int connecting;
    int sessionError;
};

// A friend as the start-up fetches it.
struct SteamFriend {
    uint64_t id;
    int32_t personaState;
    char name[STEAM_FRIEND_NAME_SIZE];
};

using SteamTicketHandler = void (*)(const uint8_t* ticket, uint32_t length);

extern int steamReady;
extern SteamSession steamSession;       // the record start-up hands to InitSteam
extern SteamSession* steamSessionRef;
extern uint8_t steamTicket[STEAM_TICKET_CAPACITY];
extern uint32_t steamTicketSize;
extern SteamTicketHandler steamTicketHandler;
// Peer-to-peer sessions are accepted only from this peer (the game being
// joined); 0 accepts none.
extern uint64_t steamExpectedPeer;

// ---- Life cycle -------------------------------------------------------------

// Keeps session; returns 1 (ready) with the local identity, 0 when it is
// turned off or its id can be neither read nor made.
int InitSteam(SteamSession* session);
// Delivers answers (the application ticket) on the main thread; once a frame.
void RunSteamCallbacks();
void ShutdownSteam();

// ---- Wrappers (0 / nothing while not ready) ---------------------------------

// Copies the persona name (at most 63 bytes and a NUL) into out; 1 when done.
int GetSteamPersonaName(char* out);
// The local user's 64-bit id into out; 1 when done.
int GetSteamUserId(uint64_t* out);
// Number of friends, never more than STEAM_FRIEND_CAPACITY (the table the
// start-up fills), so a longer list is not read past the table.
int GetSteamFriendCount(int friendFlags);
// A reported count brought into 0..STEAM_FRIEND_CAPACITY.
int ClampSteamFriendCount(int count);
// Friend index's id and name (name copied bounded to nameSize - 1 bytes);
// 1 when filled.
int GetSteamFriend(uint64_t* id, char* name, int nameSize, int index, int friendFlags);
int GetSteamPersonaState(uint64_t friendId);
int GetSteamFriendStateByIndex(int index, int friendFlags);
int GetSteamFriendRichPresence(char* out, int outSize, int index, int friendFlags, const char* key);
void InviteSteamFriend(uint64_t friendId);
void OpenSteamOverlay(const char* dialog);
void CreateSteamLobby(int maxMembers);
void SendSteamPacket(uint64_t peer, const void* data, uint32_t size);
// 1 when a packet was read (sender written only then).
int ReadSteamPacket(uint64_t* sender, void* buffer, uint32_t* size, uint32_t capacity);
void GetSteamSessionState(uint64_t peer);
// Asks for an application ticket; handler gets it inside a later
// RunSteamCallbacks. A second request replaces the first.
void RequestSteamAppTicket(SteamTicketHandler handler);

// ---- Handlers (run inside RunSteamCallbacks) --------------------------------

void OnSteamLobbyCreated(uint64_t lobbyId);
void OnSteamJoinRequested(uint64_t friendId);
// Returns 1 when the session was accepted (only from steamExpectedPeer).
int OnSteamSessionRequest(uint64_t peer);
// result 1 = OK: copies the ticket (at most STEAM_TICKET_CAPACITY bytes) and
// hands it to the handler; anything else changes nothing.
void OnSteamAppTicket(int result, const uint8_t* ticket, uint32_t length);

// ---- Local identity ---------------------------------------------------------

// Writes the local ticket for id into out (LOCAL_TICKET_SIZE bytes).
void MakeLocalTicket(uint64_t id, uint8_t* out);

// Back to "not ready", everything cleared.
void ResetSteamLayer();
