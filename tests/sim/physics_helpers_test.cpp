/*
 * Checks the vector and rotation helpers of the physics code on inputs small enough to work out by
 * hand. The tests call the helpers directly, without running a physics step, and compare both the
 * returned number and what is written through the output pointer. Several outputs are filled with
 * odd values such as 9 or 7 first, so that a helper which returns without writing is caught.
 * Degenerate input, such as a triangle without area, must give plain zeros, since a NaN would
 * spread into whatever uses the result.
 */
#include <cmath>

#include "sim/physics_helpers.h"
#include "sim_fixture.h"

namespace {

const float PI_F = 3.14159265f;

TEST(PhysicsHelpers, FrictionConeKeepsMuTimesTheNormalPart)
{
    // The normal part is 1 and the sideways part is 1, so the cone allows 0.5 x 1 and cuts off
    // 0.5. The returned 240 fits cut x normal part x 480, and so does the sum in the capped test.
    Vec3 v{1, 1, 0};
    Vec3 n{0, 1, 0};
    EXPECT_FLOAT_EQ(ClampToFrictionCone(&v, &n, 0.5f), 240.0f);
    ExpectVec3Near(v, 0.5f, 1, 0, 0);

    Vec3 inside{0.25f, 1, 0};
    EXPECT_EQ(ClampToFrictionCone(&inside, &n, 0.5f), 0.0f);
    ExpectVec3Near(inside, 0.25f, 1, 0, 1e-7f);

    // With no sideways part there is no direction to shorten along, so the vector must come back
    // exact instead of being divided by a zero length.
    Vec3 straight{0, 2, 0};
    EXPECT_EQ(ClampToFrictionCone(&straight, &n, 0.5f), 0.0f);
    ExpectVec3Near(straight, 0, 2, 0, 0);
}

TEST(PhysicsHelpers, CappedFrictionConeScrapesPastTheCap)
{
    // The cone alone would allow 0.6 x 0.1 = 0.06, but the cap is lower and wins. The scrape
    // counts both cuts at one rate: 0.94 x 48 = 45.12 down to the cone, then the rest down to the
    // cap.
    const float cap = 0.0068055559f;
    Vec3 v{1, 0.1f, 0};
    Vec3 n{0, 1, 0};
    const float slide = ClampToFrictionConeCapped(&v, &n, 0.6f, cap);
    EXPECT_NEAR(slide, 45.12f + (0.06f - cap) * 48.0f, 1e-3f);
    ExpectVec3Near(v, cap, 0.1f, 0, 1e-7f);
}

Mat3 TurnedAboutZ(float angle)
{
    Mat3 m = IdentityMat3();
    Vec3 z{0, 0, 1};
    ZDRotateAndNormalizeMat3(&m, &z, angle);
    return m;
}

TEST(PhysicsHelpers, RotationDeltaOfEqualFramesIsZero)
{
    Mat3 a = TurnedAboutZ(0.3f);
    Vec3 axis{9, 9, 9};
    EXPECT_NEAR(GetRotationDelta(&axis, &a, &a), 0.0f, 1e-3f);
    ExpectVec3Near(axis, 0, 0, 0, 0);
}

TEST(PhysicsHelpers, RotationDeltaOfAQuarterTurn)
{
    struct Case
    {
        float from;
        float to;
    };
    // The last case puts B past a half turn, where the quaternion of B comes
    // out with the opposite sign and must be flipped.
    const Case cases[] = {{0.0f, PI_F / 2}, {PI_F / 2, 0.0f}, {2.5f, 2.5f + PI_F / 2}, {-2.9f, -2.9f + PI_F / 2}};
    for (const Case& c : cases) {
        Mat3 a = TurnedAboutZ(c.from);
        Mat3 b = TurnedAboutZ(c.to);
        Vec3 axis;
        float angle = GetRotationDelta(&axis, &a, &b);
        EXPECT_NEAR(angle, PI_F / 2, 1e-5f) << c.from << " -> " << c.to;
        // The angle comes back positive for turns in either direction, so the direction sits in
        // the sign of the axis. Only its size is checked here.
        EXPECT_NEAR(std::fabs(axis.z), 1.0f, 1e-5f);
    }
}

// Frames turned about no common axis, so that every quaternion component
// of both takes part: A = B turned by the angle about the axis in B's frame.
TEST(PhysicsHelpers, RotationDeltaOfTiltedFramesGivesTheAxisInBsFrame)
{
    const float kLength = std::sqrt(0.2f * 0.2f + 0.7f * 0.7f + 0.4f * 0.4f);
    const Vec3 k{0.2f / kLength, 0.7f / kLength, -0.4f / kLength};
    const float angle = 0.9f;
    const Quat r{k.x * std::sin(angle / 2), k.y * std::sin(angle / 2), k.z * std::sin(angle / 2), std::cos(angle / 2)};
    const float n = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 0.6f * 0.6f + 0.55f * 0.55f);
    const Quat qa{0.3f / n, -0.5f / n, 0.6f / n, 0.55f / n};
    // The conjugate of a unit quaternion is its inverse. With qb = qa x inverse(r), qa equals qb x
    // r, so the turn from B to A has exactly the axis k and the angle 0.9.
    const Quat rInverse{-r.x, -r.y, -r.z, r.w};
    Quat qb;
    ZDMultiplyQuat(&qb, &qa, &rInverse);
    Mat3 a, b;
    ZDMakeMat3FromQuat(&a, &qa);
    ZDMakeMat3FromQuat(&b, &qb);
    Vec3 axis;
    EXPECT_NEAR(GetRotationDelta(&axis, &a, &b), angle, 1e-3f);
    ExpectVec3Near(axis, k.x, k.y, k.z, 1e-4f);
}

TEST(PhysicsHelpers, BarycentricWeights)
{
    const Vec3 A{0, 0, 0};
    const Vec3 B{4, 0, 0};
    const Vec3 C{0, 0, 4};
    struct Case
    {
        Vec3 p;
        float wA, wB, wC;
    };
    // The last point lies outside the triangle on the line through A and B: 1.25 x 0 - 0.25 x 4 =
    // -1. Weights are not clamped to 0..1, but they still sum to one.
    const Case cases[] = {
        {A, 1, 0, 0},
        {B, 0, 1, 0},
        {C, 0, 0, 1},
        {Vec3{4.0f / 3, 0, 4.0f / 3}, 1.0f / 3, 1.0f / 3, 1.0f / 3},
        {Vec3{2, 0, 0}, 0.5f, 0.5f, 0},
        {Vec3{-1, 0, 0}, 1.25f, -0.25f, 0},
    };
    for (const Case& c : cases) {
        float w[3];
        ComputeBarycentric(w, &c.p, &A, &B, &C);
        EXPECT_NEAR(w[0], c.wA, 1e-6f);
        EXPECT_NEAR(w[1], c.wB, 1e-6f);
        EXPECT_NEAR(w[2], c.wC, 1e-6f);
    }
}

TEST(PhysicsHelpers, DegenerateTriangleGivesZeroWeightsNotNaN)
{
    // The three corners lie on one line, so the area that the weights would be divided by is zero.
    const Vec3 A{0, 0, 0};
    const Vec3 B{1, 0, 0};
    const Vec3 C{2, 0, 0};
    const Vec3 p{1, 1, 0};
    float w[3] = {7, 7, 7};
    ComputeBarycentric(w, &p, &A, &B, &C);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
}

TEST(PhysicsHelpers, PointSetWeightsOfATetrahedron)
{
    const Vec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float w[4];
    // The query is a member of the set itself, so its own weight is 1 and the others vanish.
    ComputePointSetWeights(w, 4, points, &points[2]);
    EXPECT_NEAR(w[0], 0, 1e-6f);
    EXPECT_NEAR(w[1], 0, 1e-6f);
    EXPECT_NEAR(w[2], 1, 1e-6f);
    EXPECT_NEAR(w[3], 0, 1e-6f);

    const Vec3 centroid{0.25f, 0.25f, 0.25f};
    ComputePointSetWeights(w, 4, points, &centroid);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(w[i], 0.25f, 1e-6f) << i;
}

TEST(PhysicsHelpers, PointSetWeightsOfACubeSumToOne)
{
    Vec3 points[8];
    // Bits 0, 1 and 2 of i are x, y and z, so corner 5 is (1, 0, 1). Eight weights for a point in
    // space are not unique, so only their sum and the blended point are checked.
    for (int i = 0; i < 8; i++)
        points[i] = Vec3{(float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1)};
    const Vec3 q{0.3f, 0.6f, 0.2f};
    float w[8];
    ComputePointSetWeights(w, 8, points, &q);
    float sum = 0;
    Vec3 back{0, 0, 0};
    for (int i = 0; i < 8; i++) {
        sum += w[i];
        back.x += w[i] * points[i].x;
        back.y += w[i] * points[i].y;
        back.z += w[i] * points[i].z;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    ExpectVec3Near(back, q.x, q.y, q.z, 1e-5f);
}

TEST(PhysicsHelpers, PointSetWithoutATetrahedronGivesZeros)
{
    // All four points have y = 0 and enclose no volume. The second call passes three points, too
    // few for a tetrahedron.
    const Vec3 flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const Vec3 q{0.5f, 0, 0.5f};
    float w[4] = {7, 7, 7, 7};
    ComputePointSetWeights(w, 4, flat, &q);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(w[i], 0.0f);
    ComputePointSetWeights(w, 3, flat, &q);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(w[i], 0.0f);
}

TEST(PhysicsHelpers, ScaleAlongAxesIsTheAngularVelocityRule)
{
    Mat3 r = TurnedAboutZ(0.7f);
    Vec3 v{1, 2, 3};
    Vec3 s{2, 0.5f, 4};
    Vec3 out;
    ScaleAlongAxes(&out, &v, nullptr, &r, &s);
    // In the frame's own axes the scale is per component.
    float expected[3];
    for (int k = 0; k < 3; k++) {
        const float* row = &r.m[3 * k];
        expected[k] = (row[0] * v.x + row[1] * v.y + row[2] * v.z) * (&s.x)[k];
    }
    // The rows of r are orthonormal, so projecting the result on row k must give back that row's
    // share of v times its own factor.
    for (int k = 0; k < 3; k++) {
        const float* row = &r.m[3 * k];
        EXPECT_NEAR(row[0] * out.x + row[1] * out.y + row[2] * out.z, expected[k], 1e-5f);
    }
    float wide[4];
    // The 99 in fourth place must not leak into the first three results, which have to match the
    // narrow version.
    const float v4[4] = {1, 2, 3, 99};
    const float s4[4] = {2, 0.5f, 4, 99};
    ScaleAlongAxesWide(wide, v4, nullptr, &r, s4);
    EXPECT_FLOAT_EQ(wide[0], out.x);
    EXPECT_FLOAT_EQ(wide[1], out.y);
    EXPECT_FLOAT_EQ(wide[2], out.z);
}

} // namespace
