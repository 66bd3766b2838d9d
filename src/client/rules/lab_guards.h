// Laboratory guards: bot spawn slots posted on a building's guard points
// when a World day starts.
#pragma once

#include <cstdint>

constexpr int GUARD_POINT_REDRAWS = 512;

// The heading of a guard point's facing code: 1 pi/2, 2 pi, 3 -pi/2, else 0.
float GuardFacing(int32_t code);
// Posts 3..8 guards (at most one per guard point) of the kind on the
// building's guard points.
void PostBuildingGuards(int building, int kind);
