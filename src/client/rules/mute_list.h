// The mute list: the players whose voice and chat this program does not
// hear. Muting is local: nothing is sent to the host. The list holds phone
// numbers, a player's stable identity, so that a muted player stays muted
// when he leaves and comes back under another player slot; the per-slot
// flags mirror the list for the players present now and are worked out again
// whenever a player's state (with his phone number) arrives.
#pragma once

#include <cstdint>

constexpr int MUTE_PLAYER_COUNT = 256;
constexpr int MUTE_LIST_CAPACITY = 1024;

extern int32_t playerMuted[MUTE_PLAYER_COUNT];   // by player: 1 muted
extern int32_t muteList[MUTE_LIST_CAPACITY];     // phone numbers of muted players, unordered
extern int32_t muteListCount;

// Flips the player's muted flag and brings the list in line: unmuting takes
// every copy of his phone number out, muting adds it once (a full list keeps
// the flag without the number). Players outside 0..255 are ignored.
void ToggleMutePlayer(int player);

// The player's state arrived: his flag is set again exactly when his phone
// number is listed, so a rejoined player is muted under his new slot and a
// slot taken over by someone else is heard. Players outside 0..255 are
// ignored.
void RefreshPlayerMute(int player);

// Nobody muted, the list empty (start-up state; the game reset keeps both).
void ResetMuteList();
