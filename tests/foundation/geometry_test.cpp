/*
 * Checks segment tests against planes, triangles and quads, then point and segment distances, ray
 * and sphere distances, and Bezier evaluation. The intersection and closest-point functions return
 * 1 or 0 and deliver their results through pointers. Tests fill those outputs with a marker
 * beforehand, which separates a call that refused without writing from one that wrote and then
 * returned 0. Many inputs are chosen so that results are exact in float and can be compared with
 * EXPECT_EQ; the oblique ones get a tolerance.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const Vec3 UP = {0, 1, 0};
const Vec3 ORIGIN = {0, 0, 0};
// No expected result uses -99, so finding it after a call means that the output was not written.
const Vec3 UNTOUCHED = {-99, -99, -99};
const float UNTOUCHED_T = -99.0f;

} // namespace

// ---------------------------------------------------------------------------
// Segment against plane
// ---------------------------------------------------------------------------

TEST(SegmentPlane, FrontToBackHitsHalfway)
{
    // The ends lie one unit on either side of the plane, so the crossing is at 1 / (1 + 1) = 0.5.
    const Vec3 above = {0, 1, 0}, below = {0, -1, 0};
    Vec3 hit = UNTOUCHED;
    float t = UNTOUCHED_T;
    EXPECT_EQ(ZDIntersectSegmentPlaneFrontFacing(&hit, &UP, &t, &above, &below, &ORIGIN), 1);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(hit.x, 0.0f);
    EXPECT_EQ(hit.y, 0.0f);
    EXPECT_EQ(hit.z, 0.0f);

    // Back to front: the front-facing test refuses before writing anything.
    hit = UNTOUCHED;
    // Both outputs must be reset, since the hit before this one wrote them.
    t = UNTOUCHED_T;
    EXPECT_EQ(ZDIntersectSegmentPlaneFrontFacing(&hit, &UP, &t, &below, &above, &ORIGIN), 0);
    EXPECT_EQ(t, UNTOUCHED_T);
    EXPECT_EQ(hit.y, UNTOUCHED.y);

    // The two-sided test takes both orders.
    EXPECT_EQ(ZDIntersectSegmentPlane(&hit, &UP, &t, &above, &below, &ORIGIN), 1);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(ZDIntersectSegmentPlane(&hit, &UP, &t, &below, &above, &ORIGIN), 1);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(hit.y, 0.0f);
}

TEST(SegmentPlane, ParameterIndependentOfNormalLength)
{
    // A normal of length 8 scales both side values alike: 3 * 8 = 24 for p0 and -1 * 8 = -8 for
    // p1. The parameter is 24 / (24 + 8) = 0.75, and the length cancels out. Callers need not
    // normalize for t or the hit point.
    const Vec3 longUp = {0, 8, 0};
    const Vec3 q = {5, 2, -3};
    const Vec3 p0 = {1, 5, 1}, p1 = {2, 1, 1}; // crosses y = 2 at 3/4
    Vec3 hit;
    float t;
    ASSERT_EQ(ZDIntersectSegmentPlaneFrontFacing(&hit, &longUp, &t, &p0, &p1, &q), 1);
    EXPECT_FLOAT_EQ(t, 0.75f);
    EXPECT_FLOAT_EQ(hit.x, 1.75f);
    EXPECT_FLOAT_EQ(hit.y, 2.0f);
}

TEST(SegmentPlane, EndsOnThePlane)
{
    // The start has height 0 and the end -2, so the first call yields t = 0 / (0 + 2) = 0. The
    // points on and on2 both have height 0, which gives the parallel case.
    const Vec3 on = {3, 0, 1}, below = {3, -2, 1}, on2 = {-4, 0, 7};
    Vec3 hit = UNTOUCHED;
    float t = UNTOUCHED_T;

    // Starting on the plane and ending behind it hits at t = 0.
    EXPECT_EQ(ZDIntersectSegmentPlaneFrontFacing(&hit, &UP, &t, &on, &below, &ORIGIN), 1);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(hit.x, 3.0f);

    // Lying in the plane: parallel, returns 0 with *t left at the side value 0.
    for (int twoSided = 0; twoSided < 2; twoSided++)
    {
        // Reset so that the 0 read back must come from this call. A return value of 0 does not
        // promise an unchanged t, so callers have to look at the return value first.
        t = UNTOUCHED_T;
        const int r = twoSided ? ZDIntersectSegmentPlane(&hit, &UP, &t, &on, &on2, &ORIGIN)
                               : ZDIntersectSegmentPlaneFrontFacing(&hit, &UP, &t, &on, &on2, &ORIGIN);
        EXPECT_EQ(r, 0) << twoSided;
        EXPECT_EQ(t, 0.0f) << twoSided;
    }
}

TEST(SegmentPlane, OneSideRefusesWithoutWriting)
{
    // Neither pair is parallel to the plane, so it is the common side that causes the refusal. The
    // line through a and b would reach height 0 only at t = -0.5.
    const Vec3 a = {0, 1, 0}, b = {5, 3, 0};
    const Vec3 c = {0, -1, 0}, d = {5, -3, 0};
    struct Case
    {
        const Vec3* p0;
        const Vec3* p1;
    };
    const Case cases[] = {{&a, &b}, {&c, &d}};
    for (const Case& cs : cases)
    {
        Vec3 hit = UNTOUCHED;
        float t = UNTOUCHED_T;
        EXPECT_EQ(ZDIntersectSegmentPlane(&hit, &UP, &t, cs.p0, cs.p1, &ORIGIN), 0);
        EXPECT_EQ(t, UNTOUCHED_T);
        EXPECT_EQ(hit.x, UNTOUCHED.x);
    }
}

TEST(SegmentPlane, HitMayAliasTheSegmentStart)
{
    Vec3 p0 = {0, 1, 0};
    const Vec3 p1 = {2, -1, 0};
    float t;
    // The hit is written over the segment's start, which works only if each component of p0 is
    // read before it is replaced. Halfway between (0,1,0) and (2,-1,0) lies (1,0,0).
    ASSERT_EQ(ZDIntersectSegmentPlane(&p0, &UP, &t, &p0, &p1, &ORIGIN), 1);
    EXPECT_EQ(p0.x, 1.0f);
    EXPECT_EQ(p0.y, 0.0f);
}

// ---------------------------------------------------------------------------
// Triangle and quad
// ---------------------------------------------------------------------------

namespace {

// Triangle in the plane y = 0 and the normal of ZDComputeTriangleNormal's
// sense for that corner order: (c2 - c0) x (c1 - c0).
const Vec3 T0 = {0, 0, 0}, T1 = {4, 0, 0}, T2 = {0, 0, 4};

// Takes the normal from the library itself, so that it agrees with the corner order the edge tests
// rely on.
Vec3 CornerNormal(const Vec3& c0, const Vec3& c1, const Vec3& c2)
{
    Vec3 n;
    ZDComputeTriangleNormal(&n, &c0, &c1, &c2);
    return n;
}

} // namespace

TEST(SegmentTriangle, InsideEdgeAndOutside)
{
    const Vec3 n = CornerNormal(T0, T1, T2);
    // (0,0,4) x (4,0,0) is (0,16,0), so the value 1 also shows that the normal is scaled to unit
    // length. The rows below depend on this direction, hence the assertion.
    ASSERT_EQ(n.y, 1.0f);

    struct Case
    {
        const char* what;
        float x, z;
        int want;
    };
    // The long edge is the line x + z = 4. The point (3,3) lies beyond it although it is inside
    // the 4 by 4 box around the triangle. Points on an edge or a corner count as hits.
    const Case cases[] = {
        {"inside", 1, 1, 1},
        {"on an edge", 2, 0, 1},
        {"on a corner", 0, 0, 1},
        {"outside, past the long edge", 3, 3, 0},
        {"outside, negative x", -1, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Two-sided: from above and from below.
        for (float side : {1.0f, -1.0f})
        {
            // The segment is vertical through (x, z) and centred on the plane, so t is 0.5 in both
            // directions.
            const Vec3 p0 = {c.x, side, c.z}, p1 = {c.x, -side, c.z};
            Vec3 hit = UNTOUCHED;
            float t = UNTOUCHED_T;
            // As t and hit are filled even for a miss, only the return value tells whether the
            // triangle was struck.
            EXPECT_EQ(ZDIntersectSegmentTriangle(&hit, &n, &t, &p0, &p1, &T0, &T1, &T2), c.want) << c.what << " " << side;
            // The plane hit is written whatever the edges decide.
            EXPECT_EQ(t, 0.5f) << c.what;
            EXPECT_EQ(hit.x, c.x) << c.what;
            EXPECT_EQ(hit.y, 0.0f) << c.what;
        }
    }
}

TEST(SegmentTriangle, NormalMustAgreeWithCornerOrder)
{
    // The segment passes through (1,0,1), which the test above accepts with the up normal. Here
    // only the normal's sign differs: the edge tests take their sense from it, so an inside point
    // counts as outside.
    const Vec3 flipped = {0, -1, 0};
    const Vec3 p0 = {1, 1, 1}, p1 = {1, -1, 1};
    Vec3 hit;
    float t;
    EXPECT_EQ(ZDIntersectSegmentTriangle(&hit, &flipped, &t, &p0, &p1, &T0, &T1, &T2), 0);
}

TEST(SegmentQuad, FrontFacingInsideTests)
{
    // Square 0..2 x 0..2 in y = 0, corners ordered for an up normal.
    const Vec3 c0 = {0, 0, 0}, c1 = {2, 0, 0}, c2 = {2, 0, 2}, c3 = {0, 0, 2};
    // (2,0,2) x (2,0,0) gives (0,4,0), which points up as the front-facing test needs.
    const Vec3 n = CornerNormal(c0, c1, c2);
    ASSERT_EQ(n.y, 1.0f);

    struct Case
    {
        const char* what;
        Vec3 p0, p1;
        int want;
        // Whether the plane test was passed. It is separate from want, because a point outside the
        // edges still leaves t written, while an approach from behind does not.
        bool planeWritten;
    };
    // The third edge runs along z = 2 and the fourth along x = 0. Each outside row violates just
    // one of them, so leaving out either edge test would turn that row into a hit.
    const Case cases[] = {
        {"inside from the front", {1.5f, 1, 1.5f}, {1.5f, -1, 1.5f}, 1, true},
        {"on the far edge", {2, 1, 1}, {2, -1, 1}, 1, true},
        {"outside the fourth edge only", {-0.5f, 1, 1}, {-0.5f, -1, 1}, 0, true},
        {"outside the third edge only", {1, 1, 2.5f}, {1, -1, 2.5f}, 0, true},
        {"inside but from behind", {1, -1, 1}, {1, 1, 1}, 0, false},
    };
    for (const Case& c : cases)
    {
        Vec3 hit = UNTOUCHED;
        float t = UNTOUCHED_T;
        EXPECT_EQ(ZDIntersectSegmentQuadFrontFacing(&hit, &n, &t, &c.p0, &c.p1, &c0, &c1, &c2, &c3), c.want) << c.what;
        EXPECT_EQ(t, c.planeWritten ? 0.5f : UNTOUCHED_T) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Distances and closest points
// ---------------------------------------------------------------------------

TEST(PointSegmentDistance, Regions)
{
    const Vec3 a = {0, 0, 0}, b = {2, 0, 0};
    struct Case
    {
        const char* what;
        Vec3 p;
        float want;
    };
    // Beyond an end the distance is measured to that end point, not to the infinite line: from
    // (3,1,0) to b the offset is (1,1,0), giving sqrt(2), where the line is only 1 away.
    const Case cases[] = {
        {"beyond b", {3, 1, 0}, sqrtf(2.0f)},
        {"before a", {-1, 0, 0}, 1.0f},
        {"beside the middle", {1, 5, 0}, 5.0f},
        {"on the segment", {0.5f, 0, 0}, 0.0f},
        {"exactly at b", {2, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZDPointSegmentDistance(&a, &b, &c.p), c.want) << c.what;

    // A degenerate segment measures to b (== a).
    const Vec3 p = {3, 4, 0};
    // With zero length there is no direction to project on; the answer must still be the plain
    // 3-4-5 distance and not NaN.
    EXPECT_FLOAT_EQ(ZDPointSegmentDistance(&a, &a, &p), 5.0f);
}

TEST(PointSegmentDistance, SegmentAwayFromTheOriginAndOffAxis)
{
    // Segment from (1,2,3) along (3,4,0): length 5, unit direction (0.6,0.8,0).
    const Vec3 a = {1, 2, 3}, b = {4, 6, 3};
    struct Case
    {
        const char* what;
        Vec3 p;
        float want;
    };
    // Projected on the unit direction, (7,6,3) lies 6.8 along, past the length of 5, so it
    // measures 3 to b. The point (0,1,5) lies at -1.4, so it measures sqrt(1 + 1 + 4) to a.
    const Case cases[] = {
        // Foot (2.5,4,3) at 2.5 along; offset (-1.6,1.2,1).
        {"beside the middle", {0.9f, 5.2f, 4}, sqrtf(5.0f)},
        {"beyond b", {7, 6, 3}, 3.0f},
        {"before a", {0, 1, 5}, sqrtf(6.0f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(ZDPointSegmentDistance(&a, &b, &c.p), c.want, 2e-6f) << c.what;
        // Swapping the ends exchanges the regions before a and beyond b but must not change the
        // distance.
        EXPECT_NEAR(ZDPointSegmentDistance(&b, &a, &c.p), c.want, 2e-6f) << c.what << " (reversed)";
    }
}

TEST(SegmentClosestPoints, ObliqueSkewSegments)
{
    // Built backwards: closest points at s = 0.25 on a and t = 0.75 on b,
    // joined along half of d1 x d2 = (4,-8,-6), so the distance is sqrt(29).
    const Vec3 a0 = {0, 0, 0}, a1 = {4, 2, 0};
    // The point on a is (1,0.5,0). Adding (2,-4,-3) gives (3,-3.5,-3) on b, and stepping back 0.75
    // of d2 = (1,-1,2) gives b0. The joining vector has the squared length 4 + 16 + 9 = 29.
    const Vec3 b0 = {2.25f, -2.75f, -4.5f}, b1 = {3.25f, -3.75f, -2.5f};
    Vec3 onA = UNTOUCHED, onB = UNTOUCHED;
    float dist = UNTOUCHED_T;
    ASSERT_EQ(ZDFindSegmentClosestPoints(&onA, &onB, &dist, &a0, &a1, &b0, &b1), 1);
    EXPECT_NEAR(onA.x, 1.0f, 1e-6f);
    EXPECT_NEAR(onA.y, 0.5f, 1e-6f);
    EXPECT_NEAR(onA.z, 0.0f, 1e-6f);
    EXPECT_NEAR(onB.x, 3.0f, 1e-6f);
    EXPECT_NEAR(onB.y, -3.5f, 1e-6f);
    EXPECT_NEAR(onB.z, -3.0f, 1e-6f);
    EXPECT_NEAR(dist, sqrtf(29.0f), 1e-5f);

    // The same pair with the segments given the other way round.
    ASSERT_EQ(ZDFindSegmentClosestPoints(&onA, &onB, &dist, &b0, &b1, &a0, &a1), 1);
    // The first output belongs to whichever segment is passed first, so the two points change
    // places while the distance stays the same.
    EXPECT_NEAR(onA.x, 3.0f, 1e-6f);
    EXPECT_NEAR(onA.y, -3.5f, 1e-6f);
    EXPECT_NEAR(onB.x, 1.0f, 1e-6f);
    EXPECT_NEAR(onB.y, 0.5f, 1e-6f);
    EXPECT_NEAR(dist, sqrtf(29.0f), 1e-5f);
}

TEST(SegmentClosestPoints, CrossingSegments)
{
    // The segments meet at the origin, so the joining vector is zero and the distance must come
    // out as exactly 0.
    const Vec3 a0 = {-1, 0, 0}, a1 = {1, 0, 0};
    const Vec3 b0 = {0, -1, 0}, b1 = {0, 1, 0};
    Vec3 onA = UNTOUCHED, onB = UNTOUCHED;
    float dist = UNTOUCHED_T;
    ASSERT_EQ(ZDFindSegmentClosestPoints(&onA, &onB, &dist, &a0, &a1, &b0, &b1), 1);
    EXPECT_EQ(dist, 0.0f);
    EXPECT_EQ(onA.x, 0.0f);
    EXPECT_EQ(onB.y, 0.0f);

    // Skew segments one unit apart.
    const Vec3 c0 = {0.5f, -1, 1}, c1 = {0.5f, 1, 1};
    // The closest points are (0.5,0,0) and (0.5,0,1), which differ only in z.
    ASSERT_EQ(ZDFindSegmentClosestPoints(&onA, &onB, &dist, &a0, &a1, &c0, &c1), 1);
    EXPECT_FLOAT_EQ(dist, 1.0f);
    EXPECT_FLOAT_EQ(onA.x, 0.5f);
    EXPECT_FLOAT_EQ(onB.z, 1.0f);
}

TEST(SegmentClosestPoints, NoResultWritesNothing)
{
    const Vec3 a0 = {-1, 0, 0}, a1 = {1, 0, 0};
    struct Case
    {
        const char* what;
        Vec3 b0, b1;
    };
    // The function does not fall back to end points. The parallel pair is just 1 apart and still
    // yields 0, so a 0 must not be read as "far away". In the second row the lines meet at x = 3,
    // while a ends at x = 1.
    const Case cases[] = {
        {"parallel", {-1, 1, 0}, {1, 1, 0}},
        {"lines meet beyond a1", {3, -1, 0}, {3, 1, 0}},
        {"lines meet beyond b1", {0, 1, 0}, {0, 3, 0}},
        {"degenerate second segment", {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        // Fresh markers for each row, so that a write in one row cannot be mistaken for one in the
        // next.
        Vec3 onA = UNTOUCHED, onB = UNTOUCHED;
        float dist = UNTOUCHED_T;
        EXPECT_EQ(ZDFindSegmentClosestPoints(&onA, &onB, &dist, &a0, &a1, &c.b0, &c.b1), 0) << c.what;
        EXPECT_EQ(dist, UNTOUCHED_T) << c.what;
        EXPECT_EQ(onA.x, UNTOUCHED.x) << c.what;
        EXPECT_EQ(onB.x, UNTOUCHED.x) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Ray against sphere, Bezier
// ---------------------------------------------------------------------------

TEST(RaySphere, EntryExitAndMiss)
{
    // The functions take no centre: the sphere sits at the origin. Starting 5 in front of it with
    // radius 1, the ray enters at 4 and leaves at 6.
    const Vec3 d = {0, 0, 1};
    const Vec3 o = {0, 0, -5};
    EXPECT_EQ(ZDRaySphereEntryDistance(&o, &d, 1.0f), 4.0f);
    EXPECT_EQ(ZDRaySphereExitDistance(&o, &d, 1.0f), 6.0f);

    // The line passes 2 from the centre with radius 1, so the squared half chord is 1 - 4 = -3 and
    // has no real root. A miss is reported as NaN, which callers must test with isnan because
    // ordered comparisons with NaN are false.
    const Vec3 miss = {0, 2, -5};
    EXPECT_TRUE(std::isnan(ZDRaySphereEntryDistance(&miss, &d, 1.0f)));
    EXPECT_TRUE(std::isnan(ZDRaySphereExitDistance(&miss, &d, 1.0f)));

    // From inside, the entry lies behind the origin: z = -1 is 1.5 back from 0.5. A negative entry
    // with a positive exit thus marks a start within the sphere.
    const Vec3 inside = {0, 0, 0.5f};
    EXPECT_EQ(ZDRaySphereEntryDistance(&inside, &d, 1.0f), -1.5f);
    EXPECT_EQ(ZDRaySphereExitDistance(&inside, &d, 1.0f), 0.5f);
}

TEST(RaySphere, OffAxisRayAndOrigin)
{
    // The line passes (0,3,0), 3 from the centre, at 7 along the ray: with
    // radius 5 the half chord is 4, so entry 3 and exit 11.
    const Vec3 d = {0.6f, 0, 0.8f};
    // This is (0,3,0) minus 7 times the direction. As 0.6 and 0.8 are not exact in float, the
    // results are compared with a tolerance.
    const Vec3 o = {-4.2f, 3, -5.6f};
    EXPECT_NEAR(ZDRaySphereEntryDistance(&o, &d, 5.0f), 3.0f, 1e-5f);
    EXPECT_NEAR(ZDRaySphereExitDistance(&o, &d, 5.0f), 11.0f, 1e-5f);
    // Radius 2 is below the 3 of the closest approach: a miss.
    EXPECT_TRUE(std::isnan(ZDRaySphereEntryDistance(&o, &d, 2.0f)));
}

TEST(EvalBezier, EndsAtTheLastArgumentForEveryDegree)
{
    // Degree 1 runs p0 -> p3 and ignores p1 and p2.
    EXPECT_EQ(ZDEvalBezier(1, 0.25f, 0, 100, -100, 4), 1.0f);
    // Different middle values give the same result, 0.25 * 4 = 1, which proves that they are
    // ignored.
    EXPECT_EQ(ZDEvalBezier(1, 0.25f, 0, -7, 7, 4), 1.0f);

    // Degree 2 uses p0, p1 and p3 and skips p2: at t = 0.5 that is 0.25 + 1 + 0.75 = 2. Degree 3
    // uses all four: 0.125 + 0.75 + 1.875 + 0.375 = 3.125. The rows at t = 0 and t = 1 pin the
    // curve to p0 and p3.
    struct Case
    {
        int degree;
        float t, want;
    };
    // p0 = 1, p1 = 2, p2 = 5, p3 = 3.
    const Case cases[] = {
        {2, 0.0f, 1.0f},
        {2, 1.0f, 3.0f},
        {2, 0.5f, 0.25f * 1 + 0.5f * 2 + 0.25f * 3},
        {3, 0.0f, 1.0f},
        {3, 1.0f, 3.0f},
        {3, 0.5f, 0.125f * 1 + 0.375f * 2 + 0.375f * 5 + 0.125f * 3},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZDEvalBezier(c.degree, c.t, 1, 2, 5, 3), c.want) << c.degree << " " << c.t;

    // An unsupported degree stays finite.
    EXPECT_EQ(ZDEvalBezier(7, 0.5f, 1, 2, 5, 3), 1.0f);
}
