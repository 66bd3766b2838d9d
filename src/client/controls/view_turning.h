// Turning a camera view toward a point by a fixed share of the remaining
// angle per call.
#pragma once

#include "foundation/math.h"

// Yaw and pitch of camera view `view` each close one eighth of their error
// toward `target` beyond a dead zone that shrinks to nothing at zoom 1; the
// yaw stays within -pi..pi.
void TurnViewToward(int view, const Vec3* target);
