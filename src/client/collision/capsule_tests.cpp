// Capsule, tetrahedron and collision-mesh segment tests.
#include "collision/capsule_tests.h"

#include "foundation/geometry.h"
#include "foundation/vec3_ops.h"

// The segment from -> to against the face's triangles in order, one-sided
// with the face normal n; 1 at the first that is hit.
static int SegmentHitsFace(Vec3* point, const Vec3* n, const Vec3* from, const Vec3* to, const Vec3* const* corners,
                           int triangles)
{
    float fraction;
    for (int t = 0; t < triangles; t++)
        if (SegmentHitsTriangle(point, n, &fraction, from, to, corners[0], corners[1 + t], corners[2 + t]))
            return 1;
    return 0;
}

// The capsule test on a face of three or four corners whose normal is that
// of its first three.
static int CollideCapsuleFace(Vec3* point, Vec3* normal, float* distance, const Vec3* a, const Vec3* b, float radius,
                              const Vec3* const* corners, int triangles)
{
    ZDComputeTriangleNormal(normal, corners[0], corners[1], corners[2]);
    const float da = VecDot(*normal, VecSub(*a, *corners[0]));
    const float db = VecDot(*normal, VecSub(*b, *corners[0]));
    if (da >= radius && db >= radius)
        return 0;
    // A face never holds a capsule that lies wholly behind it.
    const int crosses = da < 0.0f ? (db < 0.0f ? -1 : 1) : (da <= 0.0f || db <= 0.0f);
    if (crosses < 0)
        return 0;
    if (!crosses) {
        // Both ends in front, one within the radius: probe from the nearer
        // end (B on a tie) towards the face.
        const Vec3* e = da < db ? a : b;
        const Vec3 end = VecSub(*e, VecScale(*normal, CAPSULE_PROBE_FACTOR * radius));
        if (!SegmentHitsFace(point, normal, e, &end, corners, triangles))
            return 0;
        *distance = VecLength(VecSub(*point, *e));
        return 1;
    }
    // The axis touches or crosses the plane: front to back first, then back
    // to front.
    for (int t = 0; t < triangles; t++) {
        const Vec3* tri[3] = {corners[0], corners[1 + t], corners[2 + t]};
        if (SegmentHitsFace(point, normal, a, b, tri, 1)) {
            *distance = 0.0f;
            return 1;
        }
    }
    for (int t = 0; t < triangles; t++) {
        const Vec3* tri[3] = {corners[0], corners[1 + t], corners[2 + t]};
        if (SegmentHitsFace(point, normal, b, a, tri, 1)) {
            *distance = 0.0f;
            return 1;
        }
    }
    return 0;
}

int CollideCapsuleTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* a, const Vec3* b, float radius,
                           const Vec3* p, const Vec3* q, const Vec3* r)
{
    const Vec3* corners[3] = {p, q, r};
    return CollideCapsuleFace(point, normal, distance, a, b, radius, corners, 1);
}

int CollideCapsuleQuad(Vec3* point, Vec3* normal, float* distance, const Vec3* a, const Vec3* b, float radius,
                       const Vec3* p, const Vec3* q, const Vec3* r, const Vec3* s)
{
    const Vec3* corners[4] = {p, q, r, s};
    return CollideCapsuleFace(point, normal, distance, a, b, radius, corners, 2);
}

int IntersectSegmentTetrahedron(Vec3* point, const Vec3* t0, const Vec3* t1, const Vec3* t2, const Vec3* t3,
                                const Vec3* s0, const Vec3* s1)
{
    const Vec3* faces[4][3] = {{t0, t1, t2}, {t0, t2, t3}, {t0, t1, t3}, {t1, t2, t3}};
    for (const auto& f : faces) {
        Vec3 n;
        float fraction;
        ZDComputeTriangleNormal(&n, f[0], f[1], f[2]);
        if (ZDIntersectSegmentTriangle(point, &n, &fraction, s0, s1, f[0], f[1], f[2]))
            return 1;
    }
    return 0;
}

int TraceCollisionMesh(SegmentHit* hit, const CollisionPolygonList* mesh, const Vec3* p0, const Vec3* p1)
{
    hit->fraction = TRACE_NO_HIT;
    const int32_t faces = mesh->polygonCount < COLLISION_LIST_MAX_POLYGONS ? mesh->polygonCount : COLLISION_LIST_MAX_POLYGONS;
    for (int32_t i = 0; i < faces; i++) {
        const CollisionPolygon& f = mesh->polygons[i];
        const int quad = f.cornerCount == 4;
        Vec3 c[4];
        int bad = 0;
        for (int k = 0; k < (quad ? 4 : 3); k++) {
            const int32_t v = f.corners[k];
            bad |= v < 0 || v >= mesh->vertexCount || v >= COLLISION_LIST_MAX_VERTICES;
            if (!bad)
                c[k] = Vec3{mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z};
        }
        if (bad)
            continue;
        Vec3 n;
        ZDComputeTriangleNormal(&n, &c[0], &c[1], &c[2]);
        for (int s = 0; s < (quad ? 2 : 1); s++) {
            Vec3 point;
            float t;
            if (SegmentHitsTriangle(&point, &n, &t, p0, p1, &c[0], &c[1 + s], &c[2 + s]) && t < hit->fraction) {
                hit->point = point;
                hit->normal = n;
                hit->fraction = t;
            }
        }
    }
    return hit->fraction < TRACE_NO_HIT ? 1 : 0;
}
