/*
 * Delegates the collision reset to each table's own reset function, keeping no state here.
 */
#include "collision/collision_reset.h"

#include "collision/hull_traces.h"
#include "sim/convex_hulls.h"

void ResetCollisionState()
{
    ResetMovingHulls();
    ResetHullBuilder();
}
