// Join admission: a join request (message 2) is refused with a short text
// (message 3), left waiting while the master server's ticket has not come,
// or accepted with a player and a client record.
#pragma once

#include <cstdint>

constexpr int JOIN_NAME_BYTES = 32;
constexpr int JOIN_PASSWORD_BYTES = 32;
constexpr int SERVER_TEXT_MAX = 63;
constexpr int SERVER_TEXT_LENGTH_BITS = 6;
// Money of a player who comes back is never below this.
constexpr int32_t JOIN_MONEY_FLOOR = -10000;

// Refusal texts, in the order the checks run.
constexpr char REFUSE_VERSION[] = "Incompatible version";
constexpr char REFUSE_PASSWORD[] = "Incorrect password";
constexpr char REFUSE_CONNECTION[] = "Connection failed";
constexpr char REFUSE_BANNED[] = "You are banned from this server";
constexpr char REFUSE_FULL[] = "Server is full";

// Handles the join request at the read cursor (after the type byte) from
// the current datagram's sender.
void HandleJoinRequest();
// Sends message 3 with the text's first 63 bytes.
void SendTextMessage(uint32_t address, uint16_t port, uint64_t peer, const char* text);
// The six look fields of a looks word, each capped: gender, head, skin,
// hair colour, hair style, eyes.
void UnpackJoinLooks(int32_t looks, int32_t out[6]);
