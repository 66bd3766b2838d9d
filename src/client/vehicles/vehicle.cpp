#include "vehicles/vehicle.h"

#include <cstring>

Vehicle vehicles[MAX_VEHICLES];
AIDriver aiDrivers[MAX_AI_DRIVERS];
int32_t aiDriverCount;

void ResetVehicleTables()
{
    std::memset(vehicles, 0, sizeof(vehicles));
    std::memset(aiDrivers, 0, sizeof(aiDrivers));
    aiDriverCount = 0;
}
