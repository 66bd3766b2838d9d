// The camera views of the local controls: the free view, the spectator's
// view and the replay views, and the free camera's movement.
#pragma once

#include <cstdint>
#include "records/camera_views.h"

// Moves a free camera view (0 without a local player, 2 the editor camera)
// with the movement keys and the mouse.
void MoveFreeCamera(int view);

// Moves the spectator's orbit camera (view 1) around its pivot with the
// mouse and wheel.
void MoveOrbitCamera(int view);
// Turns a zoom camera (views 2 and 3) with the mouse and zooms with the
// wheel.
void MoveZoomCamera(int view);

// The views cleared and the spectator mode 1 (start-up state).
void ResetCameraViews();
