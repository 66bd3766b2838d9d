// What the deletes of the simulation core need of the vehicle code.
// Stand-ins until the vehicle code lands.
#pragma once

#include "foundation/math.h"

// Claims and sets up a vehicle; -1 when the table is full.
int vl_CreateVehicle(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind);
