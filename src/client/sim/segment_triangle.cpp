// The segment primitives: one-sided segment-triangle, closest points of two
// segments, segment near segment and segment-box.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "records/trace.h"
#include "sim/float_order.h"
#include "sim/query_primitives.h"

TraceHit traceHit;

int SegmentHitsTriangle(Vec3* point, const Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                        const Vec3* a, const Vec3* b, const Vec3* c)
{
    const Vec3& n = *normal;
    const float dq0 = VecDot(n, VecSub(*a, *p0));
    const float dq1 = VecDot(n, VecSub(*a, *p1));
    // Surfaces are hit only from the side their normal faces: the end must
    // not lie in front and the start not behind.
    if (dq1 < 0.0f)
        return 0;
    if (dq0 > 0.0f)
        return 0;
    const Vec3 d = VecSub(*p1, *p0);
    const float den = VecDot(n, d);
    if (den == 0.0f)
        return 0;  // parallel, or lying in the plane
    const float t = dq0 / den;
    const Vec3 q = VecAdd(*p0, VecScale(d, t));
    *point = q;
    *fraction = t;
    // The side tests put t in 0..1 in exact arithmetic; the denominator is
    // rounded apart from the side values, so a nearly parallel segment can
    // land just outside (or far outside when den's sign flips). Such a
    // crossing is no hit.
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    // Written so that a NaN product passes the first two tests and fails the
    // third: a NaN crossing is never a hit.
    if (VecDot(n, VecCross(VecSub(q, *a), VecSub(*b, *a))) < 0.0f)
        return 0;
    if (VecDot(n, VecCross(VecSub(q, *b), VecSub(*c, *b))) < 0.0f)
        return 0;
    if (!(VecDot(n, VecCross(VecSub(q, *c), VecSub(*a, *c))) >= 0.0f))
        return 0;
    return 1;
}

int FindClosestSegmentPoints(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1, const Vec3* b0,
                             const Vec3* b1, float radius)
{
    const Vec3 d1 = VecSub(*a1, *a0);
    const Vec3 d2 = VecSub(*b1, *b0);
    return ClosestPointsOfSetUpSegments(onA, onB, distance, *a0, d1, VecDot(d1, d1), *b0, d2, VecDot(d2, d2), radius);
}

int SegmentNearSegment(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3* q0,
                       const Vec3* q1, float radius)
{
    Vec3 onP, onQ;
    float distance;
    if (!FindClosestSegmentPoints(&onP, &onQ, &distance, p0, p1, q0, q1, radius))
        return 0;
    const Vec3 d = VecSub(*p1, *p0);
    const Vec3 towards = VecSub(onQ, onP);
    *point = onP;
    ZDNormalizeVec3(normal, &towards);
    *fraction = VecDot(VecSub(onP, *p0), d) / VecDot(d, d);
    return 1;
}

int IntersectSegmentBox(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1,
                        const Vec3* minimum, const Vec3* size)
{
    for (int f = 0; f < 6; f++) {
        Vec3 corner[4];
        for (int k = 0; k < 4; k++) {
            const Vec3& u = CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]];
            corner[k] = Vec3{minimum->x + u.x * size->x, minimum->y + u.y * size->y, minimum->z + u.z * size->z};
        }
        *normal = CUBE_FACE_NORMALS[f];
        if (SegmentHitsTriangle(point, normal, fraction, p0, p1, &corner[0], &corner[1], &corner[2]))
            return 1;
        if (SegmentHitsTriangle(point, normal, fraction, p0, p1, &corner[0], &corner[2], &corner[3]))
            return 1;
    }
    return 0;
}
