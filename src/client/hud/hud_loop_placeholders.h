// The HUD layers that the client main loop draws in its 2D pass. Stand-ins
// with empty bodies until the HUD lands (each is replaced by the real
// function of the same name).
#pragma once

// hudHidden and hurtOverlayAlpha are kept by the game tick (sim/game_tick.h).

void DrawHudPrompts(int player);
void DrawVoiceIndicators();
void DrawEliminatorTargetBox();
void DrawMainHud();
void DrawSpectatorLine();
void DrawHelpLines();
