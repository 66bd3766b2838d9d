// The one tick of a jump's take-off: a last supported drive of the legs,
// then the launch of the whole body.
#pragma once

#include <cstdint>

// Drives the legs once more and launches the body: every bone gets the
// torso's horizontal velocity, an upward speed by the charge and the spin of
// the recent mouse motion. Leaves the human in mode 1 with both feet free.
void JumpTakeOff(int human);

// Upward take-off speed (units per tick) for a jump charge.
float JumpTakeOffSpeed(int32_t charge);
