#include "controls/view_turning.h"

#include <cmath>

#include "controls/camera_views.h"
#include "foundation/invariant.h"

namespace {

constexpr float PI_F = 3.14159265359f;
// The seam shift of the error and the final wrap are different roundings
// of two pi; both are kept so a view turns the same way in every build.
constexpr float SEAM_SHIFT = 6.2831855f;
constexpr float WRAP_SHIFT = 6.28318530718f;
constexpr float DEAD_ZONE = 0.04908738521234375f;   // pi / 64
constexpr float TURN_SHARE = 0.125f;

// One eighth of the error between `current` and `wanted` beyond the dead
// zone, taking the shorter way across the seam.
float TurnStep(float current, float wanted, float deadZone)
{
    float a = current;
    float w = wanted;
    if (a - w >= PI_F)
        w += SEAM_SHIFT;
    if (w - a >= PI_F)
        a += SEAM_SHIFT;
    const float e = w - a;
    float step = 0.0f;
    if (e > deadZone)
        step = e - deadZone;
    else if (e < -deadZone)
        step = e + deadZone;
    return step * TURN_SHARE;
}

} // namespace

void TurnViewToward(int view, const Vec3* target)
{
    VL_ASSERT_INDEX(view, CAMERA_VIEW_COUNT);
    CameraView* v = &cameraViews[view];
    const float dx = target->x - v->x;
    const float dz = target->z - v->z;
    const float wantedYaw = std::atan2(dx, -dz);
    const double h = std::sqrt((double)dx * dx + (double)dz * dz);
    const float wantedPitch = (float)std::atan2((double)v->y - target->y, h);
    const float deadZone = DEAD_ZONE * (1.0f - v->distance);
    v->yaw += TurnStep(v->yaw, wantedYaw, deadZone);
    v->pitch += TurnStep(v->pitch, wantedPitch, deadZone);
    if (v->yaw < -PI_F)
        v->yaw += WRAP_SHIFT;
    else if (v->yaw > PI_F)
        v->yaw -= WRAP_SHIFT;
}
