// Client-side motion between snapshots: traffic cars, humans, vehicles and items
// carried forward from their last two received positions.
#pragma once

#include "foundation/math.h"

// No object is carried more than this many ticks past its last sample.
constexpr int MAX_EXTRAPOLATION_TICKS = 64;
// The tick of a sample that has not arrived (an object just shown to the
// client, or a vehicle just created); such an object is not carried.
constexpr int NO_SAMPLE_TICK = -1;

// The sample velocity: (last - previous) / (lastTick - previousTick) when
// the tick difference is positive, else the plain difference.
Vec3 SampleVelocity(const Vec3& last, int lastTick, const Vec3& previous, int previousTick);

// Carries every traffic car (put on the ground at its ride height and
// pitched to the ground ahead), every human sampled before gameTick (its
// pelvis carried, the other bones hung from it), every vehicle with two samples (its motion
// into a surface it would meet removed) and every item with two samples
// forward to gameTick. Called by the snapshot reader after each snapshot.
void ExtrapolateMovingObjects();
