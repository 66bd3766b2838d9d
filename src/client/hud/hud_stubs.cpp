// Stand-ins for the HUD layers until the HUD lands: nothing is drawn. Each
// body is deleted when the real function of the same name is written (a
// second definition would not link); this file goes with the last of them.
#include "hud/help_lines.h"
#include "hud/hud_prompts.h"
#include "hud/main_hud.h"
#include "hud/target_marker.h"

void DrawHudPrompts(int) {}
void DrawEliminatorTargetBox() {}
void DrawMainHud() {}
void DrawSpectatorLine() {}
void DrawHelpLines() {}
