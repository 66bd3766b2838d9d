#include "vehicles/vehicle.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "vehicles/tire_marks.h"
#include "vehicles/vehicle_model.h"

Vehicle vehicles[MAX_VEHICLES];
AIDriver aiDrivers[MAX_AI_DRIVERS];
int32_t aiDriverCount;

void ResetVehicleTables()
{
    ZDClearTable(vehicles, sizeof(vehicles));
    ZDClearTable(aiDrivers, sizeof(aiDrivers));
    aiDriverCount = 0;
    ResetVehicleTypeTables();
    ResetTireMarks();
}
