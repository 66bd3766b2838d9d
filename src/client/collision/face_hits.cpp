// The split of a four-cornered face, shared by the mesh and the hull traces
// so that a face is cut along the same diagonal whichever trace meets it.
#include "collision/face_hits.h"

#include "collision/trace.h"

void KeepNearerTriangleHit(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                           const Vec3& b, const Vec3& c)
{
    Vec3 n;
    ZDComputeTriangleNormal(&n, &a, &b, &c);
    Vec3 q;
    float t;
    if (SegmentHitsTriangle(&q, &n, &t, p0, p1, &a, &b, &c) && t < *fraction) {
        *point = q;
        *normal = n;
        *fraction = t;
    }
}

void KeepNearerQuadHit(Vec3* point, Vec3* normal, float* fraction, const Vec3* p0, const Vec3* p1, const Vec3& a,
                       const Vec3& b, const Vec3& c, const Vec3& d)
{
    Vec3 n;
    ZDComputeTriangleNormal(&n, &a, &b, &c);
    Vec3 q;
    float t;
    if (SegmentHitsTriangle(&q, &n, &t, p0, p1, &a, &b, &c) && t < *fraction) {
        *point = q;
        *normal = n;
        *fraction = t;
    }
    if (SegmentHitsTriangle(&q, &n, &t, p0, p1, &a, &c, &d) && t < *fraction) {
        *point = q;
        *normal = n;
        *fraction = t;
    }
}
