// The join request a client sends to a game server, written into the send
// buffer (send it with SentMessageSize() bytes).
#pragma once

#include <cstdint>
#include <cstdio>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/server_browser.h"

inline void WriteJoinRequest(int32_t account, int32_t token, const char* name, int32_t phone,
                             const char* password = "", int32_t version = PROTOCOL_VERSION,
                             int32_t dataVersion = DATA_VERSION, int32_t looks = 0)
{
    BeginMessage(MSG_JOIN_REQUEST);
    char wireName[PLAYER_NAME_WIRE_SIZE] = {};
    std::snprintf(wireName, sizeof wireName, "%s", name);
    char wirePassword[32] = {};
    std::snprintf(wirePassword, sizeof wirePassword, "%s", password);
    WriteBits(&version, 8);
    WriteBytes(&account, 4, 1);
    WriteBytes(&token, 4, 1);
    WriteBytes(wireName, 1, sizeof wireName);
    WriteBytes(&looks, 4, 1);
    WriteBytes(wirePassword, 1, sizeof wirePassword);
    WriteBits(&dataVersion, 8);
    WriteBytes(&phone, 4, 1);
}
