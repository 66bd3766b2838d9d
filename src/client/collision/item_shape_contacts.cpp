// Item-shape contacts: a segment against a placed shape, shape against
// shape, and shape edges against the block world.
#include "collision/item_shape_contacts.h"

#include "collision/hull_contacts.h"
#include "collision/sphere_sweeps.h"
#include "collision/trace.h"
#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/item.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"
#include "world/block_collision.h"

// Finds where two bodies' item shapes overlap, and where a shape's edges cut the block world, and
// hands each overlap on as a contact. CollideMeshes places both shapes' points once, then runs two
// passes over them: ProbeShapePoints in both directions, which uses TraceShapeFaces to find points
// that have entered the other shape, and a pairwise edge test for overlaps where no point is
// inside. CollideShapeEdgesWorld runs a similar edge test against collected block edges. Placed
// points and block edges live in static buffers, so a call must finish before the next begins.
// Corner, edge and point indices from the shape data are range-checked before they are used.
static int PartCount(const ItemMesh* shape)
{
    return shape->partCount < ITEM_MESH_MAX_PARTS ? shape->partCount : ITEM_MESH_MAX_PARTS;
}

// The corner count is checked before the loop, so at most four corners are read. With pointCount
// 8, a corner of 7 passes and 8 or -1 rejects the whole face.
static int FaceValid(const ItemMeshFace& face, int32_t pointCount)
{
    if (face.cornerCount != 3 && face.cornerCount != 4)
        return 0;
    for (int k = 0; k < face.cornerCount; ++k)
        if (face.corners[k] < 0 || face.corners[k] >= pointCount)
            return 0;
    return 1;
}

static int EdgeValid(const ItemMeshEdge& edge, int32_t pointCount)
{
    return edge.a >= 0 && edge.a < pointCount && edge.b >= 0 && edge.b < pointCount;
}

int TraceShapeFaces(SegmentHit* hit, const ItemMesh* shape, const Vec3* placedPoints, const Mat3* rotation,
                    const Vec3* start, const Vec3* end)
{
    // 1.0 doubles as the running best and the "no hit" answer. Point and normal are written on a
    // hit alone, so a caller must not read them after a return of 0.
    hit->fraction = 1.0f;
    if (shape->partCount < 1)
        return 0;
    for (int g = 0; g < PartCount(shape); ++g) {
        const ItemMeshPart& part = shape->parts[g];
        for (int32_t f = 0; f < part.faceCount; ++f) {
            const ItemMeshFace& face = part.faces[f];
            if (!FaceValid(face, shape->vertexCount))
                continue;
            const Vec3 n = VecFromFrame(*rotation, face.normal);
            // A quad is split as a fan about corner 0: t = 0 takes corners 0, 1, 2 and t = 1 takes
            // 0, 2, 3. Both halves share the face's one normal.
            for (int t = 0; t < (face.cornerCount == 4 ? 2 : 1); ++t) {
                Vec3 point;
                float fraction;
                // The comparison is strict, so of two faces crossed at the same fraction the
                // earlier one in part and face order stays, and a crossing exactly at the
                // segment's end does not count.
                if (SegmentHitsTriangle(&point, &n, &fraction, start, end, &placedPoints[face.corners[0]],
                                        &placedPoints[face.corners[1 + t]], &placedPoints[face.corners[2 + t]]) &&
                    fraction < hit->fraction) {
                    hit->point = point;
                    hit->normal = n;
                    hit->fraction = fraction;
                }
            }
        }
    }
    return hit->fraction < 1.0f ? 1 : 0;
}

// Probes the points of every part of `from` from the part's centre into
// `into`; one contact per point inside, the first body being its own.
static int ProbeShapePoints(int bodyFrom, int bodyInto, const ItemMesh* from, const Vec3* placedFrom,
                            const Vec3* positionFrom, const Mat3* rotationFrom, const ItemMesh* into,
                            const Vec3* placedInto, const Vec3* positionInto, const Mat3* rotationInto)
{
    int made = 0;
    for (int g = 0; g < PartCount(from); ++g) {
        const ItemMeshPart& part = from->parts[g];
        // The part's centre is stored in the shape's own frame, while placedFrom is already in the
        // world, so the centre must be placed before the two can form one segment.
        const Vec3 centre = VecAdd(*positionFrom, VecFromFrame(*rotationFrom, part.centre));
        for (int32_t k = 0; k < part.indexCount; ++k) {
            const int32_t i = part.indices[k];
            if (i < 0 || i >= from->vertexCount)
                continue;
            const Vec3& v = placedFrom[i];
            SegmentHit hit;
            // The segment runs from the centre out to the point, so the hit is the face of the
            // other shape that it entered through. A point listed by two parts is probed from each
            // centre and can give two contacts.
            if (!TraceShapeFaces(&hit, into, placedInto, rotationInto, &centre, &v))
                continue;
            // Depth is how far the point lies behind the entered face, measured along the normal
            // and not along the segment. With normal (0, 1, 0), a hit at y = 2 and the point at y
            // = 1.75, it is 0.25.
            const float depth = VecDot(hit.normal, VecSub(hit.point, v));
            const Vec3 armFrom = VecSub(hit.point, *positionFrom), armInto = VecSub(hit.point, *positionInto);
            AddBodyContact(bodyFrom, bodyInto, &armFrom, &armInto, &hit.normal, depth, HULL_CONTACT_FRICTION,
                           HULL_CONTACT_DEPTH_FACTOR, HULL_CONTACT_VELOCITY_GAIN);
            made = 1;
        }
    }
    return made;
}

// Bit e set for every edge of the part (among the first 64) whose both
// placed ends lie on the given side of the centre along d.
static uint64_t FacingAwayMask(const ItemMeshPart& part, const Vec3* placed, int32_t pointCount, const Vec3& centre,
                               const Vec3& d, float sign)
{
    uint64_t mask = 0;
    // The bound keeps the shift below within the 64 bits of the mask; shifting by 64 or more would
    // be undefined. An invalid edge leaves its bit clear and is dropped later by the caller's own
    // EdgeValid test.
    for (int32_t e = 0; e < part.edgeCount && e < SHAPE_EDGE_MASK_BITS; ++e) {
        const ItemMeshEdge& edge = part.edges[e];
        if (!EdgeValid(edge, pointCount))
            continue;
        if (sign * VecDot(VecSub(placed[edge.a], centre), d) > 0.0f &&
            sign * VecDot(VecSub(placed[edge.b], centre), d) > 0.0f)
            mask |= (uint64_t)1 << e;
    }
    return mask;
}

// The range test must come before the shift. Edges from 64 on answer 0, so no pair that includes
// one is skipped.
static int MaskHas(uint64_t mask, int32_t e)
{
    return e < SHAPE_EDGE_MASK_BITS && (mask >> e & 1u) != 0;
}

int CollideMeshes(int bodyA, int bodyB, const ItemMesh* shapeA, const ItemMesh* shapeB, const Vec3* positionA,
                  const Mat3* rotationA, const Vec3* positionB, const Mat3* rotationB)
{
    // The static buffers below hold SWEEP_MAX_PLACED_POINTS points each, so this test has to come
    // before the shapes are placed.
    if (shapeA->vertexCount > SWEEP_MAX_PLACED_POINTS || shapeB->vertexCount > SWEEP_MAX_PLACED_POINTS)
        return 0;
    // Two placed shapes are up to 96 KB: kept out of the call's frame, since
    // collision queries are not re-entrant.
    static Vec3 placedA[SWEEP_MAX_PLACED_POINTS], placedB[SWEEP_MAX_PLACED_POINTS];
    const PointList pointsA{shapeA->vertexCount, shapeA->vertices}, pointsB{shapeB->vertexCount, shapeB->vertices};
    ZDTransformPoints(placedA, &pointsA, positionA, rotationA);
    ZDTransformPoints(placedB, &pointsB, positionB, rotationB);

    int made = ProbeShapePoints(bodyA, bodyB, shapeA, placedA, positionA, rotationA, shapeB, placedB, positionB,
                                rotationB);
    // The roles and the body order are swapped together, so the normal, taken from the probed
    // shape's face, still belongs to the second body passed. The |= runs this pass whatever the
    // first one found.
    made |= ProbeShapePoints(bodyB, bodyA, shapeB, placedB, positionB, rotationB, shapeA, placedA, positionA,
                             rotationA);

    for (int ga = 0; ga < PartCount(shapeA); ++ga) {
        const ItemMeshPart& partA = shapeA->parts[ga];
        const Vec3 cA = VecAdd(*positionA, VecFromFrame(*rotationA, partA.centre));
        for (int gb = 0; gb < PartCount(shapeB); ++gb) {
            const ItemMeshPart& partB = shapeB->parts[gb];
            const Vec3 cB = VecAdd(*positionB, VecFromFrame(*rotationB, partB.centre));
            const Vec3 d = VecSub(cB, cA);
            // An edge lying wholly on the far side of its part's centre
            // cannot meet the other part; a pair of such edges is skipped.
            const uint64_t awayA = FacingAwayMask(partA, placedA, shapeA->vertexCount, cA, d, -1.0f);
            // With cA at x = 0 and cB at x = 4, d is (4, 0, 0). An edge of A with both ends at x =
            // -1 gives -4, times -1 is 4, so it is marked; an edge of B with both ends at x = 5
            // gives 4 and is marked too.
            const uint64_t awayB = FacingAwayMask(partB, placedB, shapeB->vertexCount, cB, d, 1.0f);
            for (int32_t i = 0; i < partA.edgeCount; ++i) {
                const ItemMeshEdge& ea = partA.edges[i];
                if (!EdgeValid(ea, shapeA->vertexCount))
                    continue;
                const Vec3& a0 = placedA[ea.a];
                const Vec3& a1 = placedA[ea.b];
                for (int32_t j = 0; j < partB.edgeCount; ++j) {
                    if (MaskHas(awayA, i) && MaskHas(awayB, j))
                        continue;
                    const ItemMeshEdge& eb = partB.edges[j];
                    if (!EdgeValid(eb, shapeB->vertexCount))
                        continue;
                    const Vec3& b0 = placedB[eb.a];
                    const Vec3& b1 = placedB[eb.b];
                    Vec3 p, q;
                    float dist;
                    if (!ZDFindSegmentClosestPoints(&p, &q, &dist, &a0, &a1, &b0, &b1))
                        continue;
                    const Vec3 pq = VecSub(q, p);
                    // Overlapping edges have passed each other, so q on B's edge lies nearer A
                    // than p does. With d along +x, p at x = 2.1 and q at x = 1.9, pq is -0.2
                    // along x: the pair is kept, with normal (-1, 0, 0) and depth 0.2.
                    if (VecDot(pq, d) > 0.0f)
                        continue;  // the normal must not point from A towards B
                    // Closeness alone does not prove an overlap. Each edge must also pass through
                    // the triangle spanned by the other edge and its part's centre, and failing
                    // either test drops the pair.
                    if (!IntersectSegmentTriangle(&b0, &b1, &cA, &a0, &a1) ||
                        !IntersectSegmentTriangle(&a0, &a1, &cB, &b0, &b1))
                        continue;
                    const float length = VecLength(pq);
                    // Edges that exactly touch have no direction between them; the zero normal
                    // avoids a division by zero, and the contact is still added with depth 0.
                    const Vec3 normal = length > 0.0f ? VecScale(pq, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
                    // Both bodies share one contact point, halfway between the edges, but each arm
                    // is measured from its own body's position.
                    const Vec3 m = VecScale(VecAdd(p, q), 0.5f);
                    const Vec3 armA = VecSub(m, *positionA), armB = VecSub(m, *positionB);
                    AddBodyContact(bodyA, bodyB, &armA, &armB, &normal, length, HULL_CONTACT_FRICTION,
                                   HULL_CONTACT_DEPTH_FACTOR, HULL_CONTACT_VELOCITY_GAIN);
                    made = 1;
                }
            }
        }
    }
    return made;
}

void CollideShapeEdgesWorld(int body, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                            const Vec3* boxMin, const Vec3* boxMax)
{
    if (shape->partCount < 1)
        return;
    static BlockEdgeList edges;  // 6 KB; queries are not re-entrant
    // The list is static and still holds the previous call's edges, so it must be emptied before
    // collecting.
    edges.count = 0;
    CollectBlockEdges(&edges, 0, boxMin, boxMax);
    const ItemMeshPart& part = shape->parts[0];
    for (int32_t e = 0; e < part.edgeCount; ++e) {
        const ItemMeshEdge& edge = part.edges[e];
        if (!EdgeValid(edge, shape->vertexCount))
            continue;
        // The ends are placed edge by edge without a buffer, so the point limit of CollideMeshes
        // does not apply here.
        const Vec3 a0 = VecAdd(*position, VecFromFrame(*rotation, shape->vertices[edge.a]));
        const Vec3 a1 = VecAdd(*position, VecFromFrame(*rotation, shape->vertices[edge.b]));
        for (int32_t s = 0; s < edges.count && s < EDGE_LIST_MAX_SEGMENTS; ++s) {
            const Vec3& s0 = edges.segments[s].start;
            const Vec3& s1 = edges.segments[s].end;
            Vec3 p, q;
            float dist;
            if (!ZDFindSegmentClosestPoints(&p, &q, &dist, &a0, &a1, &s0, &s1))
                continue;
            if (!IntersectSegmentTriangle(&s0, &s1, position, &a0, &a1))
                continue;
            // The normal runs from the shape's edge to the block edge. With p at y = 0.9 and q at
            // y = 1.0 directly above it, the normal is (0, 1, 0) and the depth 0.1. The arm goes
            // to q, the point on the block edge.
            const Vec3 pq = VecSub(q, p);
            const float length = VecLength(pq);
            const Vec3 normal = length > 0.0f ? VecScale(pq, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
            const Vec3 arm = VecSub(q, *position);
            AddWorldContact(body, &arm, &normal, length, SHAPE_WORLD_CONTACT_FRICTION, SHAPE_WORLD_CONTACT_DEPTH_FACTOR,
                            SHAPE_WORLD_CONTACT_VELOCITY_GAIN);
        }
    }
}
