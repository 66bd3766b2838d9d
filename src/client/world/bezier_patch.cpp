#include "world/bezier_patch.h"

#include <cmath>

#include "world/block_staging.h"

// The powers s^2, s^3, t^2 and t^3 are formed first and then multiplied by
// their factors from the left: 3 * s^2 * t is (3 * (s * s)) * t, which in
// single precision is not always (3 * s) * s * t. The tessellated positions
// (and with them weld keys and merges) depend on this order.
float EvaluateBezier(int32_t degree, float t, float c0, float c1, float c2, float c3)
{
    const float s = 1.0f - t;
    const float s2 = s * s;
    const float t2 = t * t;
    switch (degree) {
    case 1:
        return s * c0 + t * c3;
    case 2:
        return s2 * c0 + 2.0f * s * t * c1 + t2 * c3;
    case 3:
        return s2 * s * c0 + 3.0f * s2 * t * c1 + 3.0f * s * t2 * c2 + t2 * t * c3;
    default:
        return 0.0f;
    }
}

float EvaluateBezierDerivative(int32_t degree, float t, float c0, float c1, float c2, float c3)
{
    const float t2 = t * t;
    switch (degree) {
    case 1:
        return c3 - c0;
    case 2:
        return 2.0f * (c1 - c0) + 2.0f * t * (c0 - 2.0f * c1 + c3);
    case 3:
        return 3.0f * (c1 - c0) + 2.0f * t * (3.0f * c0 - 6.0f * c1 + 3.0f * c2) +
               3.0f * t2 * (c3 - 3.0f * c2 + 3.0f * c1 - c0);
    default:
        return 0.0f;
    }
}

static Vec3 EvaluateBezierVec3(int32_t degree, float t, const Vec3 c[4])
{
    return Vec3{EvaluateBezier(degree, t, c[0].x, c[1].x, c[2].x, c[3].x),
                EvaluateBezier(degree, t, c[0].y, c[1].y, c[2].y, c[3].y),
                EvaluateBezier(degree, t, c[0].z, c[1].z, c[2].z, c[3].z)};
}

static Vec3 EvaluateBezierDerivativeVec3(int32_t degree, float t, const Vec3 c[4])
{
    return Vec3{EvaluateBezierDerivative(degree, t, c[0].x, c[1].x, c[2].x, c[3].x),
                EvaluateBezierDerivative(degree, t, c[0].y, c[1].y, c[2].y, c[3].y),
                EvaluateBezierDerivative(degree, t, c[0].z, c[1].z, c[2].z, c[3].z)};
}

// v divided by its length, or (0, 0, 0) when the length is exactly 0.
static Vec3 UnitOrZero(Vec3 v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f)
        return Vec3{0, 0, 0};
    return Vec3{v.x / len, v.y / len, v.z / len};
}

// Appends a copy of vertex v and returns its number.
static int CopyStagedVertex(int v)
{
    BrickMeshStaging& s = brickMeshStaging;
    return StageVertex(&s.vertexPositions[v], &s.vertexNormals[v], &s.vertexTangents[v], s.vertexTexCoords[v][0],
                       s.vertexTexCoords[v][1]);
}

void AddBezierPatch(const Vec3 controlPoints[16], const float controlTexCoords[16][2], int32_t uSteps, int32_t uDegree,
                    int32_t vSteps, int32_t vDegree, int32_t attribute)
{
    if (uDegree < 1 || uDegree > 3 || vDegree < 1 || vDegree > 3)
        return;
    if (vSteps < 0)
        return;
    BrickMeshStaging& s = brickMeshStaging;

    // Room for the whole patch, or nothing: grid vertices plus the copies,
    // 4 per quad in all, and one polygon per quad.
    const int64_t columns = uSteps >= 0 ? (int64_t)uSteps + 1 : 0;
    const int64_t gridVertices = columns * ((int64_t)vSteps + 1);
    const int64_t quads = uSteps > 0 ? (int64_t)uSteps * vSteps : 0;
    if (quads > STAGING_MAX_POLYGONS || gridVertices > STAGING_MAX_VERTICES) {
        s.overflow = 1;
        return;
    }
    const int64_t vertices = quads > 0 ? 4 * quads : gridVertices;
    if (vertices > STAGING_MAX_VERTICES || !StagingHasRoom((int)vertices, (int)quads)) {
        s.overflow = 1;
        return;
    }

    const int base = s.stagedVertexCount;
    const int W = uSteps + 1;
    // A step count of 0 uses parameter 0 only, so its step is never added.
    const float du = uSteps > 0 ? 1.0f / (float)uSteps : 0.0f;
    const float dv = vSteps > 0 ? 1.0f / (float)vSteps : 0.0f;

    Vec3 Q[4], D[4];
    float C[4][2];
    float v = 0.0f;
    for (int32_t r = 0; r <= vSteps; ++r) {
        for (int j = 0; j < 4; ++j) {
            const Vec3 col[4] = {controlPoints[j], controlPoints[4 + j], controlPoints[8 + j], controlPoints[12 + j]};
            Q[j] = EvaluateBezierVec3(vDegree, v, col);
            D[j] = EvaluateBezierDerivativeVec3(vDegree, v, col);
            C[j][0] = (1.0f - v) * controlTexCoords[j][0] + v * controlTexCoords[12 + j][0];
            C[j][1] = (1.0f - v) * controlTexCoords[j][1] + v * controlTexCoords[12 + j][1];
        }
        if (uSteps >= 0) {
            float u = 0.0f;
            for (int32_t k = 0; k <= uSteps; ++k) {
                const Vec3 position = EvaluateBezierVec3(uDegree, u, Q);
                const float tu = (1.0f - u) * C[0][0] + u * C[3][0];
                const float tv = (1.0f - u) * C[0][1] + u * C[3][1];
                const Vec3 Tu = EvaluateBezierDerivativeVec3(uDegree, u, Q);
                const Vec3 Tv = EvaluateBezierVec3(uDegree, u, D);
                const Vec3 n = UnitOrZero(Vec3{Tv.y * Tu.z - Tv.z * Tu.y, Tv.z * Tu.x - Tv.x * Tu.z,
                                               Tv.x * Tu.y - Tv.y * Tu.x});
                const Vec3 tangent = UnitOrZero(Tu);
                StageVertex(&position, &n, &tangent, tu, tv);
                u = u + du;
            }
        }
        v = v + dv;
    }

    for (int32_t r = 0; r < vSteps; ++r) {
        for (int32_t k = 0; k < uSteps; ++k) {
            const int g00 = base + r * W + k;
            const int g01 = base + r * W + k + 1;
            const int g11 = base + (r + 1) * W + k + 1;
            const int g10 = base + (r + 1) * W + k;
            const int c0 = (r == 0 && k == 0) ? g00 : CopyStagedVertex(g00);
            const int c1 = (r == 0) ? g01 : CopyStagedVertex(g01);
            const int c3 = (k == 0) ? g10 : CopyStagedVertex(g10);
            StagePolygon(c0, c1, g11, c3, attribute, 0);
        }
    }
}
