// The administrators' chat commands on the host: listing players, spawning
// vehicles, the admin phone, weapons and money for the admin, the Versus map
// and game resets, replay saves, roster money, crime and bans, kicks and
// broadcast messages. Replies go out as channel-4 texts (admins only).
#pragma once

#include <cstdint>

// The admin phone's number; a new admin phone replaces every earlier one.
constexpr int32_t ADMIN_PHONE_NUMBER = 9999;
constexpr int ADMIN_PHONE_SLOT = 6;
constexpr int32_t ADMIN_CASH_GIFT = 100000;
constexpr int ADMIN_MAGAZINES = 4;
constexpr int ADMIN_BANDAGES = 2;
// "/kick": ticks the client record has before the time-out drops it.
constexpr int32_t KICK_TIMEOUT = 1200;
// "/message": the longest text passed on.
constexpr int ADMIN_MESSAGE_LENGTH = 54;
constexpr int ADMIN_REPLY_SIZE = 64;
// Versus map numbers "/setmap" accepts (1-based).
constexpr int ADMIN_VERSUS_MAPS = 32;
// The "/resetgame r" and "v" round number.
constexpr int32_t ADMIN_RESET_ROUND = 5;

// Runs every admin command whose literal begins text (player is an admin;
// the caller checked). Returns the number of commands that matched.
int RunAdminCommands(int player, const char* text);

// Shuts the client's sender out with the host loop's kick list and lets its
// record time out (KICK_TIMEOUT).
void KickClient(int client);
// Empties the host loop's kick list.
void ClearKickedClients();
