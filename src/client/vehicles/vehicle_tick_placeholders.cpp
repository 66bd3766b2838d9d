// Stand-ins until the vehicle code lands. Delete each one in the change that
// writes its real definition: a second definition would not link.
#include "vehicles/vehicle_tick_placeholders.h"

// Stand-in: no vehicle can be created until the vehicle code lands.
int vl_CreateVehicle(int, const Vec3*, const Vec3*, const Mat3*, int)
{
    return -1;
}
