// The host's seated path: a human riding in a vehicle.
#pragma once

// One tick of riding for a human whose vehicle was set at the start of his
// tick: heading from the vehicle, the driver's controls into the vehicle,
// the bodies placed in the seated pose, and leaving on request or at death.
void RideVehicle(int human);
