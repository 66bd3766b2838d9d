// The 3D world frame: every pass from the camera globals into the scene
// target.
#pragma once

// Draws the 3D frame from the camera globals into the scene target.
void RenderWorldFrame();
