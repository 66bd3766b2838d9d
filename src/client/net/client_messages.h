// A joined client's side of the game traffic: its input to the server, the
// server's messages and what arrived of them.
#pragma once

#include <cstdint>

constexpr int RECEIVED_FLAG_COUNT = 256;

extern int32_t pingMs;                               // the last measured round trip
extern int32_t receivedFlags[RECEIVED_FLAG_COUNT];   // non-zero for each of the last 256 server frames that arrived

// Sends this step's input to the server.
void SendClientInput();
// Decodes the server's datagrams.
void ReceiveServerMessages();
// Clears the client's receive-state block (before a join).
void ClearClientReceiveState();

// No ping, nothing received (start-up state).
void ResetClientMessages();
