// The ground probe of the leg and balance steps: the world and the vehicles
// near the human, nearest hit wins.
#pragma once

#include "foundation/math.h"

// 1 when the segment hits the world or one of the human's near vehicles;
// traceHit then holds the nearest hit's point, normal, velocity and fraction
// and its vehicle (-1 the world). A tie goes to the world, then to the
// earlier vehicle of the list. 0 otherwise (traceHit not to be read).
int ProbeWorldForHuman(int human, const Vec3* from, const Vec3* to);
