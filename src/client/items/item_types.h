// The item-type table set-up and item creation.
#pragma once

#include "foundation/math.h"

// Fills item types 0..45 (names, prices, masses, gun data, hold data, the
// carrying and container rules, inertia, collision meshes and hulls) and
// loads the model files that some of them take values from. Start-up only.
void vl_SetupItemTypes();

// Frees the meshes and hulls the type set-up built and empties the table.
void FreeItemTypeMeshes();

// Creates an item of type `type` (0..45) at *position with *rotation (rows
// = the item's axes), moving at *velocity (null: at rest), with a rigid body.
// Returns the lowest free item index, or -1 when the type is not defined,
// the item table is full or no rigid body is free (nothing is changed then).
int vl_CreateItem(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation);
