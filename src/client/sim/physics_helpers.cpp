/*
 * Splits vectors and points into parts along axes, planes or a contact normal and recombines them
 * scaled, weighted or limited; the rotation difference goes through quaternions instead. Both
 * weight functions rest on one idea: a vertex's weight is the query point's signed distance from
 * the opposite edge or plane, divided by the vertex's own distance from it. The two friction
 * clamps share one split into normal and tangential parts, and the capped one applies a second
 * limit after the first. They expect a normal of unit length and do not normalise it.
 */
#include "sim/physics_helpers.h"

#include <cmath>

#include "foundation/vec3_ops.h"

namespace {

// Four points flatter than this count as lying in one plane, which keeps a tiny height from
// becoming a divisor and blowing up the weights.
constexpr double MIN_PLANE_HEIGHT = 1.5258789e-05; // 2^-16
constexpr float SLIDE_FACTOR = 480.0f;

Vec3 Normalized(const Vec3& v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}

// Unit normal of the plane through a, b, c: normalise((b - a) x (c - a)).
Vec3 PlaneNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return Normalized(VecCross(VecSub(b, a), VecSub(c, a)));
}

} // namespace

void ScaleAlongAxes(Vec3* out, const Vec3* v, const void* /*unused*/, const Mat3* R, const Vec3* s)
{
    const float scales[3] = {s->x, s->y, s->z};
    // The result is gathered in a local and stored last, so out may be the same vector as v.
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; k++) {
        const Vec3 row = Mat3Row(*R, k);
        sum = VecAdd(sum, VecScale(row, scales[k] * VecDot(row, *v)));
    }
    *out = sum;
}

void ScaleAlongAxesWide(float out[4], const float v[4], const void* unused, const Mat3* R, const float s[4])
{
    const Vec3 vv{v[0], v[1], v[2]};
    const Vec3 ss{s[0], s[1], s[2]};
    Vec3 r;
    ScaleAlongAxes(&r, &vv, unused, R, &ss);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
    out[3] = 0.0f;
}

float GetRotationDelta(Vec3* axis, const Mat3* A, const Mat3* B)
{
    Quat qa;
    Quat qb;
    ZDMakeQuatFromMat3(&qa, A);
    ZDMakeQuatFromMat3(&qb, B);
    // q and -q are the same rotation. Flipping qb makes r.w, which equals this dot product,
    // non-negative, so the angle is the shorter way round.
    if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f) {
        qb.x = -qb.x;
        qb.y = -qb.y;
        qb.z = -qb.z;
        qb.w = -qb.w;
    }
    // r = conj(qb) * qa
    Quat r;
    r.x = qa.x * qb.w - qa.w * qb.x - qa.z * qb.y + qa.y * qb.z;
    r.y = qa.y * qb.w - qa.w * qb.y + qa.z * qb.x - qa.x * qb.z;
    r.z = qa.z * qb.w - qa.w * qb.z - qa.y * qb.x + qa.x * qb.y;
    r.w = qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z;
    *axis = Normalized(Vec3{r.x, r.y, r.z});
    float w = r.w;
    if (w < -1.0f)
        w = -1.0f;
    // Rounding can push w just above 1, where acos gives NaN. For a quarter turn w is 0.7071, acos
    // gives 0.7854 and the result is 1.5708.
    if (w > 1.0f)
        w = 1.0f;
    return (float)(2.0 * std::acos((double)w));
}

void ComputeBarycentric(float weights[3], const Vec3* p, const Vec3* A, const Vec3* B, const Vec3* C)
{
    // mA, mB and mC lie in the triangle's plane, perpendicular to the edges opposite A, B and C.
    // An offset of p along n drops out of the dot products, so p is in effect projected onto the
    // plane.
    const Vec3 n = Normalized(VecCross(VecSub(*C, *A), VecSub(*B, *A)));
    const Vec3 mA = Normalized(VecCross(VecSub(*C, *B), n));
    const Vec3 mB = Normalized(VecCross(VecSub(*A, *C), n));
    const Vec3 mC = Normalized(VecCross(VecSub(*B, *A), n));
    const float denA = VecDot(VecSub(*A, *B), mA);
    const float denB = VecDot(VecSub(*B, *C), mB);
    const float denC = VecDot(VecSub(*C, *A), mC);
    // A degenerate triangle has no weights; zeros keep callers finite.
    if (denA == 0.0f || denB == 0.0f || denC == 0.0f) {
        weights[0] = weights[1] = weights[2] = 0.0f;
        return;
    }
    // For A (0,0,0), B (1,0,0), C (0,1,0) and p (0.25,0.25,0) the weights are 0.5, 0.25 and 0.25.
    // A point beyond an edge gets a negative weight for the opposite vertex.
    weights[0] = VecDot(VecSub(*p, *B), mA) / denA;
    weights[1] = VecDot(VecSub(*p, *C), mB) / denB;
    weights[2] = VecDot(VecSub(*p, *A), mC) / denC;
}

void ComputePointSetWeights(float* weights, int n, const Vec3* points, const Vec3* query)
{
    for (int i = 0; i < n; i++)
        weights[i] = 0.0f;

    // Counts each set of four points once, by ascending index; eight points make 70 sets. The
    // count is the divisor of the mean at the end.
    int count = 0;
    for (int j = 0; j < n; j++)
        for (int k = j + 1; k < n; k++)
            for (int l = k + 1; l < n; l++)
                for (int m = l + 1; m < n; m++) {
                    Vec3 normal = PlaneNormal(points[k], points[l], points[m]);
                    float h = VecDot(VecSub(points[j], points[k]), normal);
                    if (std::fabs((double)h) >= MIN_PLANE_HEIGHT)
                        count++;
                }
    if (count == 0)
        return; // no tetrahedron: all weights stay 0

    // Each tetrahedron comes up once for each of its four vertices, with point i as the apex over
    // the other three. The work grows with the fourth power of n.
    for (int i = 0; i < n; i++)
        for (int k1 = 0; k1 < n; k1++) {
            if (k1 == i)
                continue;
            for (int k2 = k1 + 1; k2 < n; k2++) {
                if (k2 == i)
                    continue;
                for (int k3 = k2 + 1; k3 < n; k3++) {
                    if (k3 == i)
                        continue;
                    Vec3 normal = PlaneNormal(points[k1], points[k2], points[k3]);
                    float h = VecDot(VecSub(points[i], points[k1]), normal);
                    // Turning the normal toward point i makes h positive, so one comparison serves
                    // both sides; the query's distance changes sign with it and the ratio stays
                    // the same.
                    if (h < 0.0f) {
                        normal = VecScale(normal, -1.0f);
                        h = -h;
                    }
                    if ((double)h >= MIN_PLANE_HEIGHT)
                        weights[i] += VecDot(VecSub(*query, points[k1]), normal) / h;
                }
            }
        }

    const float inverseCount = 1.0f / (float)count;
    for (int i = 0; i < n; i++)
        weights[i] *= inverseCount;
}

float ClampToFrictionCone(Vec3* v, const Vec3* n, float mu)
{
    const Vec3 normalPart = VecScale(*n, VecDot(*v, *n));
    const Vec3 tangent = VecSub(*v, normalPart);
    *v = normalPart;
    const float tangentLen = VecLength(tangent);
    // Without a tangential part there is nothing to limit, and the division by tangentLen below
    // would fail. v keeps its normal part.
    if (tangentLen <= 0.0f)
        return 0.0f;
    const float normalLen = VecLength(normalPart);
    // Only the length of the normal part counts, so v may point along n or against it. With v
    // (3,4,0), n (0,1,0) and mu 0.5, allowed is 2, v becomes (2,4,0) and the result is 1 x 4 x 480
    // = 1920.
    const float allowed = mu * normalLen;
    const float keep = tangentLen < allowed ? tangentLen : allowed;
    *v = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    if (tangentLen > allowed)
        return (tangentLen - allowed) * normalLen * SLIDE_FACTOR;
    return 0.0f;
}

float ClampToFrictionConeCapped(Vec3* v, const Vec3* n, float mu, float cap)
{
    const Vec3 normalPart = VecScale(*n, VecDot(*v, *n));
    const Vec3 tangent = VecSub(*v, normalPart);
    *v = normalPart;
    const float tangentLen = VecLength(tangent);
    if (tangentLen <= 0.0f)
        return 0.0f;
    const float normalLen = VecLength(normalPart);
    const float allowed = mu * normalLen;
    float slide = 0.0f;
    float d;
    if (tangentLen > allowed) {
        slide = (tangentLen - allowed) * normalLen * SLIDE_FACTOR;
        d = allowed;
    } else {
        d = tangentLen;
    }
    // The cap applies to what the cone left over. In the example of ClampToFrictionCone, a cap of
    // 1 cuts d from 2 to 1 and adds another 1920 to the slide amount.
    const float keep = cap < d ? cap : d;
    *v = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    if (cap < d)
        return slide + (d - cap) * normalLen * SLIDE_FACTOR;
    return slide;
}
