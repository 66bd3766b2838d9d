// The contact that a sphere sweep over a container reports.
#pragma once

#include "foundation/math.h"

// Distance of a sweep or static test that found nothing.
constexpr float SWEEP_NO_CONTACT = 65536.0f;

// The contact of a sphere swept over a container.
struct SweepHit
{
    Vec3 point;      // contact point on the surface
    Vec3 normal;     // unit push-out normal
    float distance;  // clearance; SWEEP_NO_CONTACT none
};
