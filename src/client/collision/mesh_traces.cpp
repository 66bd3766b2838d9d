// Segment traces against triangle lists, item shapes and item meshes.
#include "collision/mesh_traces.h"

#include "collision/face_hits.h"

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "models/item_meshes.h"
#include "models/track_queries.h"
#include "records/item.h"

// Finds the nearest crossing of a segment with a set of triangles or quads, for four kinds of
// surface data. Each trace first sets its fraction to TRACE_NO_HIT, then passes the same point,
// normal and fraction through every face test, so the fraction carries the best hit so far and
// finally decides the return value. TraceTransformedMesh places a shape's points and leaves the
// search to TraceIndexedMesh; the item type and item mesh traces place corners as they go and also
// clear the velocity in the shared traceHit when they hit.
int TraceTriangleList(SegmentHit* hit, const TrackTriangleList* list, const Vec3* p0, const Vec3* p1)
{
    hit->fraction = TRACE_NO_HIT;
    const int32_t count = list->count < TRACK_TRIANGLE_LIST_MAX ? list->count : TRACK_TRIANGLE_LIST_MAX;
    for (int32_t i = 0; i < count; i++) {
        const TrackTriangle& tri = list->triangles[i];
        KeepNearerTriangleHit(&hit->point, &hit->normal, &hit->fraction, p0, p1, tri.corners[0], tri.corners[1],
                     tri.corners[2]);
    }
    return hit->fraction < TRACE_NO_HIT ? 1 : 0;
}

// The caller supplies the points already placed, at least vertexCount of them and in the order of
// the shape's own vertices, which are not read here.
int TraceIndexedMesh(SegmentHit* hit, const ItemMesh* shape, const Vec3* points, const Vec3* p0, const Vec3* p1)
{
    hit->fraction = TRACE_NO_HIT;
    const int32_t groups = shape->partCount < ITEM_MESH_MAX_PARTS ? shape->partCount : ITEM_MESH_MAX_PARTS;
    const int32_t n = shape->vertexCount;
    for (int32_t g = 0; g < groups; g++) {
        const ItemMeshPart& part = shape->parts[g];
        for (int32_t f = 0; f < part.faceCount; f++) {
            const ItemMeshFace& face = part.faces[f];
            // Any corner count other than 4 is read as a triangle, so the corners array is never
            // indexed past its fourth entry.
            const int corners = face.cornerCount == 4 ? 4 : 3;
            // A face naming a point the shape does not have is no surface.
            int bad = 0;
            // All corners are checked before a point is referenced, so one bad index drops the
            // whole face and the remaining faces are still tested.
            for (int k = 0; k < corners; k++)
                bad |= face.corners[k] < 0 || face.corners[k] >= n;
            if (bad)
                continue;
            const Vec3& a = points[face.corners[0]];
            const Vec3& b = points[face.corners[1]];
            const Vec3& c = points[face.corners[2]];
            if (corners == 4)
                KeepNearerQuadHit(&hit->point, &hit->normal, &hit->fraction, p0, p1, a, b, c, points[face.corners[3]]);
            else
                KeepNearerTriangleHit(&hit->point, &hit->normal, &hit->fraction, p0, p1, a, b, c);
        }
    }
    return hit->fraction < TRACE_NO_HIT ? 1 : 0;
}

int TraceTransformedMesh(SegmentHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                         const Vec3* p0, const Vec3* p1)
{
    hit->fraction = TRACE_NO_HIT;
    // The buffer below has a fixed size, so a larger shape is answered as a miss, not traced in
    // part. The fraction is already set by then, so a caller that reads it sees no hit.
    if (shape->vertexCount < 0 || shape->vertexCount > MAX_SHAPE_TRACE_POINTS)
        return 0;
    Vec3 placed[MAX_SHAPE_TRACE_POINTS];
    for (int32_t i = 0; i < shape->vertexCount; i++)
        placed[i] = VecAdd(*position, VecFromFrame(*rotation, shape->vertices[i]));
    return TraceIndexedMesh(hit, shape, placed, p0, p1);
}

int TraceItemTypeHull(Vec3* point, Vec3* normal, float* fraction, int itemType, const Vec3* position,
                      const Mat3* rotation, const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(itemType, MAX_ITEM_TYPES);
    const ItemModelHull& h = itemTypes[itemType].modelHull;
    *fraction = TRACE_NO_HIT;
    // Both counts are cut to the size of the hull's arrays. Corners are checked against the cut
    // count, so an index past the array is refused even when pointCount is larger.
    const int32_t points = h.pointCount < ITEM_MODEL_HULL_POINTS ? h.pointCount : ITEM_MODEL_HULL_POINTS;
    const int32_t faces = h.faceCount < ITEM_MODEL_HULL_FACES ? h.faceCount : ITEM_MODEL_HULL_FACES;
    if (faces <= 0)
        return 0;
    for (int32_t i = 0; i < faces; i++) {
        const ItemModelHullFace& f = h.faces[i];
        // Here a face that is neither a triangle nor a quad is skipped, which also keeps the
        // writes to c within its four entries.
        if (f.cornerCount != 3 && f.cornerCount != 4)
            continue;
        Vec3 c[4];
        bool valid = true;
        for (int k = 0; k < f.cornerCount; k++) {
            if (f.corners[k] < 0 || f.corners[k] >= points) {
                valid = false;  // a face naming a point the hull does not have
                break;
            }
            // Corners are placed face by face, so a corner shared by three faces is transformed
            // three times, but no buffer for the whole hull is needed.
            c[k] = VecAdd(*position, VecFromFrame(*rotation, h.points[f.corners[k]]));
        }
        if (!valid)
            continue;
        if (f.cornerCount == 4)
            KeepNearerQuadHit(point, normal, fraction, p0, p1, c[0], c[1], c[2], c[3]);
        else
            KeepNearerTriangleHit(point, normal, fraction, p0, p1, c[0], c[1], c[2]);
    }
    if (*fraction < TRACE_NO_HIT) {
        // The hit itself goes out through the caller's pointers; the velocity is the one field of
        // the shared traceHit written here. A miss leaves it as it was.
        traceHit.velocity = Vec3{0, 0, 0};
        return 1;
    }
    return 0;
}

int TraceItemMesh(Vec3* point, Vec3* normal, float* fraction, int mesh, const Vec3* position, const Mat3* rotation,
                  const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(mesh, MAX_ITEM_MESHES);
    const ItemMeshFile& m = itemMeshes[mesh];
    *fraction = TRACE_NO_HIT;
    if (m.triangleCount <= 0)
        return 0;
    for (int32_t i = 0; i < m.triangleCount; i++) {
        // The indices are a flat array with three per triangle: triangle 2 starts at index 6 and
        // uses entries 6, 7 and 8.
        const int32_t* idx = &m.triangles[3 * i];
        // Unlike the shape and hull traces, a bad index is not skipped here but asserted, so the
        // mesh must already hold valid indices when it is traced.
        VL_ASSERT(idx[0] >= 0 && idx[0] < m.vertexCount && idx[1] >= 0 && idx[1] < m.vertexCount && idx[2] >= 0 &&
                  idx[2] < m.vertexCount);
        const Vec3 a = VecAdd(*position, VecFromFrame(*rotation, m.positions[idx[0]]));
        const Vec3 b = VecAdd(*position, VecFromFrame(*rotation, m.positions[idx[1]]));
        const Vec3 c = VecAdd(*position, VecFromFrame(*rotation, m.positions[idx[2]]));
        KeepNearerTriangleHit(point, normal, fraction, p0, p1, a, b, c);
    }
    if (*fraction < TRACE_NO_HIT) {
        traceHit.velocity = Vec3{0, 0, 0};
        return 1;
    }
    return 0;
}
