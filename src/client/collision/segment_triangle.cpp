// The one-sided segment-triangle test shared by the collision queries.
#include "collision/trace.h"

#include "foundation/vec3_ops.h"

int SegmentHitsTriangle(Vec3* point, const Vec3* normal, float* fraction, const Vec3* start, const Vec3* end,
                        const Vec3* a, const Vec3* b, const Vec3* c)
{
    const float startSide = VecDot(VecSub(*start, *a), *normal);
    const float endSide = VecDot(VecSub(*end, *a), *normal);
    // Only a segment going from the front (or the plane) to the back (or
    // the plane) counts: surfaces are hit from the side their normal faces.
    if (startSide < 0.0f || endSide > 0.0f)
        return 0;
    const float across = startSide - endSide;
    if (across == 0.0f)
        return 0;  // parallel, lying in the plane
    const float t = startSide / across;
    const Vec3 q = VecAdd(*start, VecScale(VecSub(*end, *start), t));
    if (VecDot(VecCross(VecSub(q, *a), VecSub(*b, *a)), *normal) < 0.0f)
        return 0;
    if (VecDot(VecCross(VecSub(q, *b), VecSub(*c, *b)), *normal) < 0.0f)
        return 0;
    if (VecDot(VecCross(VecSub(q, *c), VecSub(*a, *c)), *normal) < 0.0f)
        return 0;
    *point = q;
    *fraction = t;
    return 1;
}
