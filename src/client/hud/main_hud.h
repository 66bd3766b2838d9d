// The main HUD of a running game: health, hands, money, clock and minimap.
#pragma once

// Draws the main HUD for the local player.
void DrawMainHud();
