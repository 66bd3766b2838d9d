#include "collision/collision_reset.h"

#include "collision/convex_hulls.h"
#include "collision/hull_traces.h"

void ResetCollisionState()
{
    ResetMovingHulls();
    ResetHullBuilder();
}
