/*
 * Defines the camera views and the spectator mode, and resets both together.
 */
#include "controls/camera_views.h"

#include <cstring>

CameraView cameraViews[CAMERA_VIEW_COUNT];
int32_t spectatorCameraMode = 1;

void ResetCameraViews()
{
    std::memset(cameraViews, 0, sizeof cameraViews);
    spectatorCameraMode = 1;
}
