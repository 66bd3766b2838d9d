// The point a walking body balances over: moved by the walking controls,
// held near the torso, lifted to standing height over the ground; and the
// torso's side and forward lean toward the wanted motion.
#pragma once

#include "foundation/math.h"

// One tick of the balance point, its velocity, the stance height, the leans
// and the stillness. Always 0.
int UpdateBalancePoint(int human);

// The walking velocity the controls ask for this tick (wears stamina down
// on fast walking every 16th tick).
Vec3 WantedWalkVelocity(int human);
