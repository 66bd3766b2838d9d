// The local player's first-person camera: a position and an orientation at
// his head that follow it through a damped turn rate and, on foot, turn
// toward where he aims and looks. The frame takes the orientation from here
// into cameraBasis; in a normal frame the record is filled from the
// interpolated tick states, and the two steps below recompute it from the
// human itself (for tools and tests; no frame or tick runs them).
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct LocalCameraRecord
{
    int32_t human;    // the human the camera was last placed at, -1 none
    Vec3 position;    // world units
    Mat3 basis;       // rows = the camera's axes: row 0 sideways, row 1 up
    Vec3 spin;        // turn rate as a world rotation vector, radians a step
};

extern LocalCameraRecord LocalCamera;   // one record for the whole process

// Runs the camera step `steps` times for the local player from his human's
// head bone; nothing when steps is 0 or less.
void ComputeLocalCamera(int steps);

// One camera step for the local player from his human's interpolated
// render copy (the blended tick state).
void ComputeLocalCameraFromSkeleton();

// Takes the frame's position and orientation from the interpolated tick
// states (the view that the tick store computed) into LocalCamera.
void TakeLocalCameraFromRenderState();

// Empty record (-1 human, identity basis, no spin).
void ResetLocalCamera();
