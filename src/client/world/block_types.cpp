/*
 * Turns geometry left in the shared brickMeshStaging area into blockTypes records that own their
 * heap arrays. FinishBlockType checks the staged counts and corners, moves polygons on the cell's
 * faces to the front, works out texture coordinates and copies the result; a staging it cannot use
 * leaves the type empty. RotateBlockMeshQuarterTurn changes the staged geometry in place, so a
 * builder can finish one type, turn the staging and finish the next. ResetBlockTypes has to free
 * the arrays before it clears the table, or their pointers would be lost.
 */
#include "world/block_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "world/block_staging.h"

BlockType blockTypes[MAX_BLOCK_TYPES];
int32_t blockTypeCount;

// ===========================================================================
// Helpers
// ===========================================================================

static int IsValidTypeId(int32_t t)
{
    return t >= 0 && t < MAX_BLOCK_TYPES;
}

// One past the highest type id that FinishBlockType gave arrays: the reset
// frees below it only, so it need not read all 65,536 records (most of which
// a test or a small map never touches).
static int32_t typesWithArraysEnd = 0;

// Nulling each pointer lets a record be freed twice, as happens when an allocation in
// FinishBlockType fails. The counts stay as they were, so the caller must set them.
static void FreeBlockTypeArrays(BlockType* bt)
{
    std::free(bt->positions);
    std::free(bt->normals);
    std::free(bt->tangents);
    std::free(bt->texCoords);
    std::free(bt->polygonCorners);
    std::free(bt->polygonMaterials);
    std::free(bt->polygonFlags);
    std::free(bt->polygonFaces);
    std::free(bt->triangleCorners);
    std::free(bt->triangleMaterials);
    std::free(bt->parts);
    bt->positions = nullptr;
    bt->normals = nullptr;
    bt->tangents = nullptr;
    bt->texCoords = nullptr;
    bt->polygonCorners = nullptr;
    bt->polygonMaterials = nullptr;
    bt->polygonFlags = nullptr;
    bt->polygonFaces = nullptr;
    bt->triangleCorners = nullptr;
    bt->triangleMaterials = nullptr;
    bt->parts = nullptr;
}

// A type with no geometry keeps no arrays (null pointers, counts 0).
static void EmptyBlockType(BlockType* bt)
{
    FreeBlockTypeArrays(bt);
    bt->vertexCount = 0;
    bt->polygonCount = 0;
    bt->facePolygonCount = 0;
    bt->triangleCount = 0;
    bt->partCount = 0;
    // All bits set means no polygon lies on that side. The name and size are left alone.
    for (int f = 0; f < 6; ++f)
        bt->faceClearMasks[f] = 0xFFFFFFFFu;
}

// malloc of n elements; null for n == 0. Returns 0 on allocation failure.
template <typename T>
static int AllocArray(T** out, int32_t n)
{
    *out = nullptr;
    // Zero elements is a success with a null pointer, so a type without triangles is not mistaken
    // for one that ran out of memory.
    if (n <= 0)
        return 1;
    *out = static_cast<T*>(std::malloc(sizeof(T) * (size_t)n));
    return *out != nullptr;
}

int ProjectionCodeForNormal(const Vec3* n)
{
    const float threshold = 0.707f;
    // Up and down are tested first, and 0.707 lies just under the sine of 45 degrees, so a slope
    // with normal (0.7071, 0.7071, 0) counts as up, not +x. A normal with no component past the
    // threshold, such as (0.6, 0.6, 0.53), ends as -z.
    if (n->y > threshold)
        return PROJECTION_UP;
    if (n->y < -threshold)
        return PROJECTION_DOWN;
    if (n->x > threshold)
        return PROJECTION_POS_X;
    if (n->x < -threshold)
        return PROJECTION_NEG_X;
    if (n->z > threshold)
        return PROJECTION_POS_Z;
    return PROJECTION_NEG_Z;
}

// ===========================================================================
// FinishBlockType
// ===========================================================================

static float AxisValue(const Vec3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Reorders polygons and rewrites texture coordinates in the staging itself before copying. Only
// the record's copy of a material word loses its projection code, so the staging can still be
// turned and finished again for another type.
void FinishBlockType(int32_t t)
{
    if (!IsValidTypeId(t))
        return;
    BlockType* bt = &blockTypes[t];
    BrickMeshStaging& s = brickMeshStaging;

    const int32_t P = s.stagedPolygonCount;
    const int32_t V = s.stagedVertexCount;
    const int32_t T = s.stagedTriangleCount;
    const int32_t partCount = s.stagedPartCount;

    // A build that ran out of staging room (or left counts the staging cannot
    // hold) becomes an empty type rather than a partial one.
    if (s.overflow || P < 0 || P > STAGING_MAX_POLYGONS || V < 0 || V > STAGING_MAX_VERTICES || T < 0 ||
        T > STAGING_MAX_TRIANGLES || partCount < 0 || partCount > STAGING_MAX_PARTS) {
        std::fprintf(stderr, "world: block type %d exceeds the staging capacity, built empty\n", (int)t);
        EmptyBlockType(bt);
        return;
    }

    // Polygon corner indices must name staged vertices.
    for (int32_t i = 0; i < P; ++i)
        for (int k = 0; k < 4; ++k)
            if (s.polygonCorners[i][k] < 0 || s.polygonCorners[i][k] >= V) {
                std::fprintf(stderr, "world: block type %d has a corner outside its vertices, built empty\n",
                             (int)t);
                EmptyBlockType(bt);
                return;
            }

    // 1-3: face polygons to the front, one clear-mask bit each.
    uint32_t masks[6] = {0, 0, 0, 0, 0, 0};
    // Entries below facePolygonCount are face polygons and those from there up to i are not;
    // swapping polygon i with entry n keeps both groups whole. With an inner polygon at 0 and a -y
    // polygon at 1, the two trade places, the -y one gets bit 0 and faceClearMasks[1] becomes
    // 0xFFFFFFFE.
    int32_t facePolygonCount = 0;
    for (int32_t i = 0; i < P; ++i) {
        int f = -1;
        for (int face = 0; face < 6; ++face) {
            // Faces 0, 1, 2 lie at coordinate 0 on x, y, z and faces 3, 4, 5 at coordinate 1 on z,
            // y, x. The comparison is exact: one corner at 0.999 makes the polygon an inner one,
            // which EmitBlockTypeCell does not hide by mask.
            const int axis = (face == 0 || face == 5) ? 0 : ((face == 1 || face == 4) ? 1 : 2);
            const float value = face >= 3 ? 1.0f : 0.0f;
            int all = 1;
            for (int k = 0; k < 4; ++k)
                if (!(AxisValue(s.vertexPositions[s.polygonCorners[i][k]], axis) == value))
                    all = 0;
            if (all)
                f = face;
        }
        if (f < 0)
            continue;
        const int32_t n = facePolygonCount;
        if (n < i) {
            for (int k = 0; k < 4; ++k) {
                const int32_t c = s.polygonCorners[i][k];
                s.polygonCorners[i][k] = s.polygonCorners[n][k];
                s.polygonCorners[n][k] = c;
            }
            const int32_t m = s.polygonMaterials[i];
            s.polygonMaterials[i] = s.polygonMaterials[n];
            s.polygonMaterials[n] = m;
            const int32_t fl = s.polygonFlags[i];
            s.polygonFlags[i] = s.polygonFlags[n];
            s.polygonFlags[n] = fl;
        }
        // Bit numbers repeat every 32 polygons, matching the k % 32 test in EmitBlockTypeCell:
        // face polygon 33 uses bit 1.
        masks[f] |= 1u << (n % 32);
        s.polygonFaces[n] = f;
        facePolygonCount = n + 1;
    }
    bt->facePolygonCount = facePolygonCount;
    for (int f = 0; f < 6; ++f)
        bt->faceClearMasks[f] = ~masks[f];

    // 4: planar texture coordinates.
    for (int32_t i = 0; i < P; ++i) {
        // Codes 0 and 7 to 15 keep the coordinates the builder staged.
        const int code = (s.polygonMaterials[i] >> MATERIAL_PROJECTION_SHIFT) & 0xF;
        if (code < 1 || code > 6)
            continue;
        // Coordinates belong to the vertex, so when two projected polygons share one, the later
        // polygon decides. On a +x polygon, a corner at y 0.5, z 0.25 gets u = 1 - 0.25 = 0.75 and
        // w = 0.5.
        for (int k = 0; k < 4; ++k) {
            const int32_t v = s.polygonCorners[i][k];
            const Vec3 p = s.vertexPositions[v];
            float u = 0.0f, w = 0.0f;
            switch (code) {
            case PROJECTION_NEG_X: u = p.z; w = p.y; break;
            case PROJECTION_POS_X: u = 1.0f - p.z; w = p.y; break;
            case PROJECTION_DOWN: u = p.x; w = p.z; break;
            case PROJECTION_UP: u = p.x; w = 1.0f - p.z; break;
            case PROJECTION_NEG_Z: u = 1.0f - p.x; w = p.y; break;
            case PROJECTION_POS_Z: u = p.x; w = p.y; break;
            }
            s.vertexTexCoords[v][0] = u;
            s.vertexTexCoords[v][1] = w;
        }
        // The flag makes EmitBlockTypeCell compute these coordinates anew from the position in the
        // Brick, so that the texture runs on across cells.
        if (code == PROJECTION_UP)
            s.polygonFlags[i] |= POLYGON_FLAG_PLANAR;
    }

    // 5-7: copy out into arrays of the exact size.
    FreeBlockTypeArrays(bt);
    // Raised before allocating, so ResetBlockTypes covers this record whatever follows; type 9
    // makes it at least 10.
    if (t >= typesWithArraysEnd)
        typesWithArraysEnd = t + 1;
    // With &= every allocation runs even after one has failed, so each pointer ends up either null
    // or a block that EmptyBlockType can free.
    int ok = 1;
    ok &= AllocArray(&bt->positions, V);
    ok &= AllocArray(&bt->normals, V);
    ok &= AllocArray(&bt->tangents, V);
    ok &= AllocArray(&bt->texCoords, V);
    ok &= AllocArray(&bt->polygonCorners, P);
    ok &= AllocArray(&bt->polygonMaterials, P);
    ok &= AllocArray(&bt->polygonFaces, P);
    ok &= AllocArray(&bt->polygonFlags, P);
    ok &= AllocArray(&bt->triangleCorners, T);
    ok &= AllocArray(&bt->triangleMaterials, T);
    ok &= AllocArray(&bt->parts, partCount);
    if (!ok) {
        std::fprintf(stderr, "world: out of memory finishing block type %d, built empty\n", (int)t);
        EmptyBlockType(bt);
        return;
    }

    bt->vertexCount = V;
    for (int32_t v = 0; v < V; ++v) {
        bt->positions[v] = s.vertexPositions[v];
        bt->normals[v] = s.vertexNormals[v];
        bt->tangents[v] = s.vertexTangents[v];
        bt->texCoords[v][0] = s.vertexTexCoords[v][0];
        bt->texCoords[v][1] = s.vertexTexCoords[v][1];
    }
    bt->polygonCount = P;
    for (int32_t i = 0; i < P; ++i) {
        for (int k = 0; k < 4; ++k)
            bt->polygonCorners[i][k] = s.polygonCorners[i][k];
        bt->polygonMaterials[i] = s.polygonMaterials[i] & MATERIAL_CODE_MASK;
        bt->polygonFaces[i] = s.polygonFaces[i];
        bt->polygonFlags[i] = s.polygonFlags[i];
    }
    bt->triangleCount = T;
    for (int32_t i = 0; i < T; ++i) {
        for (int k = 0; k < 3; ++k)
            bt->triangleCorners[i][k] = s.triangleCorners[i][k];
        bt->triangleMaterials[i] = s.triangleMaterials[i];
    }
    bt->partCount = partCount;
    for (int32_t i = 0; i < partCount; ++i)
        for (int k = 0; k < 4; ++k)
            bt->parts[i].corners[k] = s.parts[i].corners[k];
}

// ===========================================================================
// RotateBlockMeshQuarterTurn
// ===========================================================================

// Wall material codes 1..4 advance by one per turn; other codes stay.
static int32_t TurnWallCode(int32_t w)
{
    switch (w) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    default: return w;
    }
}

// Type t receives the turned geometry; sourceSize is the size before the turn. A point (x, y, z)
// becomes (L - z, y, x), where adding L, the old z size, keeps the result from going negative:
// with size (2, 1, 4), corner (2, 1, 4) goes to (0, 1, 2) in a type of size (4, 1, 2). Directions
// turn the same way without L.
void RotateBlockMeshQuarterTurn(int32_t t, const int32_t sourceSize[3])
{
    SetBlockTypeSize(t, sourceSize[2], sourceSize[1], sourceSize[0]);
    BrickMeshStaging& s = brickMeshStaging;
    const float L = (float)sourceSize[2];

    // Cutting the count keeps the loop inside the arrays; FinishBlockType rejects such a build
    // afterwards.
    const int32_t V = s.stagedVertexCount < STAGING_MAX_VERTICES ? s.stagedVertexCount : STAGING_MAX_VERTICES;
    for (int32_t v = 0; v < V; ++v) {
        const Vec3 p = s.vertexPositions[v];
        s.vertexPositions[v] = Vec3{L - p.z, p.y, p.x};
        const Vec3 n = s.vertexNormals[v];
        s.vertexNormals[v] = Vec3{-n.z, n.y, n.x};
        const Vec3 g = s.vertexTangents[v];
        s.vertexTangents[v] = Vec3{-g.z, g.y, g.x};
    }

    const int32_t P = s.stagedPolygonCount < STAGING_MAX_POLYGONS ? s.stagedPolygonCount : STAGING_MAX_POLYGONS;
    for (int32_t i = 0; i < P; ++i) {
        uint32_t m = (uint32_t)s.polygonMaterials[i];
        const uint32_t k = (m >> 16) & 0xF;
        if (k == PROJECTION_DOWN || k == PROJECTION_UP) {
            // A horizontal polygon keeps its plane and only its texture turns; 3 quarter turns
            // wrap to 0.
            const uint32_t turns = (((m >> 12) & 3) + 1) & 3;
            m = (m & ~0xF000u) | turns << 12;
        } else if (k == PROJECTION_NONE) {
            m = (uint32_t)TurnWallCode((int32_t)(m & 0xFFFF));
        } else if (k == PROJECTION_NEG_X || k == PROJECTION_POS_X || k == PROJECTION_NEG_Z || k == PROJECTION_POS_Z) {
            const uint32_t w = (uint32_t)TurnWallCode((int32_t)(m & 0xFFFF));
            uint32_t nk = k;
            // The projection follows the turned normal. Word 0x10001, wall code 1 on -x, becomes
            // 0x50002, wall code 2 on -z.
            switch (k) {
            case PROJECTION_NEG_X: nk = PROJECTION_NEG_Z; break;
            case PROJECTION_NEG_Z: nk = PROJECTION_POS_X; break;
            case PROJECTION_POS_X: nk = PROJECTION_POS_Z; break;
            case PROJECTION_POS_Z: nk = PROJECTION_NEG_X; break;
            }
            m = w | nk << 16;
        }
        // Projection codes 7..15 name no plane and are left as they are.
        s.polygonMaterials[i] = (int32_t)m;
    }
}

void SetBlockTypeSize(int32_t t, int32_t sizeX, int32_t sizeY, int32_t sizeZ)
{
    if (!IsValidTypeId(t))
        return;
    blockTypes[t].sizeX = sizeX;
    blockTypes[t].sizeY = sizeY;
    blockTypes[t].sizeZ = sizeZ;
}

// Applied on reading only, since SetBlockTypeSize stores what it is given: -1 reads as 0 and 300
// as 255.
static int32_t ClampSize(int32_t v)
{
    if (v < 0)
        return 0;
    return v > BLOCK_TYPE_MAX_SIZE ? BLOCK_TYPE_MAX_SIZE : v;
}

void GetBlockTypeSize(int32_t t, int32_t size[3])
{
    if (!IsValidTypeId(t)) {
        size[0] = size[1] = size[2] = 0;
        return;
    }
    size[0] = ClampSize(blockTypes[t].sizeX);
    size[1] = ClampSize(blockTypes[t].sizeY);
    size[2] = ClampSize(blockTypes[t].sizeZ);
}

void ResetBlockTypes()
{
    for (int t = 0; t < typesWithArraysEnd; ++t)
        FreeBlockTypeArrays(&blockTypes[t]);
    typesWithArraysEnd = 0;
    ZDClearTable(blockTypes, sizeof(blockTypes));
    blockTypeCount = 0;
}
