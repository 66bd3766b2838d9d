// The player command ring: what a player asks of the game (menu choices,
// text, keys to items, actions), queued on the player's record.
#pragma once

#include <cstdint>

// The range a text command of the local player carries: 0 whisper, 1 say,
// 2 yell (the controls switch it).
extern int32_t speechRange;

// Appends a text command (kind 1, a = length mod 64, b = speechRange, the
// text) to the player's command ring. Players outside 0..255 are ignored.
void QueueTextCommand(int player, const char* text);

// speechRange back to 1 (start-up state).
void ResetPlayerCommands();
