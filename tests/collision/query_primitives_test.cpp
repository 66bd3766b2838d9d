#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/trace.h"
#include "foundation/vec3_ops.h"

namespace {

void ExpectVec(const Vec3& got, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.z, z);
}

TEST(CubeTables, EachFaceIsWoundOutwardWithItsListedCornersAndNormal)
{
    // Corner k is (x, y, z) with each coordinate 0 or 1, in this order.
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                 {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    for (int k = 0; k < 8; k++)
        ExpectVec(CUBE_CORNERS[k], corners[k][0], corners[k][1], corners[k][2]);
    const int faceCorners[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0},
                                   {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    const float normals[6][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(CUBE_FACE_CORNERS[f][k], faceCorners[f][k]) << f;
        ExpectVec(CUBE_FACE_NORMALS[f], normals[f][0], normals[f][1], normals[f][2]);
        // Both triangles of the face, (0, 1, 2) and (0, 2, 3), have the
        // listed outward normal under the (C - A) x (B - A) rule.
        const Vec3* c[4];
        for (int k = 0; k < 4; k++)
            c[k] = &CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]];
        Vec3 n1, n2;
        ZDComputeTriangleNormal(&n1, c[0], c[1], c[2]);
        ZDComputeTriangleNormal(&n2, c[0], c[2], c[3]);
        ExpectVec(n1, normals[f][0], normals[f][1], normals[f][2]);
        ExpectVec(n2, normals[f][0], normals[f][1], normals[f][2]);
        // The outward normal points away from the cube's middle.
        EXPECT_GT(VecDot(VecSub(*c[0], Vec3{0.5f, 0.5f, 0.5f}), CUBE_FACE_NORMALS[f]), 0.0f) << f;
    }
}

// Triangle in the plane y = 0 facing up: A(0,0,0) B(4,0,0) C(0,0,4) has
// (C - A) x (B - A) = (0, 16, 0).
const Vec3 A{0, 0, 0}, B{4, 0, 0}, C{0, 0, 4};
const Vec3 UP{0, 1, 0};

TEST(SegmentHitsTriangle, CountsOnlyFrontToBackCrossingsInsideTheTriangle)
{
    struct Case {
        const char* name;
        Vec3 p0, p1, normal;
        int hit;
        float fraction;  // checked on a hit
    };
    const Case cases[] = {
        {"down through the inside", {1, 2, 1}, {1, -2, 1}, UP, 1, 0.5f},
        {"start on the plane inside, going back", {1, 0, 1}, {1, -1, 1}, UP, 1, 0.0f},
        {"end on the plane from the front", {1, 1, 1}, {1, 0, 1}, UP, 1, 1.0f},
        {"back to front never", {1, -2, 1}, {1, 2, 1}, UP, 0, 0},
        {"reversed normal makes the downward ray a back crossing", {1, 2, 1}, {1, -2, 1}, {0, -1, 0}, 0, 0},
        {"through an edge", {2, 1, 0}, {2, -1, 0}, UP, 1, 0.5f},
        {"through the hypotenuse", {2, 1, 2}, {2, -1, 2}, UP, 1, 0.5f},
        {"through a corner", {4, 1, 0}, {4, -1, 0}, UP, 1, 0.5f},
        {"beside the hypotenuse", {2.125f, 1, 2}, {2.125f, -1, 2}, UP, 0, 0},
        {"stops short of the plane", {1, 2, 1}, {1, 0.5f, 1}, UP, 0, 0},
        {"starts behind the plane", {1, -0.5f, 1}, {1, -2, 1}, UP, 0, 0},
        {"lying in the plane", {-1, 0, 1}, {5, 0, 1}, UP, 0, 0},
        {"zero normal", {1, 2, 1}, {1, -2, 1}, {0, 0, 0}, 0, 0},
        {"unnormalised normal", {1, 2, 1}, {1, -2, 1}, {0, 16, 0}, 1, 0.5f},
    };
    for (const Case& c : cases) {
        Vec3 point{-9, -9, -9};
        float fraction = -9;
        const int got = SegmentHitsTriangle(&point, &c.normal, &fraction, &c.p0, &c.p1, &A, &B, &C);
        EXPECT_EQ(got, c.hit) << c.name;
        if (got) {
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
            EXPECT_FLOAT_EQ(point.y, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(point.x, c.p0.x) << c.name;
        }
    }
}

TEST(SegmentHitsTriangle, WritesTheCrossingEvenWhenTheEdgeTestsRefuse)
{
    const Vec3 p0{3, 1, 3}, p1{3, -1, 3};
    Vec3 point{};
    float fraction = -1;
    EXPECT_EQ(SegmentHitsTriangle(&point, &UP, &fraction, &p0, &p1, &A, &B, &C), 0);
    ExpectVec(point, 3, 0, 3);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
}

TEST(SegmentHitsTriangle, NaNCrossingIsNoHit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 p0{nan, 1, 1}, p1{1, -1, 1};
    Vec3 point;
    float fraction;
    EXPECT_EQ(SegmentHitsTriangle(&point, &UP, &fraction, &p0, &p1, &A, &B, &C), 0);
}

TEST(FindClosestSegmentPoints, CrossingSegmentsAndTheStrictRadius)
{
    // Two segments crossing 0.5 apart at (1, 0, 0) and (1, 0, 0.5).
    const Vec3 a0{0, 0, 0}, a1{2, 0, 0}, b0{1, -1, 0.5f}, b1{1, 1, 0.5f};
    struct Case {
        float radius;
        int result;
    };
    for (const Case c : {Case{0.6f, 1}, Case{0.5f, 0}, Case{0.4f, 0}}) {
        Vec3 p, q;
        float d = -1;
        EXPECT_EQ(FindClosestSegmentPoints(&p, &q, &d, &a0, &a1, &b0, &b1, c.radius), c.result) << c.radius;
        // The points and distance are written whatever the result.
        ExpectVec(p, 1, 0, 0);
        ExpectVec(q, 1, 0, 0.5f);
        EXPECT_FLOAT_EQ(d, 0.5f);
    }
}

TEST(FindClosestSegmentPoints, ParallelSegmentsClampTheSecondThenSolveTheFirstAgain)
{
    struct Case {
        const char* name;
        Vec3 a0, a1, b0, b1;
        Vec3 onA, onB;
    };
    const Case cases[] = {
        // den is 0: s starts at 0, t = r2 / L2 = -2 clamps to 0, s solved
        // again from b0 is 2, clamped to 1.
        {"second ahead", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {1, 0, 0}, {2, 1, 0}},
        // t = 3 clamps to 1, s solved again from b1 is -2, clamped to 0.
        {"second behind", {0, 0, 0}, {1, 0, 0}, {-3, 1, 0}, {-2, 1, 0}, {0, 0, 0}, {-2, 1, 0}},
        // Overlapping: s = 0 and t derived from it stays inside.
        {"overlapping", {0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}},
        // Non-parallel but the clamped first parameter puts t past the end.
        {"skew past the end", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {3, 3, 0}, {1, 0, 0}, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        Vec3 p, q;
        float d;
        FindClosestSegmentPoints(&p, &q, &d, &c.a0, &c.a1, &c.b0, &c.b1, 100.0f);
        ExpectVec(p, c.onA.x, c.onA.y, c.onA.z);
        ExpectVec(q, c.onB.x, c.onB.y, c.onB.z);
        EXPECT_FLOAT_EQ(d, VecLength(VecSub(c.onB, c.onA))) << c.name;
    }
}

TEST(FindClosestSegmentPoints, ZeroLengthSegmentsAreTheirPoint)
{
    const Vec3 a0{0, 0, 0}, a1{2, 0, 0}, b{1, 3, 0};
    Vec3 p, q;
    float d;
    EXPECT_EQ(FindClosestSegmentPoints(&p, &q, &d, &a0, &a1, &b, &b, 4.0f), 1);
    ExpectVec(p, 1, 0, 0);
    ExpectVec(q, 1, 3, 0);
    EXPECT_EQ(FindClosestSegmentPoints(&p, &q, &d, &b, &b, &a0, &a1, 4.0f), 1);
    ExpectVec(p, 1, 3, 0);
    ExpectVec(q, 1, 0, 0);
    EXPECT_EQ(FindClosestSegmentPoints(&p, &q, &d, &b, &b, &b, &b, 1.0f), 1);
    EXPECT_FLOAT_EQ(d, 0.0f);
}

TEST(SegmentNearSegment, ReportsTheNearPointItsFractionAndTheDirectionToTheOther)
{
    const Vec3 p0{0, 0, 0}, p1{4, 0, 0}, q0{1, -1, 0.5f}, q1{1, 1, 0.5f};
    Vec3 point, normal;
    float fraction = -1;
    ASSERT_EQ(SegmentNearSegment(&point, &normal, &fraction, &p0, &p1, &q0, &q1, 1.0f), 1);
    ExpectVec(point, 1, 0, 0);
    ExpectVec(normal, 0, 0, 1);
    EXPECT_FLOAT_EQ(fraction, 0.25f);
    // Out of reach: nothing is written.
    point = Vec3{7, 7, 7};
    fraction = 7;
    EXPECT_EQ(SegmentNearSegment(&point, &normal, &fraction, &p0, &p1, &q0, &q1, 0.5f), 0);
    ExpectVec(point, 7, 7, 7);
    EXPECT_EQ(fraction, 7.0f);
}

TEST(IntersectSegmentBox, ReportsTheEntryFace)
{
    const Vec3 minimum{1, 2, 3}, size{2, 4, 2};
    struct Case {
        const char* name;
        Vec3 p0, p1;
        int hit;
        Vec3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"from above through the top", {2, 10, 4}, {2, 0, 4}, 1, {0, 1, 0}, 0.4f},
        {"from below through the bottom", {2, 0, 4}, {2, 10, 4}, 1, {0, -1, 0}, 0.2f},
        {"from +x", {5, 4, 4}, {2, 4, 4}, 1, {1, 0, 0}, 2.0f / 3.0f},
        {"from -z", {2, 4, 0}, {2, 4, 4}, 1, {0, 0, -1}, 0.75f},
        {"starting inside", {2, 4, 4}, {2, 10, 4}, 0, {}, 0},
        {"beside the box", {0, 10, 4}, {0, 0, 4}, 0, {}, 0},
        // Down the edge x = 3, z = 5 where the top, +z and +x faces meet:
        // the top comes first in face order among the faces it can enter.
        {"along an edge from above", {3, 10, 5}, {3, 0, 5}, 1, {0, 1, 0}, 0.4f},
        // Diagonally through the corner (1, 2, 3) from outside -x, -y, -z:
        // the bottom is the first face in face order.
        {"through the lowest corner", {0, 1, 2}, {2, 3, 4}, 1, {0, -1, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float fraction = -1;
        const int got = IntersectSegmentBox(&point, &normal, &fraction, &c.p0, &c.p1, &minimum, &size);
        EXPECT_EQ(got, c.hit) << c.name;
        if (got && c.hit) {
            ExpectVec(normal, c.normal.x, c.normal.y, c.normal.z);
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
            const Vec3 expect = VecAdd(c.p0, VecScale(VecSub(c.p1, c.p0), c.fraction));
            EXPECT_NEAR(point.x, expect.x, 1e-5f) << c.name;
            EXPECT_NEAR(point.y, expect.y, 1e-5f) << c.name;
            EXPECT_NEAR(point.z, expect.z, 1e-5f) << c.name;
        }
    }
}

}  // namespace
