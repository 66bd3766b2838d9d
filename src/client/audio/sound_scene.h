// The sound scene: the listener's pose for the mixer and the positional
// voices of the world, once per frame.
#pragma once

#include "foundation/math.h"

// The per-frame sound scene from the listener's pose.
void UpdateAudioScene(const Vec3* position, const Mat3* basis, const Vec3* velocity);
