// Deleting humans, items and vehicles together with every link that points
// at them: the links into a record are cut and what it owns (rigid bodies,
// joints, physics nodes, data stream records) is released before its own
// in-use word is cleared. A delete is immediate; the freed records may be
// claimed again by the next create. Records that are only marked to expire
// (physics nodes, key items, the vehicle of a deleted key) disappear on the
// next pass of their expiry code.
//
// An index outside the table, or a record that is already free, makes a
// delete do nothing: a second delete would otherwise free bodies, joints
// and streams that belong to others by then.
#pragma once

#include "foundation/math.h"

void DeleteHuman(int human);
void DeleteItem(int item);
void DeleteVehicle(int vehicle);

// Spawns a train (vehicle type 13) with a coupled vehicle (type 14) behind
// and in front of it, linked to the train's nodes. rotation is the caller's
// matrix, overwritten with the train's rotation. Returns the train, or -1
// when the flag is non-zero or any of the three vehicles cannot be created
// (then nothing of the train is left).
int SpawnCoupledTrain(int flag, const Vec3* position, Mat3* rotation);
