// Holding an item in a hand: two one-step joints between the hand bone and
// the item's body, made again every tick while the item is held.
#pragma once

#include "foundation/math.h"

// A point joint keeping anchorItem (item axes) at anchorBone (bone axes),
// then, except for a door, a rotation link turning the item toward its hold
// orientation (holdRotation: a unit axis and an angle). A computer gets no
// joint; a full joint table stops the making where it is. Always 0.
int LinkItemToHand(int human, int handBone, int item, const Vec3* anchorBone, const Vec3* anchorItem,
                   const float holdRotation[4]);
