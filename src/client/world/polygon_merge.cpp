// Polygon merge passes.
//
// Sections:
//   TESTS       corner, polygon and line tests shared by both passes
//   CELL LAYER  MergeBrickPolygons
//   PROPS       MergeBrickPolygonsByMaterial
#include "world/polygon_merge.h"

#include <cmath>

#include "world/block_staging.h"
#include "world/mesh_tables.h"

// ===========================================================================
// TESTS
// ===========================================================================

// The float difference, widened to double, against the widened epsilon.
static bool NearlyEqual(float a, float b)
{
    return std::fabs((double)(a - b)) < (double)MERGE_EPSILON;
}

static bool NearlyEqualVec(const Vec3& a, const Vec3& b)
{
    return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
}

static float Length(Vec3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// v divided by its length; (0, 0, 0) when the length is exactly 0, so that a
// zero-length edge never passes a line test.
static Vec3 UnitOrZero(Vec3 v)
{
    const float len = Length(v);
    if (len == 0.0f)
        return Vec3{0, 0, 0};
    return Vec3{v.x / len, v.y / len, v.z / len};
}

static Vec3 Sub(Vec3 a, Vec3 b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Positions, vertex normals and texture layers of vertices a and b (the weld
// keys are compared first, by the caller).
static bool CornersMatch(int32_t a, int32_t b)
{
    const BrickMeshStaging& s = brickMeshStaging;
    return NearlyEqualVec(s.vertexPositions[a], s.vertexPositions[b]) &&
           NearlyEqualVec(s.vertexNormals[a], s.vertexNormals[b]) &&
           s.vertexTexCoords[a][2] == s.vertexTexCoords[b][2];
}

// L(o, p, q): the directions o -> p and o -> q run on in one line.
static bool OnOneLine(int32_t o, int32_t p, int32_t q)
{
    const BrickMeshStaging& s = brickMeshStaging;
    const Vec3 d1 = UnitOrZero(Sub(s.vertexPositions[p], s.vertexPositions[o]));
    const Vec3 d2 = UnitOrZero(Sub(s.vertexPositions[q], s.vertexPositions[o]));
    const float dot = d1.x * d2.x + d1.y * d2.y + d1.z * d2.z;
    return (double)dot >= MERGE_MIN_DOT;
}

// 1 / length in single precision, or 0 when the length is 0 or so small
// that its reciprocal is not finite: the caller then refuses the join.
static float SafeReciprocal(float length)
{
    if (!(length > 0.0f))
        return 0.0f;
    const float r = 1.0f / length;
    return std::isfinite(r) ? r : 0.0f;
}

// Everything that decides a join of b onto a across direction `dir` (1 or 2),
// in the order the passes test it; `useFlags` adds the flags comparison of
// the material-aware pass.
static bool CanJoin(int32_t a, int32_t b, int dir, bool useFlags)
{
    const BrickMeshStaging& s = brickMeshStaging;
    const int32_t* A = s.polygonCorners[a];
    const int32_t* B = s.polygonCorners[b];
    // Corner pairs: direction 1 A.c1-B.c0 and A.c2-B.c3; direction 2
    // A.c2-B.c1 and A.c3-B.c0.
    const int32_t a1 = dir == 1 ? A[1] : A[2];
    const int32_t b1 = dir == 1 ? B[0] : B[1];
    const int32_t a2 = dir == 1 ? A[2] : A[3];
    const int32_t b2 = dir == 1 ? B[3] : B[0];
    if (s.vertexWeldKeys[a1] != s.vertexWeldKeys[b1] || s.vertexWeldKeys[a2] != s.vertexWeldKeys[b2])
        return false;
    if (s.polygonMaterials[a] != s.polygonMaterials[b])
        return false;
    if (useFlags && s.polygonFlags[a] != s.polygonFlags[b])
        return false;
    if (!CornersMatch(a1, b1) || !CornersMatch(a2, b2))
        return false;
    if (!NearlyEqualVec(s.polygonNormals[a], s.polygonNormals[b]))
        return false;
    if (dir == 1)
        return OnOneLine(A[0], A[1], B[1]) && OnOneLine(A[3], A[2], B[2]);
    return OnOneLine(A[0], A[3], B[3]) && OnOneLine(A[1], A[2], B[2]);
}

void RemoveStagedPolygon(int32_t i)
{
    BrickMeshStaging& s = brickMeshStaging;
    if (i < 0 || i >= s.stagedPolygonCount)
        return;
    const int32_t last = s.stagedPolygonCount - 1;
    s.stagedPolygonCount = last;
    if (i == last)
        return;
    for (int k = 0; k < 4; ++k)
        s.polygonCorners[i][k] = s.polygonCorners[last][k];
    s.polygonMaterials[i] = s.polygonMaterials[last];
    s.polygonFlags[i] = s.polygonFlags[last];
    s.polygonNormals[i] = s.polygonNormals[last];
}

// Weld keys of the two corners by which a polygon is absorbed in a direction
// (direction 1: c0 and c3; direction 2: c1 and c0), kept per polygon slot so
// that the scan for partners compares two integers per polygon before it
// looks at anything else. They follow every change of corners and slots.
static int32_t absorbKeyNear[STAGING_MAX_POLYGONS];
static int32_t absorbKeyFar[STAGING_MAX_POLYGONS];

static void LoadAbsorbKeys(int32_t p, int dir)
{
    const BrickMeshStaging& s = brickMeshStaging;
    const int32_t* c = s.polygonCorners[p];
    absorbKeyNear[p] = s.vertexWeldKeys[dir == 1 ? c[0] : c[1]];
    absorbKeyFar[p] = s.vertexWeldKeys[dir == 1 ? c[3] : c[0]];
}

static void LoadAllAbsorbKeys(int dir)
{
    for (int32_t p = 0; p < brickMeshStaging.stagedPolygonCount; ++p)
        LoadAbsorbKeys(p, dir);
}

// The keys a partner of polygon a must have (direction 1: a.c1 and a.c2;
// direction 2: a.c2 and a.c3).
static void GrowKeys(int32_t a, int dir, int32_t* nearKey, int32_t* farKey)
{
    const BrickMeshStaging& s = brickMeshStaging;
    const int32_t* c = s.polygonCorners[a];
    *nearKey = s.vertexWeldKeys[dir == 1 ? c[1] : c[2]];
    *farKey = s.vertexWeldKeys[dir == 1 ? c[2] : c[3]];
}

// After a join of b onto a: a's corners changed, and slot b holds the
// polygon that was last (when there was one after it).
static void RefreshAbsorbKeys(int32_t a, int32_t b, int dir)
{
    const int32_t count = brickMeshStaging.stagedPolygonCount;
    if (a < count)
        LoadAbsorbKeys(a, dir);
    if (b < count)
        LoadAbsorbKeys(b, dir);
}

// ===========================================================================
// CELL LAYER
// ===========================================================================

// Joins b onto a (texture coordinates into b's far vertices, a's corners
// stretched) and removes b. Returns false, changing nothing, when a's side
// along the join has no length.
static bool JoinCellPolygons(int32_t a, int32_t b, int dir)
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t* A = s.polygonCorners[a];
    const int32_t* B = s.polygonCorners[b];
    float (*T)[3] = s.vertexTexCoords;
    const Vec3* P = s.vertexPositions;

    // Direction 1 extends along c0 -> c1 into B.c1, then B.c2 follows with
    // A's c0 -> c3 step; direction 2 extends along c0 -> c3 into B.c3, then
    // B.c2 follows with A's c0 -> c1 step.
    const int32_t along = dir == 1 ? A[1] : A[3];
    const int32_t across = dir == 1 ? A[3] : A[1];
    const int32_t farNear = dir == 1 ? B[1] : B[3];
    const int32_t farCorner = B[2];
    const float sideLength = Length(Sub(P[along], P[A[0]]));
    if (SafeReciprocal(sideLength) == 0.0f)
        return false;
    const float reach = Length(Sub(P[farNear], P[A[0]]));
    float t0[2] = {T[A[0]][0], T[A[0]][1]};
    float tAlong[2] = {T[along][0], T[along][1]};
    float tAcross[2] = {T[across][0], T[across][1]};
    float nearNew[2];
    for (int c = 0; c < 2; ++c)
        nearNew[c] = t0[c] + (tAlong[c] - t0[c]) * reach / sideLength;
    for (int c = 0; c < 2; ++c) {
        T[farNear][c] = nearNew[c];
        T[farCorner][c] = nearNew[c] + (tAcross[c] - t0[c]);
    }

    if (dir == 1) {
        s.polygonCorners[a][1] = B[1];
        s.polygonCorners[a][2] = B[2];
    } else {
        s.polygonCorners[a][2] = B[2];
        s.polygonCorners[a][3] = B[3];
    }
    RemoveStagedPolygon(b);
    return true;
}

static void MergeCellDirection(int dir)
{
    BrickMeshStaging& s = brickMeshStaging;
    LoadAllAbsorbKeys(dir);
    bool changed = true;
    while (changed) {
        changed = false;
        bool newPass = false;
        for (int32_t a = 0; a < s.stagedPolygonCount && !newPass; ++a) {
            int32_t nearKey, farKey;
            GrowKeys(a, dir, &nearKey, &farKey);
            for (int32_t b = 0; b < s.stagedPolygonCount; ++b) {
                if (absorbKeyNear[b] != nearKey || absorbKeyFar[b] != farKey)
                    continue;
                if (b == a || !CanJoin(a, b, dir, false))
                    continue;
                if (!JoinCellPolygons(a, b, dir))
                    continue;
                RefreshAbsorbKeys(a, b, dir);
                GrowKeys(a, dir, &nearKey, &farKey);
                changed = true;
                if (a == s.stagedPolygonCount) {
                    // a was the last polygon and now sits in b's slot.
                    newPass = true;
                    break;
                }
            }
        }
    }
}

void MergeBrickPolygons()
{
    if (brickMeshStaging.stagedPolygonCount <= 0)
        return;
    MergeCellDirection(1);
    MergeCellDirection(2);
}

// ===========================================================================
// PROPS
// ===========================================================================

// Joins j onto i for the material-aware pass. The texture step along the
// joined direction is (T(along) - T(c0)) * (1 / L) * D; the far corner adds
// the other side's step, rescaled by its own length. Returns false, changing
// nothing, when either side of i has no usable length.
static bool JoinPropPolygons(int32_t i, int32_t j, int dir)
{
    BrickMeshStaging& s = brickMeshStaging;
    const int32_t I[4] = {s.polygonCorners[i][0], s.polygonCorners[i][1], s.polygonCorners[i][2],
                          s.polygonCorners[i][3]};
    const int32_t J[4] = {s.polygonCorners[j][0], s.polygonCorners[j][1], s.polygonCorners[j][2],
                          s.polygonCorners[j][3]};
    float (*T)[3] = s.vertexTexCoords;
    const Vec3* P = s.vertexPositions;

    const float L01 = Length(Sub(P[I[1]], P[I[0]]));
    const float L03 = Length(Sub(P[I[3]], P[I[0]]));
    const float inv01 = SafeReciprocal(L01);
    const float inv03 = SafeReciprocal(L03);
    if (inv01 == 0.0f || inv03 == 0.0f)
        return false;

    const float t0[2] = {T[I[0]][0], T[I[0]][1]};
    const float t1[2] = {T[I[1]][0], T[I[1]][1]};
    const float t3[2] = {T[I[3]][0], T[I[3]][1]};
    if (dir == 1) {
        const float D = Length(Sub(P[J[1]], P[I[0]]));
        float step[2];
        for (int c = 0; c < 2; ++c)
            step[c] = (t1[c] - t0[c]) * inv01 * D;
        s.polygonCorners[i][1] = J[1];
        s.polygonCorners[i][2] = J[2];
        for (int c = 0; c < 2; ++c) {
            T[J[1]][c] = t0[c] + step[c];
            T[J[2]][c] = t0[c] + step[c] + (t3[c] - t0[c]) * inv03 * L03;
        }
    } else {
        const float D = Length(Sub(P[J[3]], P[I[0]]));
        float step[2];
        for (int c = 0; c < 2; ++c)
            step[c] = (t3[c] - t0[c]) * inv03 * D;
        // The reciprocal of the other side is formed in double precision.
        const float inv01d = (float)(1.0 / (double)L01);
        s.polygonCorners[i][2] = J[2];
        s.polygonCorners[i][3] = J[3];
        for (int c = 0; c < 2; ++c) {
            T[J[3]][c] = t0[c] + step[c];
            T[J[2]][c] = t0[c] + (t1[c] - t0[c]) * inv01d * L01 + step[c];
        }
    }
    return true;
}

static void InitMergeStates()
{
    BrickMeshStaging& s = brickMeshStaging;
    for (int32_t p = 0; p < s.stagedPolygonCount; ++p)
        s.polygonMergeStates[p] = IsArrayTextureMaterial(s.polygonMaterials[p]) ? MERGE_STATE_EXCLUDED : MERGE_STATE_OPEN;
}

static void MergePropDirection(int dir)
{
    BrickMeshStaging& s = brickMeshStaging;
    InitMergeStates();
    LoadAllAbsorbKeys(dir);
    bool sweep = true;
    while (sweep) {
        sweep = false;
        bool restart = false;
        bool immediate = false;
        for (int32_t i = 0; i < s.stagedPolygonCount && !immediate; ++i) {
            if (s.polygonMergeStates[i] != MERGE_STATE_OPEN)
                continue;
            int32_t nearKey, farKey;
            GrowKeys(i, dir, &nearKey, &farKey);
            for (int32_t j = 0; j < s.stagedPolygonCount; ++j) {
                if (absorbKeyNear[j] != nearKey || absorbKeyFar[j] != farKey)
                    continue;
                if (j == i || s.polygonMergeStates[j] == MERGE_STATE_EXCLUDED)
                    continue;
                if (!CanJoin(i, j, dir, true) || !JoinPropPolygons(i, j, dir))
                    continue;
                const int32_t movedState = s.polygonMergeStates[s.stagedPolygonCount - 1];
                RemoveStagedPolygon(j);
                if (j < s.stagedPolygonCount)
                    s.polygonMergeStates[j] = movedState;
                RefreshAbsorbKeys(i, j, dir);
                GrowKeys(i, dir, &nearKey, &farKey);
                if (j < i)
                    restart = true;
                if (s.stagedPolygonCount == i) {
                    // i was the last polygon and moved into slot j.
                    immediate = true;
                    break;
                }
            }
            if (!immediate && !restart)
                s.polygonMergeStates[i] = MERGE_STATE_FINISHED;
        }
        sweep = immediate || restart;
    }
}

int32_t MergeBrickPolygonsByMaterial()
{
    if (brickMeshStaging.stagedPolygonCount <= 0)
        return 0;
    MergePropDirection(1);
    MergePropDirection(2);
    return 0;
}
