// Geometric queries: segment against plane, quad and triangle; point to
// segment distance; closest points of two segments; ray against sphere;
// Bezier evaluation. No tolerances anywhere: collision code above decides
// its own slack, and these must stay exact so its results are repeatable.
#include "foundation/geometry.h"

#include <cmath>

static float Dot(const Vec3& a, const Vec3& b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

static Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

static Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static float Length(const Vec3& v)
{
    return sqrtf((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// ===========================================================================
// Segment against plane, quad and triangle
// ===========================================================================

static int SegmentPlaneStage(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1, const Vec3* q,
                             int frontFacingOnly)
{
    const Vec3 normal = *n;
    const Vec3 a = *p0;
    const Vec3 b = *p1;
    const float d0 = Dot(normal, Sub(*q, a));
    const float d1 = Dot(normal, Sub(*q, b));

    if (frontFacingOnly)
    {
        if (d1 < 0.0f)
            return 0; // the end lies in front
        if (d0 > 0.0f)
            return 0; // the start lies behind
    }
    else
    {
        // Only strictly one side refuses: an end on the plane goes on.
        if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f))
            return 0;
    }

    *t = d0;
    const Vec3 dir = Sub(b, a);
    const float den = Dot(normal, dir);
    if (den == 0.0f)
        return 0; // parallel to the plane; *t keeps the side value

    const float f = d0 / den;
    *t = f;
    hit->x = a.x + f * dir.x;
    hit->y = a.y + f * dir.y;
    hit->z = a.z + f * dir.z;
    return 1;
}

int ZDIntersectSegmentPlaneFrontFacing(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1, const Vec3* q)
{
    return SegmentPlaneStage(hit, n, t, p0, p1, q, 1);
}

int ZDIntersectSegmentPlane(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1, const Vec3* q)
{
    return SegmentPlaneStage(hit, n, t, p0, p1, q, 0);
}

// Side of the point x against the edge ci -> cj, in the sense of n. A point
// on the edge gives exactly 0 and counts as inside.
static int InsideEdge(const Vec3& x, const Vec3& n, const Vec3& ci, const Vec3& cj)
{
    const float e = Dot(n, Cross(Sub(x, ci), Sub(cj, ci)));
    return !(e < 0.0f);
}

int ZDIntersectSegmentQuadFrontFacing(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1,
                                      const Vec3* c0, const Vec3* c1, const Vec3* c2, const Vec3* c3)
{
    if (!SegmentPlaneStage(hit, n, t, p0, p1, c0, 1))
        return 0;
    const Vec3 x = *hit;
    const Vec3 normal = *n;
    if (!InsideEdge(x, normal, *c0, *c1))
        return 0;
    if (!InsideEdge(x, normal, *c1, *c2))
        return 0;
    if (!InsideEdge(x, normal, *c2, *c3))
        return 0;
    if (!InsideEdge(x, normal, *c3, *c0))
        return 0;
    return 1;
}

int ZDIntersectSegmentTriangle(Vec3* hit, const Vec3* n, float* t, const Vec3* p0, const Vec3* p1,
                               const Vec3* c0, const Vec3* c1, const Vec3* c2)
{
    if (!SegmentPlaneStage(hit, n, t, p0, p1, c0, 0))
        return 0;
    const Vec3 x = *hit;
    const Vec3 normal = *n;
    if (!InsideEdge(x, normal, *c0, *c1))
        return 0;
    if (!InsideEdge(x, normal, *c1, *c2))
        return 0;
    if (!InsideEdge(x, normal, *c2, *c0))
        return 0;
    return 1;
}

// ===========================================================================
// Distances and closest points
// ===========================================================================

float ZDPointSegmentDistance(const Vec3* a, const Vec3* b, const Vec3* p)
{
    const Vec3 u = Sub(*b, *a);
    // The far end is tested first, so a zero-length segment ends here.
    if (Dot(u, Sub(*p, *b)) >= 0.0f)
        return Length(Sub(*b, *p));
    const Vec3 ap = Sub(*p, *a);
    if (Dot(ap, u) <= 0.0f)
        return Length(Sub(*a, *p));
    Vec3 k;
    ZDNormalizeVec3(&k, &u);
    const float s = Dot(ap, k);
    const Vec3 foot = {a->x + s * k.x, a->y + s * k.y, a->z + s * k.z};
    return Length(Sub(foot, *p));
}

int ZDFindSegmentClosestPoints(Vec3* onA, Vec3* onB, float* dist, const Vec3* a0, const Vec3* a1, const Vec3* b0, const Vec3* b1)
{
    const Vec3 d1 = Sub(*a1, *a0);
    const Vec3 d2 = Sub(*b1, *b0);
    const Vec3 r = Sub(*a0, *b0);
    const float A = Dot(d1, d1);
    const float E = Dot(d2, d2);
    const float B = Dot(d2, d1);
    const float G = Dot(r, d1);
    const float F = Dot(r, d2);
    const float den = A * E - B * B;
    if (den == 0.0f)
        return 0; // parallel lines or a degenerate segment

    // Parameters on the infinite lines; no clamping, so a closest pair
    // beyond an end is reported as no result.
    const float s = (B * F - G * E) / den;
    if (s < 0.0f || s > 1.0f)
        return 0;
    const float t = (s * B + F) / E;
    if (t < 0.0f || t > 1.0f)
        return 0;

    const Vec3 pa = {a0->x + d1.x * s, a0->y + d1.y * s, a0->z + d1.z * s};
    const Vec3 pb = {b0->x + d2.x * t, b0->y + d2.y * t, b0->z + d2.z * t};
    *onA = pa;
    *onB = pb;
    *dist = Length(Sub(pb, pa));
    return 1;
}

// ===========================================================================
// Ray against sphere
// ===========================================================================

// h < 0 when the ray's line misses: sqrtf then gives NaN, which callers
// test for. Kept that way on purpose (no branch, NaN is the miss signal).
static float RaySphereHalfChord(const Vec3* o, const Vec3* d, float r, float* m)
{
    *m = Dot(*o, *d);
    const float h = r * r - (Dot(*o, *o) - *m * *m);
    return sqrtf(h);
}

float ZDRaySphereEntryDistance(const Vec3* o, const Vec3* d, float r)
{
    float m;
    const float root = RaySphereHalfChord(o, d, r, &m);
    return -m - root;
}

float ZDRaySphereExitDistance(const Vec3* o, const Vec3* d, float r)
{
    float m;
    const float root = RaySphereHalfChord(o, d, r, &m);
    return root - m;
}

// ===========================================================================
// Bezier
// ===========================================================================

float ZDEvalBezier(int degree, float t, float p0, float p1, float p2, float p3)
{
    const float u = 1.0f - t;
    switch (degree)
    {
    case 1:
        return t * p3 + u * p0;
    case 2:
        return (u * p0) * u + ((p1 + p1) * u + t * p3) * t;
    case 3:
        return ((u * p0) * u) * u + (((3.0f * p2) * u + t * p3) * t + (u * u) * (3.0f * p1)) * t;
    default:
        return p0; // no caller passes another degree; stay finite
    }
}
