// Resetting the game: tables, level and the mode's spawns.
#pragma once

// Resets the running game (tables, level, spawns); on the host gameSerial
// advances, on a client it takes serverGameSerial.
void vl_ResetGame();
