/*
 * Holds the single global staging area and the appends that fill it. A build zeroes the counts,
 * stages vertices, then stages polygons that name those vertices by the returned numbers;
 * breakable parts go into a list of their own. An append writes one index across its list's arrays
 * and raises the count last; when the list is full it only sets the overflow flag and returns -1.
 * The two Reset functions touch counts and the flag alone, so entries at or past a count hold
 * leftovers.
 */
#include "world/block_staging.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/vec3_ops.h"

BrickMeshStaging brickMeshStaging;

void ResetStaging()
{
    BrickMeshStaging& s = brickMeshStaging;
    s.stagedVertexCount = 0;
    s.stagedPolygonCount = 0;
    s.stagedTriangleCount = 0;
    s.stagedIndexTriangleCount = 0;
    s.stagedPartCount = 0;
    s.overflow = 0;
}

void ResetStagedGeometry()
{
    BrickMeshStaging& s = brickMeshStaging;
    s.stagedVertexCount = 0;
    s.stagedPolygonCount = 0;
    s.stagedTriangleCount = 0;
}

int StagingHasRoom(int vertices, int polygons)
{
    const BrickMeshStaging& s = brickMeshStaging;
    if (vertices < 0 || polygons < 0)
        return 0;
    // The sums are done in 64 bits so that a huge request cannot wrap round and seem to fit: 10
    // staged plus 2147483647 more stays over the limit. Filling a list exactly counts as room.
    // Unlike the appends, a refusal here leaves the overflow flag alone.
    return (int64_t)s.stagedVertexCount + vertices <= STAGING_MAX_VERTICES &&
           (int64_t)s.stagedPolygonCount + polygons <= STAGING_MAX_POLYGONS;
}

int StageVertex(const Vec3* position, const Vec3* normal, const Vec3* tangent, float u, float v)
{
    BrickMeshStaging& s = brickMeshStaging;
    if (s.stagedVertexCount < 0 || s.stagedVertexCount >= STAGING_MAX_VERTICES) {
        s.overflow = 1;
        return -1;
    }
    const int i = s.stagedVertexCount;
    s.vertexPositions[i] = *position;
    s.vertexNormals[i] = *normal;
    s.vertexTangents[i] = *tangent;
    s.vertexTexCoords[i][0] = u;
    s.vertexTexCoords[i][1] = v;
    s.vertexTexCoords[i][2] = 0.0f;
    s.vertexWeldKeys[i] = 0;
    s.stagedVertexCount = i + 1;
    return i;
}

int StagePolygon(int c0, int c1, int c2, int c3, int32_t material, int32_t flags)
{
    BrickMeshStaging& s = brickMeshStaging;
    if (s.stagedPolygonCount < 0 || s.stagedPolygonCount >= STAGING_MAX_POLYGONS) {
        s.overflow = 1;
        return -1;
    }
    const int i = s.stagedPolygonCount;
    s.polygonCorners[i][0] = c0;
    s.polygonCorners[i][1] = c1;
    s.polygonCorners[i][2] = c2;
    s.polygonCorners[i][3] = c3;
    s.polygonMaterials[i] = material;
    s.polygonFaces[i] = -1;
    s.polygonFlags[i] = flags;
    s.polygonNormals[i] = Vec3{0, 0, 0};
    s.polygonMergeStates[i] = MERGE_STATE_OPEN;
    s.stagedPolygonCount = i + 1;
    return i;
}

int StagePart(const Vec3 corners[4])
{
    BrickMeshStaging& s = brickMeshStaging;
    if (s.stagedPartCount < 0 || s.stagedPartCount >= STAGING_MAX_PARTS) {
        s.overflow = 1;
        return -1;
    }
    const int i = s.stagedPartCount;
    StagedPart& p = s.parts[i];
    p.built = 1;
    p.cellX = p.cellY = p.cellZ = 0;
    p.part = i;
    for (int k = 0; k < 4; ++k)
        p.corners[k] = corners[k];
    p.normal = VecNormalized(VecCross(VecSub(corners[2], corners[0]), VecSub(corners[1], corners[0])));
    s.stagedPartCount = i + 1;
    return i;
}

void ClearStagingForTests()
{
    ZDClearTable(&brickMeshStaging, sizeof(brickMeshStaging));
}
