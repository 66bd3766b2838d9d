// The vehicle type table set-up: every type's scalars, body, seats and the
// values derived from the body, built once at start-up from the built-in
// definitions and the model files.
#pragma once

// The pickup type (VEHICLE_PICKUP, record 17) that the host's chat command
// creates is defined here with a body built in code, since no model defines
// it.
#include "records/vehicle_type_names.h"

// Builds the whole type table on a cleared table (types 0-13, 15-17; type
// 14 stays empty): the defined types first (DefineVehicleTypes), then the
// helicopter and the train. A model-based type whose model is missing or
// refused gets the lattice car body built in code instead, so that every
// defined type has a body with weight and inertia.
void vl_SetupVehicleTypes();

// Defines types 0-11, 15 and 16 in their fixed order; the first step of
// vl_SetupVehicleTypes.
void DefineVehicleTypes();

// Completes type t after its body and seats: node masses scaled to sum to
// 1, the centroid and hull (FinishVehicleTypeBody), the origin shift, the
// bounding radius and the collision faces (the parts that cannot be shot
// off, plus type 0's fixed face).
void FinishVehicleType(int t);

// 1 when type t may be created: inside the table and given a body by the
// set-up (types 14 and any type of an empty table are refused).
int IsVehicleTypeUsable(int t);
