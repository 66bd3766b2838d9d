// The rotation step of up to four bodies at once, one body per lane: the
// same fourth-order Runge-Kutta step as IntegrateRotation (physics_step.h),
// operation for operation, so each body ends with the very same floats. The
// step is a long chain of dependent square roots and divisions per body;
// four independent chains side by side keep the arithmetic units busy.
#pragma once

#include <cstdint>

constexpr int ROTATION_LANES = 4;

// Integrates the rotation and writes the angular velocity of count (1..4)
// bodies in use.
void IntegrateRotationLanes(const int32_t* bodies, int count);
