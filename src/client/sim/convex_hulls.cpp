// The convex hull builder.
#include "sim/convex_hulls.h"

#include <cstdlib>
#include <cstring>

#include "foundation/invariant.h"

HullBuilder hullBuilder;

// Resets only the counts. Old entries stay in the arrays, unread because every walk stops at its
// count.
void EmptyHullBuilder()
{
    hullBuilder.vertexCount = 0;
    hullBuilder.faceCount = 0;
    hullBuilder.edgeCount = 0;
    // New vertices are given point index 0, so that point must exist before the first one is
    // added.
    hullBuilder.pointCount = 1;
    hullBuilder.points[0] = Vec3{0.0f, 0.0f, 0.0f};
}

void ResetHullBuilder()
{
    // Also wipes the stale entries, but leaves pointCount at 0; the call after it restores the one
    // point at the origin.
    std::memset(&hullBuilder, 0, sizeof hullBuilder);
    EmptyHullBuilder();
}

int AddHullVertex(const Vec3* position)
{
    if (hullBuilder.vertexCount >= MAX_HULL_VERTICES)
        return -1;
    HullVertex& v = hullBuilder.vertices[hullBuilder.vertexCount];
    v.x = position->x;
    v.y = position->y;
    v.z = position->z;
    v.pointIndex = 0;
    return hullBuilder.vertexCount++;
}

static Vec3 BuilderVertex(int32_t i)
{
    VL_ASSERT_INDEX(i, hullBuilder.vertexCount);
    const HullVertex& v = hullBuilder.vertices[i];
    return Vec3{v.x, v.y, v.z};
}

// 1 when the builder already holds the edge a-b in either orientation.
static int HasEdge(int32_t a, int32_t b)
{
    for (int32_t e = 0; e < hullBuilder.edgeCount; ++e) {
        const HullEdge& edge = hullBuilder.edges[e];
        if ((edge.a == a && edge.b == b) || (edge.a == b && edge.b == a))
            return 1;
    }
    return 0;
}

void AddHullFace(int count, const int32_t indices[HULL_FACE_CORNERS])
{
    VL_ASSERT(count == 3 || count == 4);
    if (hullBuilder.faceCount >= MAX_HULL_FACES)
        return;
    ConvexHullFace& face = hullBuilder.faces[hullBuilder.faceCount];
    face.vertexCount = count;
    for (int k = 0; k < HULL_FACE_CORNERS; ++k)
        face.indices[k] = indices[k];
    const Vec3 p = BuilderVertex(indices[0]), q = BuilderVertex(indices[1]), r = BuilderVertex(indices[2]);
    // Only the first three corners set the normal, so the fourth corner of a quad has to lie in
    // their plane.
    ZDComputeTriangleNormal(&face.normal, &p, &q, &r);
    for (int k = 0; k < count; ++k) {
        // The modulo closes the outline: a triangle gives the pairs 0-1, 1-2 and 2-0.
        const int32_t a = indices[k], b = indices[(k + 1) % count];
        VL_ASSERT_INDEX(a, hullBuilder.vertexCount);
        // Neighbouring faces offer their common edge twice, usually in opposite directions. A
        // cube's six quads offer 24 edges and 12 are stored.
        if (hullBuilder.edgeCount >= MAX_HULL_EDGES || HasEdge(a, b))
            continue;
        hullBuilder.edges[hullBuilder.edgeCount++] = HullEdge{a, b, 0};
    }
    hullBuilder.faceCount += 1;
}

// One allocation per list, also for an empty one, so that a finished hull
// never holds a null array.
static void* CopyList(const void* source, int32_t count, size_t entrySize)
{
    const size_t bytes = (size_t)count * entrySize;
    // malloc(0) may return null, which FinishHull would take for a failed allocation, so an empty
    // list asks for one byte.
    void* p = std::malloc(bytes > 0 ? bytes : 1);
    if (p != nullptr && bytes > 0)
        std::memcpy(p, source, bytes);
    return p;
}

int FinishHull(ConvexHull* hull)
{
    // Overwrites the pointers without freeing them: a record that still owns arrays must go
    // through FreeHull first.
    std::memset(hull, 0, sizeof *hull);
    HullVertex* vertices = (HullVertex*)CopyList(hullBuilder.vertices, hullBuilder.vertexCount, sizeof(HullVertex));
    ConvexHullFace* faces = (ConvexHullFace*)CopyList(hullBuilder.faces, hullBuilder.faceCount, sizeof(ConvexHullFace));
    HullEdge* edges = (HullEdge*)CopyList(hullBuilder.edges, hullBuilder.edgeCount, sizeof(HullEdge));
    // Nothing is stored in the record until all three copies exist, so a failure leaves it zeroed.
    // free ignores the null ones.
    if (vertices == nullptr || faces == nullptr || edges == nullptr) {
        std::free(vertices);
        std::free(faces);
        std::free(edges);
        return 0;
    }
    hull->vertexCount = hullBuilder.vertexCount;
    hull->vertices = vertices;
    hull->faceCount = hullBuilder.faceCount;
    hull->faces = faces;
    hull->edgeCount = hullBuilder.edgeCount;
    hull->edges = edges;
    VL_ASSERT(hullBuilder.pointCount >= 0 && hullBuilder.pointCount <= MAX_HULL_POINTS);
    hull->pointCount = hullBuilder.pointCount;
    // The points are held inside the record itself, so they need no allocation and FreeHull has
    // nothing to release for them.
    for (int32_t i = 0; i < hullBuilder.pointCount; ++i)
        hull->points[i] = hullBuilder.points[i];
    return 1;
}

void FreeHull(ConvexHull* hull)
{
    std::free(hull->vertices);
    std::free(hull->faces);
    std::free(hull->edges);
    // Clearing the pointers makes a second FreeHull on the same record harmless.
    std::memset(hull, 0, sizeof *hull);
}
