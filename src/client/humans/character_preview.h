// The character preview of the front end's character screen.
#pragma once

// Draws the player's character with the six looks settings, rotating, in
// its own perspective viewport, and returns to 2D.
void DrawCharacterPreview();
