// A segment thickened by a radius against the body of one human: sixteen
// capsules, one per bone, from the bone templates.
#pragma once

#include "foundation/math.h"

// 1 when p0->p1 widened by radius meets a bone's capsule: traceHit gets the
// closest point of the segment to the nearest-along bone's axis, the unit
// normal from it towards the axis, its fraction and the bone in nodes[0].
int TraceHuman(int human, const Vec3* p0, const Vec3* p1, float radius);
