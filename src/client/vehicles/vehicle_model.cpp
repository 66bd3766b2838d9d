// The vehicle types' collision geometry (start-up data: filled once, never
// cleared by a game reset).
#include "vehicles/vehicle_model.h"

#include "foundation/clear_table.h"

VehicleType vehicleTypes[VEHICLE_TYPE_COUNT];
VehicleModel vehicleModels[VEHICLE_TYPE_COUNT];

void ResetVehicleTypeTables()
{
    for (VehicleModel& m : vehicleModels)
        FreeHull(&m.subBodyHull);
    ZDClearTable(vehicleTypes, sizeof(vehicleTypes));
    ZDClearTable(vehicleModels, sizeof(vehicleModels));
}
