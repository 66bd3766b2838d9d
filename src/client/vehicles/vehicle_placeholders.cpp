// Empty per-step vehicle work, called by the physics step and the joint
// solver until the vehicle code provides the real functions (delete each one
// here when it lands).
#include "vehicles/vehicle.h"

void UpdateVehicleBounds() {}

void StepVehicles() {}

void ExpireVehicles() {}

void AdvanceVehiclePartStates() {}

void PrepareVehiclePartContacts() {}
