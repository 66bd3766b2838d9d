/*
 * Builds the waist, chest and head rotations of an aiming human, and separately measures the turn
 * between two orientations. Each joint starts from identity and gathers its turns through
 * TurnRight; turns about different axes don't commute, so their order is part of the pose. The two
 * public functions share no state.
 */
#include "humans/aim_pose.h"

#include <cmath>

#include "foundation/invariant.h"
#include "humans/human.h"

namespace {

enum Axis
{
    AXIS_X,
    AXIS_Y,
};

// Multiplies q on the right by the turn of angle t about x or y.
void TurnRight(Quat* q, Axis axis, float t)
{
    const float half = t * 0.5f;
    const float s = std::sin(half);
    const Quat turn = axis == AXIS_X ? Quat{s, 0.0f, 0.0f, std::cos(half)} : Quat{0.0f, s, 0.0f, std::cos(half)};
    ZDMultiplyQuat(q, q, &turn);
}

} // namespace

void ComputeAimPoseQuats(int human, float turn)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Human* h = &humans[human];
    const Quat identity{0.0f, 0.0f, 0.0f, 1.0f};

    Quat waist = identity;
    TurnRight(&waist, AXIS_Y, -(0.5f * h->aimOffsetYaw + h->aimTurn));
    TurnRight(&waist, AXIS_X, -0.5f * h->pitch);
    TurnRight(&waist, AXIS_X, -0.75f * h->aimOffsetPitch);
    h->waistAim = waist;

    Quat chest = identity;
    TurnRight(&chest, AXIS_X, -0.25f * h->pitch);
    TurnRight(&chest, AXIS_Y, -turn);
    TurnRight(&chest, AXIS_Y, -0.25f * h->aimOffsetYaw);
    h->chestAim = chest;

    Quat head = identity;
    // The head's pitch share of 0.75 equals the waist's 0.5 plus the chest's 0.25.
    TurnRight(&head, AXIS_X, -0.5f * h->pitch);
    TurnRight(&head, AXIS_X, -0.25f * h->pitch);
    TurnRight(&head, AXIS_Y, -turn);
    h->headAim = Quat{-head.x, -head.y, -head.z, head.w};
}

void ComputeRotationBetween(Vec3* out, const Mat3* a, const Mat3* b)
{
    Quat qa;
    Quat qb;
    ZDMakeQuatFromMat3(&qa, a);
    ZDMakeQuatFromMat3(&qb, b);
    // A quaternion and its negative are the same rotation; matching signs keeps the angle within
    // half a turn.
    if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f)
        qa = Quat{-qa.x, -qa.y, -qa.z, -qa.w};
    const Quat conjugate{-qa.x, -qa.y, -qa.z, qa.w};
    Quat e;
    ZDMultiplyQuat(&e, &conjugate, &qb);
    const float length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    Vec3 axis{0.0f, 0.0f, 0.0f};
    if (length != 0.0f)
        axis = Vec3{e.x / length, e.y / length, e.z / length};
    // Rounding can push w just past 1, where acos would return NaN.
    const float w = std::fmin(std::fmax(e.w, -1.0f), 1.0f);
    const float angle = (float)(2.0 * std::acos((double)w));
    *out = Vec3{axis.x * angle, axis.y * angle, axis.z * angle};
}
