// Stand-ins for the collision code until it lands. The sweeps report no
// contact yet; the segment-pair test is complete (it rests on the
// foundation's closest-point function) and the collision code takes it over.
// Each body is deleted when the real function of the same name is written
// (a second definition would not link); this file goes with the last of them.
#include "collision/query_primitives.h"
#include "collision/sphere_sweeps.h"
#include "foundation/geometry.h"

int SweepSphereTriangle(Vec3*, Vec3*, float*, const Vec3*, const Vec3*, float, const Vec3*, const Vec3*, const Vec3*)
{
    return 0;
}

int SweepSphereMesh(SweepResult*, const ItemMesh*, const Vec3*, const Vec3*, const Vec3*, float)
{
    return 0;
}

int FindClosestSegmentPoints(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1, const Vec3* b0,
                             const Vec3* b1, float radius)
{
    ZDFindSegmentClosestPoints(onA, onB, distance, a0, a1, b0, b1);
    return *distance < radius ? 1 : 0;
}
