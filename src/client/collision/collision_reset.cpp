#include "collision/collision_reset.h"

#include "collision/hull_traces.h"

void ResetCollisionState()
{
    ResetMovingHulls();
}
