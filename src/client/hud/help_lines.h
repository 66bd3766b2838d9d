// The help overlay's lines and the spectator's line.
#pragma once

// The spectator's line (who is followed, how to switch).
void DrawSpectatorLine();
// The help overlay's key lines (shown while the help setting is on).
void DrawHelpLines();
