#include "collision/collision_reset.h"

#include "sim/convex_hulls.h"
#include "collision/hull_traces.h"

void ResetCollisionState()
{
    ResetMovingHulls();
    ResetHullBuilder();
}
