// The camera views of the local controls (the editor uses view 2).
#pragma once

#include <cstdint>

constexpr int CAMERA_VIEW_COUNT = 4;

// Camera view numbers that MoveFreeCamera takes.
constexpr int CAMERA_VIEW_FREE = 0;
constexpr int CAMERA_VIEW_EDITOR = 2;

// Free view 0, spectator view 1, replay views 2 and 3 (the editor uses 2).
struct CameraView
{
    float x, y, z;
    float yaw;
    float pitch;
    float distance;        // view 1: pull-back; views 2 and 3: zoom amount
    float distanceTarget;  // what the wheel sets; distance eases toward it
};

extern CameraView cameraViews[CAMERA_VIEW_COUNT];   // by view number
extern int32_t spectatorCameraMode;   // 1 free, 2 and 3 follow modes
