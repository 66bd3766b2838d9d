// Hull-against-hull contacts and the pieces they are made of.
#include "collision/hull_contacts.h"

#include "collision/trace.h"
#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"

void TransformHull(Vec3* worldVertices, Vec3* worldNormals, const ConvexHull* hull, const Vec3* position,
                   const Mat3* rotation)
{
    // Callers pass arrays of exactly these sizes, so a larger hull would write past them.
    VL_ASSERT(hull->vertexCount <= MAX_HULL_VERTICES && hull->faceCount <= MAX_HULL_FACES);
    for (int32_t i = 0; i < hull->vertexCount; ++i) {
        const HullVertex& v = hull->vertices[i];
        worldVertices[i] = VecAdd(*position, VecFromFrame(*rotation, Vec3{v.x, v.y, v.z}));
    }
    // Normals are turned but not moved. They stay unit length only if the rotation is orthonormal.
    for (int32_t f = 0; f < hull->faceCount; ++f)
        worldNormals[f] = VecFromFrame(*rotation, hull->faces[f].normal);
}

int TraceHullFaces(SegmentHit* hit, const ConvexHull* hull, const Vec3* worldVertices, const Vec3* worldNormals,
                   const Vec3* start, const Vec3* end)
{
    // 1 doubles as the no-hit mark, and only smaller fractions are kept, so a crossing exactly at
    // the end of the segment is not a hit.
    hit->fraction = 1.0f;
    if (hull->faceCount < 1)
        return 0;
    for (int32_t f = 0; f < hull->faceCount; ++f) {
        const ConvexHullFace& face = hull->faces[f];
        // Both halves of a quad share the face's stored normal, already rotated, so none is
        // computed from the corners.
        const Vec3* n = &worldNormals[f];
        const int triangles = face.vertexCount == 4 ? 2 : 1;
        for (int t = 0; t < triangles; ++t) {
            // A fan around the first corner: t = 0 gives corners 0, 1, 2 and t = 1 gives 0, 2, 3.
            const int32_t i0 = face.indices[0], i1 = face.indices[1 + t], i2 = face.indices[2 + t];
            VL_ASSERT(i0 >= 0 && i0 < hull->vertexCount && i1 >= 0 && i1 < hull->vertexCount && i2 >= 0 &&
                      i2 < hull->vertexCount);
            Vec3 point;
            float fraction;
            if (SegmentHitsTriangle(&point, n, &fraction, start, end, &worldVertices[i0], &worldVertices[i1],
                                    &worldVertices[i2]) &&
                fraction < hit->fraction) {
                hit->point = point;
                hit->normal = *n;
                hit->fraction = fraction;
            }
        }
    }
    return hit->fraction < 1.0f ? 1 : 0;
}

int TraceHull(SegmentHit* hit, const ConvexHull* hull, const Vec3* position, const Mat3* rotation,
              const Vec3* start, const Vec3* end)
{
    // Places the whole hull for a single segment. To trace many segments against one placement,
    // call TransformHull once and then TraceHullFaces, as CollideHulls does.
    Vec3 vertices[MAX_HULL_VERTICES], normals[MAX_HULL_FACES];
    TransformHull(vertices, normals, hull, position, rotation);
    return TraceHullFaces(hit, hull, vertices, normals, start, end);
}

int IntersectSegmentTriangle(const Vec3* p0, const Vec3* p1, const Vec3* t0, const Vec3* t1, const Vec3* t2)
{
    Vec3 n;
    ZDComputeTriangleNormal(&n, t0, t1, t2);
    // d0 and d1 are the signed distances from each end to the triangle's plane, measured along n.
    const float d0 = VecDot(VecSub(*t0, *p0), n);
    const float d1 = VecDot(VecSub(*t0, *p1), n);
    // Rejects only when both ends lie strictly on the same side; an end exactly on the plane goes
    // on, so touching counts.
    if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f))
        return 0;
    const Vec3 d = VecSub(*p1, *p0);
    const float den = VecDot(d, n);
    // Guards the division below. After the side test, zero means that the segment lies in the
    // plane or that n is zero.
    if (den == 0.0f)
        return 0;
    // With p0 3 units above the plane and p1 1 unit below, d0 is -3 and den is -4, so x lies 0.75
    // of the way along.
    const Vec3 x = VecAdd(*p0, VecScale(d, d0 / den));
    // n is computed from these same corners, so reversing the winding reverses both n and the
    // cross products, and the signs hold. Points on an edge or corner pass.
    return VecDot(VecCross(VecSub(x, *t0), VecSub(*t1, *t0)), n) >= 0.0f &&
                   VecDot(VecCross(VecSub(x, *t1), VecSub(*t2, *t1)), n) >= 0.0f &&
                   VecDot(VecCross(VecSub(x, *t2), VecSub(*t0, *t2)), n) >= 0.0f
               ? 1
               : 0;
}

// One placed hull of a CollideHulls call.
struct PlacedHull
{
    // Same order as the hull's own vertices, so the indices in its faces and edges apply
    // unchanged.
    Vec3 vertices[MAX_HULL_VERTICES];
    Vec3 normals[MAX_HULL_FACES];
    // The interior points from which vertices are probed and on which the edges' fan triangles are
    // built, selected by pointIndex.
    Vec3 points[MAX_HULL_POINTS];
};

static void PlaceHull(PlacedHull* placed, const ConvexHull* hull, const Vec3* position, const Mat3* rotation)
{
    TransformHull(placed->vertices, placed->normals, hull, position, rotation);
    // Checked before the loop because placed->points holds just MAX_HULL_POINTS entries.
    VL_ASSERT(hull->pointCount >= 0 && hull->pointCount <= MAX_HULL_POINTS);
    for (int32_t i = 0; i < hull->pointCount; ++i)
        placed->points[i] = VecAdd(*position, VecFromFrame(*rotation, hull->points[i]));
}

// Probes every vertex of `from` into `into`; one contact per vertex inside,
// the first body being the vertex's own.
static int ProbeVertices(int bodyFrom, int bodyInto, const ConvexHull* from, const PlacedHull& placedFrom,
                         const ConvexHull* into, const PlacedHull& placedInto, const Vec3* positionFrom,
                         const Vec3* positionInto)
{
    int made = 0;
    for (int32_t i = 0; i < from->vertexCount; ++i) {
        // The probe runs from the vertex's own interior point out to the vertex; entering a face
        // of the other hull on the way marks the vertex as inside.
        const int32_t pi = from->vertices[i].pointIndex;
        VL_ASSERT_INDEX(pi, from->pointCount);
        const Vec3& v = placedFrom.vertices[i];
        SegmentHit hit;
        if (!TraceHullFaces(&hit, into, placedInto.vertices, placedInto.normals, &placedFrom.points[pi], &v))
            continue;
        // Depth is measured square to the entered face, not along the probe. A probe from (0,3,0)
        // to (4,-1,0) enters the face y = 0 at (3,0,0); the depth is 1, although the probe runs on
        // for about 1.41.
        const float depth = VecDot(hit.normal, VecSub(hit.point, v));
        // Both arms lead to the same world point, each measured from its own body's position.
        const Vec3 armFrom = VecSub(hit.point, *positionFrom), armInto = VecSub(hit.point, *positionInto);
        // The normal belongs to a face of `into`, so `into` has to be the second body for the
        // normal to point out of it.
        AddBodyContact(bodyFrom, bodyInto, &armFrom, &armInto, &hit.normal, depth, HULL_CONTACT_FRICTION,
                       HULL_CONTACT_DEPTH_FACTOR, HULL_CONTACT_VELOCITY_GAIN);
        made = 1;
    }
    return made;
}

int CollideHulls(int bodyA, int bodyB, const ConvexHull* hullA, const ConvexHull* hullB, const Vec3* positionA,
                 const Mat3* rotationA, const Vec3* positionB, const Mat3* rotationB, int oneSided)
{
    // Two placed hulls are about 25 KB: kept out of the call's frame, since
    // collision queries are not re-entrant.
    static PlacedHull a, b;
    PlaceHull(&a, hullA, positionA, rotationA);
    PlaceHull(&b, hullB, positionB, rotationB);
    // Only the lowest bit counts: 3 is one-sided, 2 is not.
    const int one = oneSided & 1;
    int made = 0;
    if (!one)
        made |= ProbeVertices(bodyA, bodyB, hullA, a, hullB, b, positionA, positionB);
    // Runs in both modes. Swapping the bodies along with the hulls keeps the normal pointing out
    // of the second body, here A.
    made |= ProbeVertices(bodyB, bodyA, hullB, b, hullA, a, positionB, positionA);

    // Tests every edge of A against every edge of B, so the cost grows with the product of the two
    // edge counts.
    for (int32_t i = 0; i < hullA->edgeCount; ++i) {
        const HullEdge& ea = hullA->edges[i];
        const Vec3& a0 = a.vertices[ea.a];
        const Vec3& a1 = a.vertices[ea.b];
        for (int32_t j = 0; j < hullB->edgeCount; ++j) {
            const HullEdge& eb = hullB->edges[j];
            const Vec3& b0 = b.vertices[eb.a];
            const Vec3& b1 = b.vertices[eb.b];
            Vec3 p, q;
            float d;
            if (!ZDFindSegmentClosestPoints(&p, &q, &d, &a0, &a1, &b0, &b1))
                continue;  // parallel, or closest beyond an end
            // B's edge must pierce the triangle of A's interior point and A's edge. One-sided
            // calls drop this half of the interlock test.
            if (!one && !IntersectSegmentTriangle(&b0, &b1, &a.points[ea.pointIndex], &a0, &a1))
                continue;
            if (!IntersectSegmentTriangle(&a0, &a1, &b.points[eb.pointIndex], &b0, &b1))
                continue;
            // For interlocked edges p, on A's edge, lies inside B, so the way from p to q leads
            // out of B, the second body.
            const Vec3 pq = VecSub(q, p);
            const float length = VecLength(pq);
            // Edges that meet exactly have no direction between them; the zero normal avoids a
            // division by zero.
            const Vec3 normal = length > 0.0f ? VecScale(pq, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
            // The contact is placed halfway between the two edges, so neither body is favoured in
            // the arms.
            const Vec3 m = VecScale(VecAdd(p, q), 0.5f);
            const Vec3 armA = VecSub(m, *positionA), armB = VecSub(m, *positionB);
            AddBodyContact(bodyA, bodyB, &armA, &armB, &normal, d, HULL_CONTACT_FRICTION, HULL_CONTACT_DEPTH_FACTOR,
                           HULL_CONTACT_VELOCITY_GAIN);
            made = 1;
        }
    }
    return made;
}
