// Stand-ins for the vehicle code until it lands: no vehicle can be created,
// the per-step vehicle work does nothing and traffic has no street graph.
// Each body is deleted when the real function of the same name is written (a
// second definition would not link); this file goes with the last of them.
#include "vehicles/nav_graph.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"

int vl_CreateVehicle(int, const Vec3*, const Vec3*, const Mat3*, int)
{
    return -1;
}

void UpdateVehicleBounds() {}

void ExpireVehicles() {}

void DamageVehicle(int, int) {}

void BuildNavGraph() {}
