/*
 * Owns the vehicle and AI driver tables; the one reset zeroes both, returns the escort driver to
 * -1, then resets the type, tire mark and traffic tables.
 */
#include "vehicles/vehicle.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "vehicles/tire_marks.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle_model.h"

Vehicle vehicles[MAX_VEHICLES];
AIDriver aiDrivers[MAX_AI_DRIVERS];
int32_t aiDriverCount;
int32_t escortDriver = -1;
int32_t vehicleInUseBound;

void ResetVehicleTables()
{
    ZDClearTable(vehicles, sizeof(vehicles));
    vehicleInUseBound = 0;
    ZDClearTable(aiDrivers, sizeof(aiDrivers));
    aiDriverCount = 0;
    escortDriver = -1;
    ResetVehicleTypeTables();
    ResetTireMarks();
    ResetTrafficTables();
}
