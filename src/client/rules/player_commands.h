// The player command ring: what a player asks of the game (menu choices,
// text, keys to items, actions), queued on the player's record and taken
// out in order by the host's player rules.
#pragma once

#include <cstdint>

// Command kinds.
constexpr int32_t COMMAND_MENU_CHOICE = 0;
constexpr int32_t COMMAND_TEXT = 1;
constexpr int32_t COMMAND_ITEM_KEY = 2;
constexpr int32_t COMMAND_ACTION = 3;
constexpr int32_t COMMAND_BAN = 4;
constexpr int32_t COMMAND_SET_RATING = 5;

// The range a text command of the local player carries: 0 whisper, 1 say,
// 2 yell (the controls switch it).
extern int32_t speechRange;

struct PlayerCommand;

// The ring entry the player's next command fills, cleared, with the write
// index moved on; nullptr (and nothing changed) when the player is outside
// 0..255 or the ring already holds 63 unread commands.
PlayerCommand* ClaimPlayerCommand(int player);
// Appends a text command (kind 1, a = length mod 64, b = speechRange, the
// text) to the player's command ring. Players outside 0..255 are ignored.
void QueueTextCommand(int player, const char* text);
// Appends an action command (kind 3, words a, b, c).
void QueueActionCommand(int player, int32_t a, int32_t b, int32_t c);
// Number of commands waiting in the player's ring (0 outside 0..255).
int PendingCommandCount(int player);
// Posts the text events of the player's text command in ring entry `entry`:
// a chat line when the round is over or he has no living human, else speech
// at his human.
void SpeakCommandText(int player, int entry);
// The host's per-step rules of one player: takes every waiting command out
// of his ring in order and acts on it.
void UpdatePlayerRules(int player);

// speechRange back to 1 (start-up state).
void ResetPlayerCommands();
