// The joint angle limits of the skeleton and the spin clamps of the limb
// targets.
#pragma once

#include "foundation/math.h"

// Moves v onto the sphere of the given radius around scale x (angular
// velocity of bone a - that of bone b) when it lies farther out; a vector
// at that distance or nearer is left.
void ClampReachTarget(int human, int boneA, int boneB, Vec3* v, float radius, float scale);

// Corrects v by the joint angle limits of bone b relative to bone a.
int LimitJointAngles(int human, int boneA, int boneB, Vec3* v);
