// Sphere meshes by repeated 1:4 splitting of an octahedron.
#include "models/sphere_meshes.h"

#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "foundation/invariant.h"
#include "foundation/math.h"
#include "models/gpu_upload.h"

// Builds the sphere levels as a chain: level 0 is a fixed octahedron and each later level is split
// from the one before it. The arrays are made first without GL, and a separate pass copies them
// into buffers. The records in sphereMeshes own their arrays, which stay allocated after the
// upload until a rebuild or ResetSphereMeshes frees them.
SphereMesh sphereMeshes[SPHERE_MESH_LEVELS];

// Clearing the pointers lets the builders call this on a record that is empty or already freed.
// The counts are left for the caller to set.
static void FreeSphere(SphereMesh* s)
{
    std::free(s->vertices);
    std::free(s->triangles);
    s->vertices = nullptr;
    s->triangles = nullptr;
}

static void BuildOctahedron(SphereMesh* s)
{
    static const float vertices[6][3] = {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}};
    static const int32_t triangles[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                            {2, 1, 5}, {3, 2, 5}, {4, 3, 5}, {1, 4, 5}};
    FreeSphere(s);
    s->vertexCount = 6;
    s->triangleCount = 8;
    s->vertices = (float*)std::malloc(sizeof vertices);
    s->triangles = (int32_t*)std::malloc(sizeof triangles);
    VL_ASSERT(s->vertices != nullptr && s->triangles != nullptr);
    std::memcpy(s->vertices, vertices, sizeof vertices);
    std::memcpy(s->triangles, triangles, sizeof triangles);
}

static void SplitSphere(SphereMesh* s, const SphereMesh* previous)
{
    FreeSphere(s);
    // An exact count, not just a bound, because neighbouring triangles do not share midpoints:
    // level 1 has 6 + 3 * 8 = 30 vertices. Having the full size from the start keeps pa and pb
    // valid while midpoints are appended.
    const int maxVertices = previous->vertexCount + 3 * previous->triangleCount;
    s->vertices = (float*)std::malloc(sizeof(float) * 3 * (size_t)maxVertices);
    s->triangles = (int32_t*)std::malloc(sizeof(int32_t) * 12 * (size_t)previous->triangleCount);
    VL_ASSERT(s->vertices != nullptr && s->triangles != nullptr);
    std::memcpy(s->vertices, previous->vertices, sizeof(float) * 3 * (size_t)previous->vertexCount);
    s->vertexCount = previous->vertexCount;
    s->triangleCount = 0;

    // The sum needs no halving, since normalizing puts it on the unit sphere anyway. Edge ends are
    // at most 90 degrees apart, so the sum is never zero.
    auto midpoint = [s](int a, int b) {
        const float* pa = &s->vertices[3 * a];
        const float* pb = &s->vertices[3 * b];
        const Vec3 sum = {pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]};
        Vec3 unit;
        ZDNormalizeVec3(&unit, &sum);
        float* out = &s->vertices[3 * s->vertexCount];
        out[0] = unit.x;
        out[1] = unit.y;
        out[2] = unit.z;
        return s->vertexCount++;
    };
    auto triangle = [s](int a, int b, int c) {
        int32_t* t = &s->triangles[3 * s->triangleCount++];
        t[0] = a;
        t[1] = b;
        t[2] = c;
    };
    for (int t = 0; t < previous->triangleCount; t++) {
        const int a = previous->triangles[3 * t], b = previous->triangles[3 * t + 1], c = previous->triangles[3 * t + 2];
        const int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        // Three corner triangles and the middle one, each keeping the winding of a, b, c.
        triangle(a, ab, ca);
        triangle(ca, bc, c);
        triangle(ca, ab, bc);
        triangle(ab, b, bc);
    }
}

static void UploadSphere(SphereMesh* s)
{
    glGenBuffers(1, &s->vertexBuffer);
    glGenBuffers(1, &s->elementBuffer);
    // Both arrays take 12 bytes per entry, three 4-byte values. If either upload fails both names
    // are dropped, so a level never keeps only one buffer.
    if (!UploadBufferData(GL_ARRAY_BUFFER, s->vertexBuffer, 12LL * s->vertexCount, s->vertices) ||
        !UploadBufferData(GL_ELEMENT_ARRAY_BUFFER, s->elementBuffer, 12LL * s->triangleCount, s->triangles)) {
        // Storage the driver could not make: no names, nothing drawn from them.
        glDeleteBuffers(1, &s->vertexBuffer);
        glDeleteBuffers(1, &s->elementBuffer);
        s->vertexBuffer = 0;
        s->elementBuffer = 0;
    }
}

void BuildSphereMeshGeometry()
{
    BuildOctahedron(&sphereMeshes[0]);
    // Rising order is required, as each level reads the finished arrays of the level below.
    for (int r = 1; r < SPHERE_MESH_LEVELS; r++)
        SplitSphere(&sphereMeshes[r], &sphereMeshes[r - 1]);
}

void BuildSphereMeshes()
{
    BuildSphereMeshGeometry();
    for (int r = 0; r < SPHERE_MESH_LEVELS; r++)
        UploadSphere(&sphereMeshes[r]);
}

void ResetSphereMeshes()
{
    for (SphereMesh& s : sphereMeshes)
        FreeSphere(&s);
    // Has to follow the frees, because it wipes the pointers and counts.
    std::memset(sphereMeshes, 0, sizeof sphereMeshes);
}
