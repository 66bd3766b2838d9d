// The target marker of the Eliminator mode and the speech labels.
#pragma once

// The box around the Eliminator's target.
void DrawEliminatorTargetBox();
