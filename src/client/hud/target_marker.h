// Marks over the 3D view at points in the world: the Eliminator mode's
// target box and the speech labels of whoever spoke recently. Drawn even
// while the rest of the HUD is hidden.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Speech labels drawn this frame per speaker (cleared at the start of each label pass).
extern int32_t humanLabelCount[256];
extern int32_t itemLabelCount[1024];

// The target box (Eliminator and Protector only), then the speech labels.
// Leaves font 2 selected.
void DrawEliminatorTargetBox();

// A point relative to the camera as the marks see it: sideways and upward
// view coordinates and the depth in front of the camera.
void ViewCoordinates(const Vec3* d, float* cx, float* cy, float* depth);
// Screen centre of a mark of the half width at direction (cx, cy) and
// radius r, held on screen: slides along the circle of 512 - half width and
// stays within y 24..552.
void PlaceMark(float cx, float cy, float r, float halfWidth, float* sx, float* sy);
// The size of a speech label of a line of the range and kind at the distance.
float SpeechLabelSize(float distance, int range, int kind);
