// The help lines (hints for what the local human holds) and the
// spectator's line (whom he watches, the keys, the players without a body).
#pragma once

// The spectator's lines; the main loop calls it for a player without a human.
void DrawSpectatorLine();
// The hint lines, while the help setting is on.
void DrawHelpLines();
