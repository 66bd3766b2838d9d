// Vehicle lifetimes: counted down once per physics step, and the vehicle
// removed when its lifetime runs out.
#include "sim/entity_delete.h"
#include "vehicles/vehicle.h"

void ExpireVehicles()
{
    for (int v = 0; v < MAX_VEHICLES; v++) {
        Vehicle* r = &vehicles[v];
        if (!r->inUse)
            continue;
        if (r->lifetime <= VEHICLE_LIFETIME_PERMANENT - 1)
            r->lifetime -= 1;
        if (r->lifetime > 0)
            continue;
        // Nodes, seated humans, AI drivers, bodies, joints, tow links and
        // keys, then the removal event on the host.
        DeleteVehicle(v);
    }
}
