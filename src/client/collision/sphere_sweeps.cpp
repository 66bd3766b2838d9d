// Moving spheres against one triangle and against triangle containers:
// collision meshes (the terrain around a sweep), track triangle lists and
// placed item shapes.
#include "collision/sphere_sweeps.h"

#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/track_queries.h"
#include "records/item.h"
#include "sim/query_primitives.h"

// [SECTION] One triangle

int SweepSphereTriangle(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end, float radius,
                        const Vec3* a, const Vec3* b, const Vec3* c)
{
    ZDComputeTriangleNormal(normal, a, b, c);
    const Vec3 n = *normal;
    const float d0 = VecDot(VecSub(*start, *a), n);
    const float d1 = VecDot(VecSub(*end, *a), n);
    if (d0 >= radius && d1 >= radius)
        return 0;  // clear in front for the whole move
    if (d0 < 0.0f && d1 < 0.0f)
        return 0;  // a triangle never stops a sphere on its back side

    float fraction;
    if (d0 > 0.0f && d1 > 0.0f) {
        // Face: probe from the end nearer to the plane a little more than
        // one radius back along the normal; when the sphere moves parallel
        // to the plane the end point is taken.
        const Vec3 q = d0 >= d1 ? *end : *start;
        const Vec3 probeEnd = VecSub(q, VecScale(n, SWEEP_FACE_PROBE_FACTOR * radius));
        if (SegmentHitsTriangle(point, &n, &fraction, &q, &probeEnd, a, b, c)) {
            *distance = VecLength(VecSub(*point, q));
            return 1;
        }
    } else {
        // The path crosses or touches the plane: try it from the front, then
        // the way back out through the front.
        if (SegmentHitsTriangle(point, &n, &fraction, start, end, a, b, c) ||
            SegmentHitsTriangle(point, &n, &fraction, end, start, a, b, c)) {
            *distance = 0.0f;
            return 1;
        }
    }

    // Edges; corners come with them, since the closest point on an edge is
    // clamped to its ends. On equal distances the earlier edge stays.
    const Vec3* edges[3][2] = {{a, b}, {b, c}, {c, a}};
    float best = SWEEP_NO_CONTACT;
    for (const auto& edge : edges) {
        Vec3 onEdge, onPath;
        float d;
        if (FindClosestSegmentPoints(&onEdge, &onPath, &d, edge[0], edge[1], start, end, radius) && d < best) {
            *point = onEdge;
            const Vec3 away = VecSub(onPath, onEdge);
            ZDNormalizeVec3(normal, &away);
            best = d;
        }
    }
    if (best >= SWEEP_NO_CONTACT)
        return 0;
    *distance = best;
    return 1;
}

// [SECTION] Containers

// Sweeps one triangle and keeps it in hit when strictly nearer.
static void SweepKeepNearer(SweepHit* hit, const Vec3* start, const Vec3* end, float radius, const Vec3* a,
                            const Vec3* b, const Vec3* c)
{
    Vec3 point, normal;
    float distance;
    if (SweepSphereTriangle(&point, &normal, &distance, start, end, radius, a, b, c) && distance < hit->distance) {
        hit->point = point;
        hit->normal = normal;
        hit->distance = distance;
    }
}

int SweepSphereCollisionMesh(SweepHit* hit, const CollisionPolygonList* mesh, const Vec3* start, const Vec3* end,
                             float radius)
{
    hit->distance = SWEEP_NO_CONTACT;
    if (mesh->polygonCount < 1)
        return 0;
    VL_ASSERT(mesh->polygonCount <= COLLISION_LIST_MAX_POLYGONS && mesh->vertexCount <= COLLISION_LIST_MAX_VERTICES);
    for (int32_t f = 0; f < mesh->polygonCount; ++f) {
        const CollisionPolygon& poly = mesh->polygons[f];
        Vec3 c[COLLISION_POLYGON_MAX_CORNERS];
        const int corners = poly.cornerCount == 4 ? 4 : 3;
        for (int k = 0; k < corners; ++k) {
            VL_ASSERT_INDEX(poly.corners[k], mesh->vertexCount);
            const CollisionVertex& v = mesh->vertices[poly.corners[k]];
            c[k] = Vec3{v.x, v.y, v.z};
        }
        SweepKeepNearer(hit, start, end, radius, &c[0], &c[1], &c[2]);
        if (corners == 4)
            SweepKeepNearer(hit, start, end, radius, &c[0], &c[2], &c[3]);
    }
    return hit->distance < SWEEP_NO_CONTACT ? 1 : 0;
}

int SweepSphereTriangleList(SweepHit* hit, const TrackTriangleList* list, const Vec3* start, const Vec3* end,
                            float radius)
{
    hit->distance = SWEEP_NO_CONTACT;
    if (list->count < 1)
        return 0;
    const int32_t count = list->count < TRACK_TRIANGLE_LIST_MAX ? list->count : TRACK_TRIANGLE_LIST_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const TrackTriangle& t = list->triangles[i];
        SweepKeepNearer(hit, start, end, radius, &t.corners[0], &t.corners[1], &t.corners[2]);
    }
    return hit->distance < SWEEP_NO_CONTACT ? 1 : 0;
}

// 1 when every corner the face uses names a point of the shape.
static int FaceCornersValid(const ItemMeshFace& face, int32_t pointCount)
{
    if (face.cornerCount != 3 && face.cornerCount != 4)
        return 0;
    for (int k = 0; k < face.cornerCount; ++k)
        if (face.corners[k] < 0 || face.corners[k] >= pointCount)
            return 0;
    return 1;
}

int SweepSphereMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* worldPoints, const Vec3* start,
                    const Vec3* end, float radius)
{
    hit->distance = SWEEP_NO_CONTACT;
    if (shape->partCount < 1)
        return 0;
    const int32_t parts = shape->partCount < ITEM_MESH_MAX_PARTS ? shape->partCount : ITEM_MESH_MAX_PARTS;
    for (int32_t g = 0; g < parts; ++g) {
        const ItemMeshPart& part = shape->parts[g];
        for (int32_t f = 0; f < part.faceCount; ++f) {
            const ItemMeshFace& face = part.faces[f];
            if (!FaceCornersValid(face, shape->vertexCount))
                continue;
            const Vec3* p = worldPoints;
            SweepKeepNearer(hit, start, end, radius, &p[face.corners[0]], &p[face.corners[1]], &p[face.corners[2]]);
            if (face.cornerCount == 4)
                SweepKeepNearer(hit, start, end, radius, &p[face.corners[0]], &p[face.corners[2]],
                                &p[face.corners[3]]);
        }
    }
    return hit->distance < SWEEP_NO_CONTACT ? 1 : 0;
}

int SweepSphereTransformedMesh(SweepHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                               const Vec3* start, const Vec3* end, float radius)
{
    hit->distance = SWEEP_NO_CONTACT;
    if (shape->vertexCount > SWEEP_MAX_PLACED_POINTS)
        return 0;
    Vec3 placed[SWEEP_MAX_PLACED_POINTS];
    const PointList points{shape->vertexCount, shape->vertices};
    ZDTransformPoints(placed, &points, position, rotation);
    return SweepSphereMesh(hit, shape, placed, start, end, radius);
}
