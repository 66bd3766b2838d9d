// What the front end uses of the human code. Stand-in until the character
// models land.
#pragma once

// Draws the player's character with the six looks settings, rotating, in
// its own perspective viewport, and returns to 2D. Stand-in: draws nothing.
void DrawCharacterPreview();
