// The terrain's highest elevation seen from a point: boxes around runs of
// triangles of the copied coarse meshes, highest first, each refined
// triangle by triangle until no box can rise above the best found.
#include "render/terrain_horizon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/gl.h"
#include "gpu/gpu_buffers.h"
#include "render/terrain_draw.h"
#include "world/terrain.h"
#include "world/world_memory.h"

constexpr int HORIZON_MESH_VERTICES = TERRAIN_TILE_MESH_VERTICES;
constexpr int HORIZON_MESH_TRIANGLES = 2 * (TERRAIN_TILE_MESH_SIDE - 1) * (TERRAIN_TILE_MESH_SIDE - 1);
constexpr int HORIZON_RUN_TRIANGLES = 8;
constexpr int HORIZON_RUNS = (HORIZON_MESH_TRIANGLES + HORIZON_RUN_TRIANGLES - 1) / HORIZON_RUN_TRIANGLES;
// Heights are raised this much against the rounding of the copies' sums.
constexpr double HORIZON_SLACK = 0.01;

struct HorizonRun
{
    float low[3], high[3];
};

struct HorizonTile
{
    int32_t copied;  // 1: positions and runs hold the tile's mesh
    uint32_t buffer;  // the array buffer copied
    int32_t triangles;
    float positions[HORIZON_MESH_VERTICES * 3];
    HorizonRun runs[HORIZON_RUNS];
};

static HorizonTile* horizonTiles;  // TERRAIN_TILE_COUNT records, made at first use
static uint32_t horizonIndices[HORIZON_MESH_TRIANGLES * 3];
static int32_t horizonCopiedUploads = -1;
static uint32_t horizonIndexBuffer;
static int32_t horizonIndexTriangles;
// Per run of every tile: its box's bound, for the highest-first order.
static double horizonRunBounds[TERRAIN_TILE_COUNT * HORIZON_RUNS];
static int32_t horizonRunOrder[TERRAIN_TILE_COUNT * HORIZON_RUNS];

void ResetTerrainHorizon()
{
    delete[] horizonTiles;
    horizonTiles = nullptr;
    horizonCopiedUploads = -1;
    horizonIndexBuffer = 0;
    horizonIndexTriangles = 0;
}

static double HorizontalDistance(double dx, double dz)
{
    return std::sqrt(dx * dx + dz * dz);
}

// The eye's horizontal distance to the segment ab (x and z only).
static double SegmentDistance(const float a[3], const float b[3], const Vec3* eye)
{
    const double ax = (double)a[0] - eye->x, az = (double)a[2] - eye->z;
    const double ex = (double)b[0] - a[0], ez = (double)b[2] - a[2];
    const double length2 = ex * ex + ez * ez;
    double t = length2 > 0.0 ? -(ax * ex + az * ez) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return HorizontalDistance(ax + t * ex, az + t * ez);
}

// Along a segment wholly below the eye the points under a negative
// elevation form a convex set, so its ends bound it; a segment reaching the
// eye's height rises at most its higher end over its nearest approach.
static double SegmentHighestElevation(const float a[3], const float b[3], const Vec3* eye)
{
    const double riseA = (double)a[1] + HORIZON_SLACK - eye->y, riseB = (double)b[1] + HORIZON_SLACK - eye->y;
    if (riseA < 0.0 && riseB < 0.0) {
        const double ea = std::atan2(riseA, HorizontalDistance((double)a[0] - eye->x, (double)a[2] - eye->z));
        const double eb = std::atan2(riseB, HorizontalDistance((double)b[0] - eye->x, (double)b[2] - eye->z));
        return std::fmax(ea, eb);
    }
    const double across = SegmentDistance(a, b, eye);
    if (across <= 0.0)
        return HORIZON_OVERHEAD;
    return std::atan2(std::fmax(riseA, riseB), across);
}

// Elevation has no highest point on the sphere but straight up, so over a
// triangle's directions it peaks on the edges unless the triangle lies over
// the eye.
double TriangleHighestElevation(const float a[3], const float b[3], const float c[3], const Vec3* eye)
{
    const double x = eye->x, z = eye->z;
    const double ux = (double)b[0] - a[0], uz = (double)b[2] - a[2];
    const double vx = (double)c[0] - a[0], vz = (double)c[2] - a[2];
    const double area = ux * vz - uz * vx;
    if (area != 0.0) {
        const double px = x - a[0], pz = z - a[2];
        const double s = (px * vz - pz * vx) / area, t = (ux * pz - uz * px) / area;
        if (s >= 0.0 && t >= 0.0 && s + t <= 1.0) {
            const double height = (double)a[1] + s * ((double)b[1] - a[1]) + t * ((double)c[1] - a[1]);
            if (height + HORIZON_SLACK >= eye->y)
                return HORIZON_OVERHEAD;
        }
    }
    return std::fmax(SegmentHighestElevation(a, b, eye),
                     std::fmax(SegmentHighestElevation(b, c, eye), SegmentHighestElevation(c, a, eye)));
}

// The highest elevation of a box: its top over its nearest horizontal
// approach, or, for a top below the eye, over its farthest.
static double BoxHighestElevation(const float low[3], const float high[3], const Vec3* eye)
{
    const double lowX = (double)low[0] - eye->x, highX = (double)high[0] - eye->x;
    const double lowZ = (double)low[2] - eye->z, highZ = (double)high[2] - eye->z;
    const double rise = (double)high[1] + HORIZON_SLACK - eye->y;
    double dx, dz;
    if (rise >= 0.0) {
        dx = lowX > 0.0 ? lowX : (highX < 0.0 ? -highX : 0.0);
        dz = lowZ > 0.0 ? lowZ : (highZ < 0.0 ? -highZ : 0.0);
    } else {
        dx = std::fmax(std::fabs(lowX), std::fabs(highX));
        dz = std::fmax(std::fabs(lowZ), std::fabs(highZ));
    }
    const double across = HorizontalDistance(dx, dz);
    if (rise >= 0.0 && across <= 0.0)
        return HORIZON_OVERHEAD;
    return std::atan2(rise, across);
}

// Copies the coarse index list; 0 when it does not fit the copies.
static int CopyHorizonIndices()
{
    const uint32_t buffer = gpuBufferPairs[terrainIndexBuffers[TERRAIN_COARSE_LEVEL]].elementBuffer;
    const int32_t triangles = terrainLodPools[TERRAIN_COARSE_LEVEL].trianglesPerMesh;
    if (buffer == horizonIndexBuffer && triangles == horizonIndexTriangles)
        return 1;
    horizonIndexBuffer = 0;
    horizonIndexTriangles = 0;
    if (triangles > HORIZON_MESH_TRIANGLES)
        return 0;
    GLint bytes = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    if ((size_t)bytes < (size_t)triangles * 3 * sizeof(uint32_t)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return 0;
    }
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)triangles * 3 * sizeof(uint32_t), horizonIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (int k = 0; k < triangles * 3; k++)
        if (horizonIndices[k] >= (uint32_t)HORIZON_MESH_VERTICES)
            return 0;
    horizonIndexBuffer = buffer;
    horizonIndexTriangles = triangles;
    return 1;
}

// Copies one tile's positions and boxes its runs of triangles; the copy is
// left unmarked when the buffer does not hold every vertex an index names.
static void CopyHorizonTile(int tile)
{
    HorizonTile* t = &horizonTiles[tile];
    t->copied = 0;
    const uint32_t buffer = gpuBufferPairs[terrainTileBuffers[tile]].arrayBuffer;
    t->buffer = buffer;
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    const int stride = TERRAIN_VERTEX_FLOATS;
    const int vertices = bytes / (stride * 4);
    static float staging[HORIZON_MESH_VERTICES * TERRAIN_VERTEX_FLOATS];
    const int read = vertices < HORIZON_MESH_VERTICES ? vertices : HORIZON_MESH_VERTICES;
    if (read > 0)
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)read * stride * 4, staging);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int k = 0; k < horizonIndexTriangles * 3; k++)
        if (horizonIndices[k] >= (uint32_t)read)
            return;
    for (int v = 0; v < read; v++)
        std::memcpy(&t->positions[3 * v], &staging[stride * v], 3 * sizeof(float));
    t->triangles = horizonIndexTriangles;
    for (int run = 0; run * HORIZON_RUN_TRIANGLES < t->triangles; run++) {
        HorizonRun* r = &t->runs[run];
        const int first = run * HORIZON_RUN_TRIANGLES;
        const int end = std::min(first + HORIZON_RUN_TRIANGLES, (int)t->triangles);
        for (int k = 3 * first; k < 3 * end; k++) {
            const float* p = &t->positions[3 * horizonIndices[k]];
            for (int axis = 0; axis < 3; axis++) {
                if (k == 3 * first || p[axis] < r->low[axis])
                    r->low[axis] = p[axis];
                if (k == 3 * first || p[axis] > r->high[axis])
                    r->high[axis] = p[axis];
            }
        }
    }
    t->copied = 1;
}

// Brings the copies up to the meshes: 0 when one cannot be copied.
static int CopyHorizonMeshes()
{
    if (horizonTiles == nullptr) {
        horizonTiles = new HorizonTile[TERRAIN_TILE_COUNT]();
        horizonCopiedUploads = -1;
    }
    const uint32_t indexBuffer = horizonIndexBuffer;
    if (!CopyHorizonIndices())
        return 0;
    bool same = horizonCopiedUploads == terrainTileUploads && indexBuffer == horizonIndexBuffer;
    for (int tile = 0; tile < TERRAIN_TILE_COUNT && same; tile++)
        same = !CoarseTileDrawable(tile) ||
               horizonTiles[tile].buffer == gpuBufferPairs[terrainTileBuffers[tile]].arrayBuffer;
    if (same)
        return 1;
    for (int tile = 0; tile < TERRAIN_TILE_COUNT; tile++) {
        horizonTiles[tile].copied = 0;
        if (CoarseTileDrawable(tile))
            CopyHorizonTile(tile);
    }
    horizonCopiedUploads = terrainTileUploads;
    return 1;
}

float TerrainHorizonElevation(const Vec3* eye)
{
    bool any = false;
    for (int tile = 0; tile < TERRAIN_TILE_COUNT && !any; tile++)
        any = CoarseTileDrawable(tile);
    if (!any)
        return HORIZON_NO_TERRAIN;
    if (!CopyHorizonMeshes())
        return HORIZON_OVERHEAD;
    int count = 0;
    for (int tile = 0; tile < TERRAIN_TILE_COUNT; tile++) {
        if (!CoarseTileDrawable(tile))
            continue;
        const HorizonTile* t = &horizonTiles[tile];
        if (!t->copied)
            return HORIZON_OVERHEAD;
        for (int run = 0; run * HORIZON_RUN_TRIANGLES < t->triangles; run++) {
            const int id = tile * HORIZON_RUNS + run;
            horizonRunBounds[id] = BoxHighestElevation(t->runs[run].low, t->runs[run].high, eye);
            horizonRunOrder[count++] = id;
        }
    }
    std::sort(horizonRunOrder, horizonRunOrder + count,
              [](int32_t a, int32_t b) { return horizonRunBounds[a] > horizonRunBounds[b]; });
    double highest = HORIZON_NO_TERRAIN;
    for (int k = 0; k < count; k++) {
        const int id = horizonRunOrder[k];
        if (horizonRunBounds[id] <= highest)
            break;  // no run after this one rises higher
        const HorizonTile* t = &horizonTiles[id / HORIZON_RUNS];
        const int first = (id % HORIZON_RUNS) * HORIZON_RUN_TRIANGLES;
        const int end = std::min(first + HORIZON_RUN_TRIANGLES, (int)t->triangles);
        for (int tri = first; tri < end; tri++) {
            const uint32_t* i = &horizonIndices[3 * tri];
            highest = std::fmax(highest, TriangleHighestElevation(&t->positions[3 * i[0]], &t->positions[3 * i[1]],
                                                                  &t->positions[3 * i[2]], eye));
        }
        if (highest >= HORIZON_OVERHEAD)
            return HORIZON_OVERHEAD;
    }
    return (float)highest;
}
