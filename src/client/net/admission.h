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

// Wrong join passwords a guesser (the account of a ticket, or a platform
// peer) may try before its joins are refused for a while (receive calls),
// whatever password they carry; the guess table remembers this many
// guessers.
constexpr int32_t PASSWORD_GUESS_LIMIT = 5;
constexpr int32_t PASSWORD_GUESS_COOLDOWN = 3600;
constexpr int PASSWORD_GUESSERS = 64;

// Refusal texts, in the order the checks run.
constexpr char REFUSE_VERSION[] = "Incompatible version";
constexpr char REFUSE_PASSWORD[] = "Incorrect password";
constexpr char REFUSE_CONNECTION[] = "Connection failed";
constexpr char REFUSE_BANNED[] = "You are banned from this server";
constexpr char REFUSE_FULL[] = "Server is full";
// A sender past the wrong-password limit, with the whole seconds left.
constexpr char REFUSE_PASSWORD_LOCK_FORMAT[] = "Too many wrong passwords: try again in %d s";

// Handles the join request at the read cursor (after the type byte) from
// the current datagram's sender.
void HandleJoinRequest();
// Sends message 3 with the text's first 63 bytes.
void SendTextMessage(uint32_t address, uint16_t port, uint64_t peer, const char* text);
// The wrong-password count of an account (peer 0) or of a platform peer
// (account 0) in the guess table (tests).
int32_t PasswordGuesses(int32_t accountId, uint64_t peer);
// Counts one receive call for the guess cooldown.
void AgeAdmission();
// Forgets every sender's guesses (start-up state).
void ResetAdmission();
// The six look fields of a looks word, each capped: gender, head, skin,
// hair colour, hair style, eyes.
void UnpackJoinLooks(int32_t looks, int32_t out[6]);
