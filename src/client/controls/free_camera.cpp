// The free, orbit and zoom cameras.
#include "controls/free_camera.h"

#include <cmath>

#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "foundation/input_state.h"
#include "foundation/invariant.h"
#include "foundation/settings_values.h"

// Pitch beyond which the limited movers hold the view (compared in double so
// that a pitch already held at the float nearest pi/2 stays there).
constexpr double PITCH_LIMIT = 1.570796326795;
constexpr float HALF_PI_FLOAT = 1.5707964f;

const FreeCameraRules FREE_CAMERA_RULES = {0.125f, 16.0f, 1, 1, 0, 0, 0};
const FreeCameraRules ORBIT_CAMERA_RULES = {0.25f, 0.25f, 0, 0, 1, 1, 1};
const FreeCameraRules ZOOM_CAMERA_RULES = {0.25f, 0.25f, 0, 1, 1, 0, 0};

static float ClampFloat(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void MoveCameraView(int view, const FreeCameraRules* rules)
{
    VL_ASSERT_INDEX(view, CAMERA_VIEW_COUNT);
    CameraView* c = &cameraViews[view];

    // Speed.
    float s = FREE_CAMERA_SPEED;
    const bool fast = keyDown[FREE_CAMERA_KEY_FAST] != 0;
    if (fast)
        s = FREE_CAMERA_FAST_SPEED;
    if (keyDown[FREE_CAMERA_KEY_SLOW])
        s *= fast ? rules->slowFastFactor : rules->slowFactor;

    // Movement: each key on its own, in this order, with the current yaw.
    const float sinYaw = std::sin(c->yaw);
    const float cosYaw = std::cos(c->yaw);
    if (keyDown[FREE_CAMERA_KEY_FORWARD]) {
        c->x += sinYaw * s;
        c->z -= cosYaw * s;
    }
    if (keyDown[FREE_CAMERA_KEY_BACK]) {
        c->x -= sinYaw * s;
        c->z += cosYaw * s;
    }
    if (keyDown[FREE_CAMERA_KEY_LEFT]) {
        c->x -= cosYaw * s;
        c->z -= sinYaw * s;
    }
    if (keyDown[FREE_CAMERA_KEY_RIGHT]) {
        c->x += cosYaw * s;
        c->z += sinYaw * s;
    }
    if (keyDown[FREE_CAMERA_KEY_UP])
        c->y += s;
    if (keyDown[FREE_CAMERA_KEY_DOWN])
        c->y -= s;

    // Turning, slowed by the zoom as it stands before this move's smoothing.
    if (!rules->turnOnlyWithRight || mouseState.right) {
        float k = FREE_CAMERA_TURN_RATE;
        if (rules->turnSlowsWithZoom)
            k *= 1.0f - c->distance;
        c->yaw += mouseState.dx * k;
        if (rules->invertApplies && invertMouse != 0)
            c->pitch -= mouseState.dy * k;
        else
            c->pitch += mouseState.dy * k;
    }
    if (rules->pitchLimited) {
        if ((double)c->pitch < -PITCH_LIMIT)
            c->pitch = -HALF_PI_FLOAT;
        if ((double)c->pitch > PITCH_LIMIT)
            c->pitch = HALF_PI_FLOAT;
    }

    // Wheel and smoothing. Away from the user zooms in, or brings the orbit
    // camera nearer.
    if (rules->wheelIsDistance)
        c->distanceTarget = ClampFloat(c->distanceTarget - (float)mouseWheel, ORBIT_DISTANCE_MIN, ORBIT_DISTANCE_MAX);
    else
        c->distanceTarget =
            ClampFloat(c->distanceTarget + (float)mouseWheel * FREE_CAMERA_ZOOM_STEP, 0.0f, FREE_CAMERA_ZOOM_MAX);
    c->distance += (c->distanceTarget - c->distance) / FREE_CAMERA_ZOOM_EASE;
}

void MoveFreeCamera(int view)
{
    MoveCameraView(view, &FREE_CAMERA_RULES);
}

void MoveOrbitCamera(int view)
{
    MoveCameraView(view, &ORBIT_CAMERA_RULES);
}

void MoveZoomCamera(int view)
{
    MoveCameraView(view, &ZOOM_CAMERA_RULES);
}
