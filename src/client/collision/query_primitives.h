// The segment primitives that the collision queries are built from.
#pragma once

#include "foundation/math.h"

// The closest points of two segments (parameters clamped to 0..1) and their
// distance; 1 when the distance is below the radius.
int FindClosestSegmentPoints(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1, const Vec3* b0,
                             const Vec3* b1, float radius);
