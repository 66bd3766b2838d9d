// Stand-ins for the collision code until it lands: the sweeps report no
// contact yet.
// Each body is deleted when the real function of the same name is written
// (a second definition would not link); this file goes with the last of them.
#include "collision/query_primitives.h"
#include "collision/sphere_sweeps.h"

int SweepSphereTriangle(Vec3*, Vec3*, float*, const Vec3*, const Vec3*, float, const Vec3*, const Vec3*, const Vec3*)
{
    return 0;
}

int SweepSphereMesh(SweepResult*, const ItemMesh*, const Vec3*, const Vec3*, const Vec3*, float)
{
    return 0;
}
