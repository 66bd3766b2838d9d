// The audibility rule shared by the sound scene, the talkers and the
// proximity routing, and the host's check of a client's chosen view.
#pragma once

#include "foundation/math.h"

constexpr float OCCLUSION_RANGE_SQUARED = 16384.0f;   // 128 units
constexpr float OCCLUDED_FACTOR = 0.5f;

// 0.5 when point is beyond 128 units of the listener or a world ray between
// them (no moving objects) hits; else 1.0.
float OcclusionFactor(const Vec3* point, const Vec3* listener);
// The client's chosen view human when the host allows player to listen
// there (in use, alive, his own team while a round runs); else -1.
int AcceptedViewHuman(int viewHuman, int player);
