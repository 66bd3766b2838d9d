// The heading turn toward the owner's aim, the seated view angles, and the
// pitch of both feet.
#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "humans/human_tick.h"

namespace {

constexpr double WRAP_PI = 3.14159265359;
constexpr double WRAP_TWO_PI = 6.28318530718;
constexpr double HALF_PI = 1.570796326795;
constexpr float HALF_PI_STORED = 1.5707964f;
constexpr float TURN_STEP_LIMIT = 0.046875f;
constexpr float SNAP_ANGLE = 1.5258789e-05f;  // 2^-16
constexpr float FOOT_PITCH_REACH = 0.1875f;
constexpr float FOOT_PITCH_GAIN = 3.0f;

// Corrects by one full turn at most, so the input must be less than three half turns from zero:
// 3.5 becomes about -2.783.
float Wrapped(float angle)
{
    if ((double)angle < -WRAP_PI)
        return (float)((double)angle + WRAP_TWO_PI);
    if ((double)angle > WRAP_PI)
        return (float)((double)angle - WRAP_TWO_PI);
    return angle;
}

// Brings a and b within half a turn of each other by adding a full turn to
// the one more than half a turn below (first b over a, then a over b).
void Unwrap(float* low, float* high)
{
    // For low = -3 and high = 3 the gap is 6, so low becomes about 3.283 and the two are only
    // 0.283 apart.
    if ((double)*high - (double)*low >= WRAP_PI)
        *low = (float)((double)*low + WRAP_TWO_PI);
    if ((double)*low - (double)*high >= WRAP_PI)
        *high = (float)((double)*high + WRAP_TWO_PI);
}

} // namespace

// While this is nonzero, UpdateHeading does not add its turn step to yaw or turnAngle; the spin of
// the ground still turns the human.
int32_t humanDebugPose;

void UpdateHeading(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    if (h->vehicleIndex != -1) {
        h->aimTurn = h->lookYawInput;
        h->seatedPitch = h->lookPitchInput;
        return;
    }
    float t = h->turnAngle;
    float b = h->inputTurnAngle;
    Unwrap(&t, &b);
    float d = t - b;
    float a = h->lookYawInput;
    Unwrap(&a, &d);
    // lookYawInput counts from inputTurnAngle, so the turn made since then (d) is taken off. With
    // t = 0.1, b = 0 and a = 0.15, turn is 0.05: the step is 0.046875 and 0.003125 is left for
    // aimTurn.
    const float turn = a - d;

    float step = std::fmin(TURN_STEP_LIMIT, std::fmax(-TURN_STEP_LIMIT, turn));
    // With turning disabled the whole difference goes to aimTurn, up to a quarter turn either way.
    if (h->turnEnabled == 0)
        step = 0.0f;
    const float left = turn - step;
    if ((double)left > HALF_PI)
        h->aimTurn = HALF_PI_STORED;
    else if ((double)left < -HALF_PI)
        h->aimTurn = -HALF_PI_STORED;
    else
        h->aimTurn = left;
    if (!humanDebugPose) {
        h->turnAngle += step;
        h->yaw += step;
    }
    // Added to yaw but not to turnAngle, so being carried round by the ground does not count as
    // turning toward the aim.
    h->yaw += h->groundSpin.y;
    if (std::fabs(h->yaw) < SNAP_ANGLE)
        h->yaw = 0.0f;
    if (std::fabs(h->turnAngle) < SNAP_ANGLE)
        h->turnAngle = 0.0f;
    h->yaw = Wrapped(h->yaw);
    h->turnAngle = Wrapped(h->turnAngle);
    h->pitch = h->lookPitchInput;
}

void UpdateFootPitch(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const Vec3 z{-std::sin(h->yaw), 0.0f, std::cos(h->yaw)};
    const int footBones[HUMAN_FOOT_COUNT] = {BONE_LEFT_FOOT, BONE_RIGHT_FOOT};
    for (int f = 0; f < HUMAN_FOOT_COUNT; f++) {
        HumanFoot* foot = &h->feet[f];
        foot->previousPitch = foot->pitch;
        // Negative once the foot lies more than 0.1875 from the pelvis along z. At 0.3875, d is
        // -0.2 and the pitch -0.6; the pitch stops at a quarter turn.
        const float d =
            VecDot(VecSub(h->bones[BONE_PELVIS].position, h->bones[footBones[f]].position), z) + FOOT_PITCH_REACH;
        if (d >= 0.0f) {
            foot->pitch = 0.0f;
        } else {
            foot->pitch = FOOT_PITCH_GAIN * d;
            if ((double)foot->pitch < -HALF_PI)
                foot->pitch = -HALF_PI_STORED;
        }
    }
}
