// Where a held item's hand goes and how a held gun is kept out of the body.
#pragma once

#include "foundation/math.h"

// The hand point (chest frame) of an item of `type` held at hold index
// `hold` with the wanted orientation `rotation` relative to the chest.
void ComputeItemHoldPoint(Vec3* out, int human, int hold, int type, const Mat3* rotation);

// The hand target (chest frame) of a human holding the door `item`: the
// handle pulled toward the point the door angle asks for. Returns 0.
int ComputeDoorHandTarget(Vec3* out, int human, int item);

// Up to four one-step contacts pushing a held item away from the right
// upper arm and the chest.
void AddItemBodyContacts(int human, int item);
