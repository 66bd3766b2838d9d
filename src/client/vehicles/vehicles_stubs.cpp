// Stand-ins for the vehicle code until it lands: the vehicle physics step
// and the solver's part stages do nothing.
// Each body is deleted when the real function of the same name is written (a
// second definition would not link); this file goes with the last of them.
#include "vehicles/vehicle.h"

void StepVehicles() {}

void AdvanceVehiclePartStates() {}

void PrepareVehiclePartContacts() {}
