// The reset of the vehicle type and model tables (records/vehicle_model.h),
// which the vehicle type set-up and the model loader fill.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/vehicle_model.h"
#include "records/vehicle_type_names.h"
#include "sim/convex_hulls.h"
#include "vehicles/vehicle_type_body.h"

// Clears both tables to the start-up state (the hulls' arrays freed).
void ResetVehicleTypeTables();
