// The joint angle limits of the skeleton and the spin clamps of the joint
// drives. A joint's relative rotation is parent x transpose(child); its
// limits are the child bone's template angles.
#pragma once

#include "foundation/math.h"

// Steers the world angular vector v back toward the limits of the joint
// between parent bone a and child bone b (small-angle form; a knee bent past
// a quarter turn forward counts as far below its lower limit). v is always
// re-expressed through the parent's axes. Returns 0.
int LimitJointAngles(int human, int boneA, int boneB, Vec3* v);

// Adds to correction a spring (a quarter of the overshoot) with damping
// (half the relative spin) for every Euler angle of the joint past a limit,
// pushing only toward the range, and records the clamped angles in the
// child's jointAngles.
void LimitJointEulerAngles(int human, int boneA, int boneB, Vec3* correction);

// Moves target onto the sphere of the given radius around scale x (angular
// velocity of bone a - that of bone b) when it lies farther out; a target at
// that distance or nearer is left bit for bit. Returns bone a.
int ClampJointSpinTarget(int human, int boneA, int boneB, Vec3* target, float radius, float scale);

// The same with a soft edge: a target d beyond the sphere ends at radius +
// min(radius, d - radius) / 2. Returns bone a.
int SoftClampJointSpinTarget(int human, int boneA, int boneB, Vec3* target, float radius, float scale);

// ClampJointSpinTarget in the shape of the simulation core's call table.
void ClampReachTarget(int human, int boneA, int boneB, Vec3* v, float radius, float scale);

// Frees a joint's limit correction and, for the bones whose joint exists,
// runs LimitJointEulerAngles into it and switches it on when non-zero.
void ApplyJointEulerLimits(int human, int bone);
