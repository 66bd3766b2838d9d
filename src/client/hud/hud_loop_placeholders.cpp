#include "hud/hud_loop_placeholders.h"

#include <cstdint>

// Declared in sim/game_tick.h (the game tick toggles and fades them).
int32_t hudHidden;
float hurtOverlayAlpha;

void DrawHudPrompts(int) {}
void DrawVoiceIndicators() {}
void DrawEliminatorTargetBox() {}
void DrawMainHud() {}
void DrawSpectatorLine() {}
void DrawHelpLines() {}
