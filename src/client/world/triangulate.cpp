// Triangles, adjacency and material groups of the block-world meshes.
//
// Sections:
//   APPEND      StageTriangle and the two polygon splits
//   COMPACTION  dropping unused vertices
//   NEIGHBOURS  the cell-layer and quarter edge searches, adjacency records
//   OUTPUT      material groups, index buffer, GPU vertices
#include "world/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// For each triangle edge with a neighbour: the number (0..2) of the
// neighbour's corner that lies opposite the shared edge.
static int8_t oppositeCorners[STAGING_MAX_TRIANGLES][3];
// Per vertex: used by a triangle (compaction), and where a moved vertex went.
static uint8_t vertexUsed[STAGING_MAX_VERTICES];
static int32_t vertexRemap[STAGING_MAX_VERTICES];

// ===========================================================================
// APPEND
// ===========================================================================

int StageTriangle(int32_t c0, int32_t c1, int32_t c2, int32_t material, const Vec3* normal)
{
    BrickMeshStaging& s = brickMeshStaging;
    if (s.stagedTriangleCount < 0 || s.stagedTriangleCount >= STAGING_MAX_TRIANGLES) {
        s.overflow = 1;
        return -1;
    }
    const int t = s.stagedTriangleCount;
    s.triangleCorners[t][0] = c0;
    s.triangleCorners[t][1] = c1;
    s.triangleCorners[t][2] = c2;
    s.triangleMaterials[t] = material;
    s.triangleNormals[t] = *normal;
    s.triangleNeighbours[t][0] = -1;
    s.triangleNeighbours[t][1] = -1;
    s.triangleNeighbours[t][2] = -1;
    oppositeCorners[t][0] = oppositeCorners[t][1] = oppositeCorners[t][2] = 0;
    s.stagedTriangleCount = t + 1;
    return t;
}

// 1 when every polygon's two triangles fit after the staged ones.
static int TrianglesFitPolygons()
{
    const BrickMeshStaging& s = brickMeshStaging;
    return (int64_t)s.stagedTriangleCount + 2 * (int64_t)s.stagedPolygonCount <= STAGING_MAX_TRIANGLES;
}

int SplitBrickPolygons()
{
    BrickMeshStaging& s = brickMeshStaging;
    if (!TrianglesFitPolygons()) {
        s.overflow = 1;
        return 0;
    }
    for (int32_t p = 0; p < s.stagedPolygonCount; ++p) {
        const int32_t* c = s.polygonCorners[p];
        const Vec3 n = s.vertexNormals[c[0]];
        StageTriangle(c[0], c[1], c[2], s.polygonMaterials[p], &n);
        StageTriangle(c[0], c[2], c[3], s.polygonMaterials[p], &n);
    }
    return 1;
}

int SplitQuarterPolygons()
{
    BrickMeshStaging& s = brickMeshStaging;
    for (int32_t t = 0; t < s.stagedTriangleCount; ++t) {
        s.triangleNeighbours[t][0] = s.triangleNeighbours[t][1] = s.triangleNeighbours[t][2] = -1;
        s.triangleNormals[t] = s.vertexNormals[s.triangleCorners[t][0]];
    }
    if (!TrianglesFitPolygons()) {
        s.overflow = 1;
        return 0;
    }
    for (int32_t p = 0; p < s.stagedPolygonCount; ++p) {
        const int32_t* c = s.polygonCorners[p];
        const Vec3 n = s.vertexNormals[c[0]];
        const int a = StageTriangle(c[0], c[1], c[2], s.polygonMaterials[p], &n);
        const int b = StageTriangle(c[0], c[2], c[3], s.polygonMaterials[p], &n);
        s.triangleNeighbours[a][2] = b;
        oppositeCorners[a][2] = 2;
        s.triangleNeighbours[b][0] = a;
        oppositeCorners[b][0] = 1;
    }
    return 1;
}

// ===========================================================================
// COMPACTION
// ===========================================================================

// Scanning from vertex 0, each unused vertex is replaced by the last vertex
// of the list (which may itself be unused and is then replaced in turn), and
// triangle corners follow the moved vertices. The moves are worked out on the
// vertex list first and the corners renumbered once at the end; a vertex that
// moved and stayed used keeps its new place, so the result is the same as
// renumbering after every move.
void DropUnusedStagedVertices()
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t V = s.stagedVertexCount;
    if (V <= 0)
        return;
    std::memset(vertexUsed, 0, (size_t)V);
    for (int32_t t = 0; t < s.stagedTriangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t c = s.triangleCorners[t][k];
            if (c >= 0 && c < V)
                vertexUsed[c] = 1;
        }
    for (int32_t v = 0; v < V; ++v)
        vertexRemap[v] = v;

    bool moved = false;
    int32_t v = 0;
    int32_t n = V;
    while (v < n) {
        if (vertexUsed[v]) {
            ++v;
            continue;
        }
        n = n - 1;
        if (v >= n)
            break;
        s.vertexPositions[v] = s.vertexPositions[n];
        s.vertexNormals[v] = s.vertexNormals[n];
        s.vertexTangents[v] = s.vertexTangents[n];
        s.vertexTexCoords[v][0] = s.vertexTexCoords[n][0];
        s.vertexTexCoords[v][1] = s.vertexTexCoords[n][1];
        s.vertexTexCoords[v][2] = s.vertexTexCoords[n][2];
        s.vertexWeldKeys[v] = s.vertexWeldKeys[n];
        vertexUsed[v] = vertexUsed[n];
        vertexRemap[n] = v;
        moved = true;
    }
    s.stagedVertexCount = n;
    if (!moved)
        return;
    for (int32_t t = 0; t < s.stagedTriangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t c = s.triangleCorners[t][k];
            if (c >= 0 && c < V)
                s.triangleCorners[t][k] = vertexRemap[c];
        }
}

// ===========================================================================
// NEIGHBOURS
// ===========================================================================

static bool NearlyEqual(float a, float b)
{
    return std::fabs((double)(a - b)) < (double)0.0001f;
}

static bool SamePosition(int32_t a, int32_t b)
{
    const Vec3& p = brickMeshStaging.vertexPositions[a];
    const Vec3& q = brickMeshStaging.vertexPositions[b];
    return NearlyEqual(p.x, q.x) && NearlyEqual(p.y, q.y) && NearlyEqual(p.z, q.z);
}

// (c0, a0, c1, a1, c2, a2) for every triangle from its neighbours and the
// stored opposite corners.
static void WriteAdjacencyRecords()
{
    BrickMeshStaging& s = brickMeshStaging;
    for (int32_t t = 0; t < s.stagedTriangleCount; ++t) {
        uint32_t* rec = s.adjacencyOutput[t];
        for (int e = 0; e < 3; ++e) {
            const int32_t c = s.triangleCorners[t][e];
            const int32_t u = s.triangleNeighbours[t][e];
            rec[2 * e] = (uint32_t)c;
            if (u < 0 || u >= s.stagedTriangleCount)
                rec[2 * e + 1] = (uint32_t)c;
            else
                rec[2 * e + 1] = (uint32_t)s.triangleCorners[u][oppositeCorners[t][e]];
        }
    }
}

// ---------------------------------------------------------------------------
// Candidate lists. Both searches test triangle pairs in ascending order and
// keep the first match; a pair can only match when the two triangles have a
// corner in common (by position, or by weld key). Every triangle corner is
// filed under a bucket key, and a triangle is compared only with the
// triangles found in the buckets of its own corners, in ascending order: the
// same pairs in the same order as a scan over all triangles, without the
// pairs that cannot match.
// ---------------------------------------------------------------------------

struct CornerEntry
{
    int64_t key;
    int32_t triangle;
};

static CornerEntry cornerEntries[3 * STAGING_MAX_TRIANGLES];
static int32_t cornerEntryCount;
// The triangles one triangle is compared with; kept between meshes so that
// meshing stops allocating once it has grown.
static std::vector<int32_t> candidateList;

// Positions are filed in cubes of 1/16 world unit; a point within the match
// tolerance of another lies in the same cube or a neighbouring one.
constexpr float POSITION_BUCKET_SCALE = 16.0f;
constexpr float POSITION_BUCKET_MARGIN = 0.0002f;

static int64_t BucketCoordinate(float f)
{
    const float c = std::floor(f * POSITION_BUCKET_SCALE);
    if (!(c > -1048576.0f && c < 1048576.0f))
        return 0;  // far outside any map (or not a number): one shared bucket
    return (int64_t)c + 1048576;
}

static int64_t PositionBucket(int64_t x, int64_t y, int64_t z)
{
    return x << 42 | y << 21 | z;
}

static void SortCornerEntries()
{
    std::sort(cornerEntries, cornerEntries + cornerEntryCount, [](const CornerEntry& a, const CornerEntry& b) {
        return a.key < b.key || (a.key == b.key && a.triangle < b.triangle);
    });
}

// Appends the triangles filed under `key` to `out`.
static void CollectBucket(int64_t key, std::vector<int32_t>* out)
{
    const CornerEntry probe{key, -1};
    const CornerEntry* at = std::lower_bound(cornerEntries, cornerEntries + cornerEntryCount, probe,
                                             [](const CornerEntry& a, const CornerEntry& b) {
                                                 return a.key < b.key || (a.key == b.key && a.triangle < b.triangle);
                                             });
    for (; at < cornerEntries + cornerEntryCount && at->key == key; ++at)
        out->push_back(at->triangle);
}

static void SortUnique(std::vector<int32_t>* v)
{
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
}

void FindBrickTriangleNeighbours()
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t T = s.stagedTriangleCount;
    for (int32_t t = 0; t < T; ++t)
        s.triangleNeighbours[t][0] = s.triangleNeighbours[t][1] = s.triangleNeighbours[t][2] = -1;

    cornerEntryCount = 0;
    for (int32_t t = 0; t < T; ++t)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = s.vertexPositions[s.triangleCorners[t][k]];
            cornerEntries[cornerEntryCount++] =
                CornerEntry{PositionBucket(BucketCoordinate(p.x), BucketCoordinate(p.y), BucketCoordinate(p.z)), t};
        }
    SortCornerEntries();

    std::vector<int32_t>& candidates = candidateList;
    for (int32_t t = 0; t < T; ++t) {
        int32_t* nt = s.triangleNeighbours[t];
        const int32_t* ct = s.triangleCorners[t];
        if (nt[0] != -1 && nt[1] != -1 && nt[2] != -1)
            continue;
        candidates.clear();
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = s.vertexPositions[ct[k]];
            const int64_t x0 = BucketCoordinate(p.x - POSITION_BUCKET_MARGIN), x1 = BucketCoordinate(p.x + POSITION_BUCKET_MARGIN);
            const int64_t y0 = BucketCoordinate(p.y - POSITION_BUCKET_MARGIN), y1 = BucketCoordinate(p.y + POSITION_BUCKET_MARGIN);
            const int64_t z0 = BucketCoordinate(p.z - POSITION_BUCKET_MARGIN), z1 = BucketCoordinate(p.z + POSITION_BUCKET_MARGIN);
            for (int64_t x = x0; x <= x1; ++x)
                for (int64_t y = y0; y <= y1; ++y)
                    for (int64_t z = z0; z <= z1; ++z)
                        CollectBucket(PositionBucket(x, y, z), &candidates);
        }
        SortUnique(&candidates);

        for (int32_t u : candidates) {
            if (nt[0] != -1 && nt[1] != -1 && nt[2] != -1)
                break;  // nothing left to match for t
            if (u == t)
                continue;
            int32_t* nu = s.triangleNeighbours[u];
            if (nu[0] != -1 && nu[1] != -1 && nu[2] != -1)
                continue;
            const int32_t* cu = s.triangleCorners[u];
            for (int k = 0; k < 3; ++k) {
                if (nt[k] != -1)
                    continue;
                const int32_t a = ct[k];
                const int32_t b = ct[(k + 1) % 3];
                for (int j = 0; j < 3 && nt[k] == -1; ++j) {
                    if (nu[j] != -1)
                        continue;
                    if (SamePosition(a, cu[(j + 1) % 3]) && SamePosition(b, cu[j])) {
                        nt[k] = u;
                        nu[j] = t;
                        oppositeCorners[t][k] = (int8_t)((j + 2) % 3);
                        oppositeCorners[u][j] = (int8_t)((k + 2) % 3);
                    }
                }
            }
        }
    }
    WriteAdjacencyRecords();
}

void FindQuarterTriangleNeighbours()
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t T = s.stagedTriangleCount;
    for (int32_t v = 0; v < s.stagedVertexCount; ++v)
        s.vertexWeldKeys[v] &= ~QUARTER_WELD_NORMAL_BITS;
    const int32_t* key = s.vertexWeldKeys;

    // Matching edges have equal weld keys at both ends: file corners by key.
    cornerEntryCount = 0;
    for (int32_t t = 0; t < T; ++t)
        for (int k = 0; k < 3; ++k)
            cornerEntries[cornerEntryCount++] = CornerEntry{key[s.triangleCorners[t][k]], t};
    SortCornerEntries();

    std::vector<int32_t>& candidates = candidateList;
    for (int32_t i = 0; i < T; ++i) {
        int32_t* ni = s.triangleNeighbours[i];
        const int32_t* ci = s.triangleCorners[i];
        if (ni[0] != -1 && ni[1] != -1 && ni[2] != -1)
            continue;
        candidates.clear();
        for (int e = 0; e < 3; ++e)
            CollectBucket(key[ci[e]], &candidates);
        SortUnique(&candidates);

        for (int32_t j : candidates) {
            if (j <= i)
                continue;
            if (ni[0] != -1 && ni[1] != -1 && ni[2] != -1)
                break;
            int32_t* nj = s.triangleNeighbours[j];
            const int32_t* cj = s.triangleCorners[j];
            for (int e = 0; e < 3; ++e) {
                if (ni[e] != -1)
                    continue;
                const int32_t a = ci[e];
                const int32_t b = ci[(e + 1) % 3];
                // Every edge of j is compared with e, even after a match.
                for (int k = 0; k < 3; ++k) {
                    if (nj[k] != -1)
                        continue;
                    const int32_t c = cj[k];
                    const int32_t d = cj[(k + 1) % 3];
                    if (key[a] != key[d] || key[b] != key[c])
                        continue;
                    if (!SamePosition(a, d) || !SamePosition(b, c))
                        continue;
                    ni[e] = j;
                    oppositeCorners[i][e] = (int8_t)((k + 2) % 3);
                    nj[k] = i;
                    oppositeCorners[j][k] = (int8_t)((e + 2) % 3);
                }
            }
        }
    }
    WriteAdjacencyRecords();
}

// ===========================================================================
// OUTPUT
// ===========================================================================

int32_t BuildMaterialGroups(BrickMeshGroup groups[BRICK_MESH_GROUPS])
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t T = s.stagedTriangleCount;
    // A counting sort by material gives the order of 256 scans in ascending
    // material, triangles keeping their order inside a material.
    int32_t counts[BRICK_MESH_GROUPS] = {};
    for (int32_t t = 0; t < T; ++t) {
        const int32_t m = s.triangleMaterials[t];
        if (m >= 0 && m < BRICK_MESH_GROUPS)
            counts[m]++;
    }
    int32_t first[BRICK_MESH_GROUPS];
    int32_t g = 0;
    int32_t at = 0;
    for (int32_t m = 0; m < BRICK_MESH_GROUPS; ++m) {
        first[m] = at;
        if (counts[m] > 0) {
            groups[g].material = (uint8_t)m;
            groups[g].count = counts[m];
            groups[g].first = at;
            ++g;
        }
        at += counts[m];
    }
    for (int32_t t = 0; t < T; ++t) {
        const int32_t m = s.triangleMaterials[t];
        if (m < 0 || m >= BRICK_MESH_GROUPS)
            continue;
        uint32_t* out = s.indexOutput[first[m]++];
        out[0] = (uint32_t)s.triangleCorners[t][0];
        out[1] = (uint32_t)s.triangleCorners[t][1];
        out[2] = (uint32_t)s.triangleCorners[t][2];
    }
    s.stagedIndexTriangleCount = at;
    // Triangles of no drawable material follow the groups, so that the whole
    // index upload is defined; no group refers to them.
    for (int32_t t = 0; t < T; ++t) {
        const int32_t m = s.triangleMaterials[t];
        if (m >= 0 && m < BRICK_MESH_GROUPS)
            continue;
        uint32_t* out = s.indexOutput[at++];
        out[0] = (uint32_t)s.triangleCorners[t][0];
        out[1] = (uint32_t)s.triangleCorners[t][1];
        out[2] = (uint32_t)s.triangleCorners[t][2];
    }
    return g;
}

int32_t WriteStagedVertexOutput()
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t V = s.stagedVertexCount;
    for (int32_t v = 0; v < V; ++v) {
        BrickVertex& out = s.vertexOutput[v];
        out.position = s.vertexPositions[v];
        out.normal = s.vertexNormals[v];
        out.tangent = s.vertexTangents[v];
        out.texCoord[0] = s.vertexTexCoords[v][0];
        out.texCoord[1] = s.vertexTexCoords[v][1];
        out.texCoord[2] = s.vertexTexCoords[v][2];
    }
    return V;
}
