// The HUD's prompt layer: the notice lines (a ring of 32 that the game tick
// ages), the phone prompts, the body meter, movement and speech modes, the
// money lines, the vehicle gauges and the crosshair; it also calls the hands
// panel, the minimap and the health silhouette.
#pragma once

#include <cstdint>
#include "records/hud_notices.h"

// Draws the prompt layer for the player (the local one); -1 draws nothing.
void DrawHudPrompts(int player);

// Clears the notices and the write index (start-up and every game start).
void ResetPromptLines();
