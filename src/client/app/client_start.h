#pragma once

// The client's own start-up and shut-down around the frame loop (see
// main_loop.h): the globals they fill.

#include <cstdint>

#include "app/steam_layer.h"
#include "net/master_server.h"

constexpr uint32_t DEFAULT_MASTER_ADDRESS = 0x7F000001;  // 127.0.0.1, host order

// The player's friends as fetched at start-up (at most 1024; names bounded).
extern SteamFriend steamFriends[STEAM_FRIEND_CAPACITY];
extern int32_t steamFriendCount;
extern uint64_t steamUserId;

// The master server's address when its web host gave none: the
// VELMORA_MASTER_ADDRESS environment variable (dotted IPv4, optionally
// followed by ":port"), else 127.0.0.1. A text that is no such address
// gives 127.0.0.1.
uint32_t FallbackMasterAddress();
// The master server's port when its web host gave none: the port that
// VELMORA_MASTER_ADDRESS names after its address, else 27592.
uint16_t FallbackMasterPort();
// Points masterAddress and masterPort at the fallback master.
void UseFallbackMaster();

// Clears the splash to the background colour, draws text centred at
// (512, 160) and shows it.
void DrawStartupSplash(const char* text);

// Takes the Steam identity (name cut to 31 characters) and the friends.
void FetchSteamIdentity();

// The font slot of the menus: slot 2, or the first loaded slot when slot 2
// is not loaded (logged).
int ChooseMenuFont();

void ResetClientStartState();
