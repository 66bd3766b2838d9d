// The vehicle types' collision geometry (start-up data: filled once, never
// cleared by a game reset).
#include "vehicles/vehicle_model.h"

VehicleType vehicleTypes[VEHICLE_TYPE_COUNT];
VehicleModel vehicleModels[VEHICLE_TYPE_COUNT];
