/*
 * Holds the two tables, both indexed by vehicle type, and clears them together.
 */
#include "vehicles/vehicle_types.h"

#include "foundation/clear_table.h"

VehicleType vehicleTypes[VEHICLE_TYPE_RECORDS];
VehicleModel vehicleModels[VEHICLE_TYPE_RECORDS];

void ResetVehicleTypeTables()
{
    ZDClearTable(vehicleTypes, sizeof(vehicleTypes));
    ZDClearTable(vehicleModels, sizeof(vehicleModels));
}
