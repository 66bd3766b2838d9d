// Starting and leaving a game session (host, join or replay).
#pragma once

// Begins a game (host, join or replay); sets inGame.
void StartGameSession();
// Ends the running game and clears inGame.
void LeaveGame();
// Cleans the player's name in place: no '/', no leading or trailing blanks,
// "Noname" when nothing is left, always NUL-terminated.
void SanitizePlayerName(int player);
