// Weak stand-ins until the vehicle code lands: a real definition of the same name
// in this folder replaces each one.
#include "vehicles/vehicle_tick_placeholders.h"

// Stand-in: no vehicle can be created until the vehicle code lands.
__attribute__((weak)) int vl_CreateVehicle(int, const Vec3*, const Vec3*, const Mat3*, int)
{
    return -1;
}
