// The host's messages to its clients each tick: game information (type 6)
// until a client has confirmed the running game, then the state message
// (type 5: round, own player and human, world snapshot, voice, events), and
// every 128 ticks the player directory (type 9) to administrators.
#pragma once

#include <cstdint>

constexpr int PLAYER_DIRECTORY_SIZE = 256;
constexpr int32_t DIRECTORY_ENTRY_TTL = 3600;
constexpr int32_t DIRECTORY_TICK_MASK = 127;
constexpr int PLAYER_DIRECTORY_NAME_SIZE = 32;
constexpr int STATE_VOICE_PACKETS = 4;
constexpr int32_t PRICE_LIST_MENU = 10;

// One recently seen player (the administrators' list).
struct DirectoryEntry
{
    int32_t inUse;
    int32_t ttl;             // ticks left on the host
    int32_t accountIndex;
    char name[PLAYER_DIRECTORY_NAME_SIZE];
    int32_t phoneNumber;
};

extern DirectoryEntry playerDirectory[PLAYER_DIRECTORY_SIZE];
// The replay recorder's frame of this tick, called by SendSnapshots after
// the snapshot ring entry is stored: RecordReplayFrame (tests may replace
// it; null records nothing).
extern void (*replayFrameRecorder)();

// Ages the directory and refreshes the entries of the connected clients.
void UpdatePlayerDirectory();
// The first unused directory entry, -1 when all are used.
int FindFreeDirectoryEntry();
// Builds message 9 and sends it to client k.
void SendPlayerDirectory(int k);
// Builds message 6 (game information) in the send buffer.
void WriteGameInformation();
// Builds message 5 (state) for client k in the send buffer; its
// viewpoint is set first.
void WriteStateMessage(int k);

// The voice section of client k's state message (player p): his voice
// slots as the routing leaves them, each with its speaker's last
// STATE_VOICE_PACKETS packets.
void WriteVoiceSection(int k, int p);
// A send step's voice pass: between the two, a speaker's packets after the
// first are written once and copied into the other listeners' messages.
// The speakers' voice records must not change inside it.
void BeginVoiceSections();
void EndVoiceSections();

// No directory entries, no recorder (start-up state).
void ResetStateMessages();
