// What the game tick and the limb control of the simulation core need of
// the human code. Stand-ins until the human code lands; each is replaced by
// the real function of the same name.
#pragma once

#include "foundation/math.h"

// Rebuilds the pose of every human seated in a vehicle.
void PlaceSeatedHumans();

// Moves v onto the sphere of the given radius around scale x (angular
// velocity of bone a - that of bone b) when it lies farther out; a vector
// at that distance or nearer is left.
void ClampReachTarget(int human, int boneA, int boneB, Vec3* v, float radius, float scale);

// Corrects v by the joint angle limits of bone b relative to bone a.
int LimitJointAngles(int human, int boneA, int boneB, Vec3* v);
