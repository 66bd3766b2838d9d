// A joined client's side of the game traffic: its input to the server each
// step, and the server's game information, state messages and player
// directory. Only messages from the joined server are taken.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int RECEIVED_FLAG_COUNT = 256;
// Steps without game information or a state message before the client
// gives the server up (28.8 s at 16 ms a step).
constexpr int32_t SERVER_SILENCE_LIMIT = 1800;
// The same in milliseconds of the clock: a copy whose frames take seconds
// (a software renderer on a busy machine) runs few steps, and would
// otherwise stand for minutes before it gave up a server gone silent.
constexpr uint32_t SERVER_SILENCE_MS = 28800;
// A state message this many ticks older than gameTick, or more, comes from a
// server whose tick restarted and is taken; a younger one is late and dropped.
constexpr int32_t STALE_TICK_WINDOW = 10000;
// Carrying lists rebuilt after each state message: hand and body slots 0..6
// with at most two items each, containers with at most eight children.
constexpr int REBUILT_HUMAN_SLOTS = 7;
constexpr int REBUILT_SLOT_ITEMS = 2;

extern int32_t pingMs;                               // the last measured round trip
extern int32_t receivedFlags[RECEIVED_FLAG_COUNT];   // non-zero for each of the last 256 server ticks that arrived
extern int32_t silentTicks;                          // steps since the last game information or state message
extern int32_t stateArrived;                         // 1 after each applied state message; the main loop clears it
extern int32_t pingSequence;                         // +1 per input message sent

// Where the input message takes the camera from: the app's camera position
// and the human the spectator view follows (filled by the app; null sends
// zeros and none).
struct ClientViewSource
{
    const Vec3* cameraPosition;
    const int32_t* followedHuman;
};
extern ClientViewSource clientViewSource;

// Sends this step's input to the server; before the server has named this
// client's player, a message that only confirms the game.
void SendClientInput();
// Takes every pending message from the server: game information, state
// messages and the player directory; leaves the game after
// SERVER_SILENCE_LIMIT steps without game information or state.
void ReceiveServerMessages();
// Applies the state message in receiveStream (cursor after the type byte)
// when it belongs to the running game and is not stale.
void ApplyStateMessage();
// Reads message 9's 256 entries into playerDirectory.
void ReadPlayerDirectory();
// Rebuilds the hand, slot and container lists from the item links.
void RebuildCarryingLists();
// Clears the client's receive state (before a join).
void ClearClientReceiveState();

// No ping, nothing received (start-up state).
void ResetClientMessages();
