// The spine and head targets of a human aiming a gun.
#pragma once

#include "foundation/math.h"

// Writes Human.waistAim, chestAim and headAim (the head's stored
// conjugated) from the human's aim turn, pitch and aim offsets and the
// caller's sideways turn.
void ComputeAimPoseQuats(int human, float turn);

// The rotation vector (unit axis x angle, the shorter way) that turns
// orientation a into orientation b.
void ComputeRotationBetween(Vec3* out, const Mat3* a, const Mat3* b);
