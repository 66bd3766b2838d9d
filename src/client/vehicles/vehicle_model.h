// The collision geometry of the vehicle types, read by the collision
// queries: per type whether its geometry comes from a model file and its own
// mesh, and per type the loaded model's collision faces, breakable panels
// and polygons. The vehicle type set-up and the model loader fill them.
//
// The asset code reads a code-built type's body definition (nodes, weighted
// points, faces, edges) to build its drawn models, and the vehicle mesh
// files (.tst) replace a model's polygons, panels and (for the van) its
// collision faces. Record 17 is the type the host's pickup command creates:
// it has no type set-up and its drawn models come from its model record.
#pragma once

#include <cstdint>

#include "sim/convex_hulls.h"
#include "foundation/math.h"
#include "vehicles/vehicle_type_body.h"
#include "records/vehicle_model.h"

// Clears both tables to the start-up state (the hulls' arrays freed).
void ResetVehicleTypeTables();
