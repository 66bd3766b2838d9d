#include "collision_fixture.h"

#include "collision/hull_traces.h"
#include "world/hull_shape.h"

namespace {

class HullTraceTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        ResetHullShapes();
        AddBoxToHull(SHAPE, 0, 0, 0, 2, 2, 2);  // -1..1
        hullShapes[SHAPE].bound = 1.5f;
    }
    static constexpr int SHAPE = 30;
    const Vec3 at{10, 0, 0};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

TEST_F(HullTraceTest, BoxTestThenFacesFromTheFront)
{
    struct Case {
        const char* name;
        Vec3 p0, p1;
        int hit;
        float fraction;  // -1: the outputs stay as they were
        Vec3 normal;
    };
    const Case cases[] = {
        {"entering from +x", {15, 0, 0}, {5, 0, 0}, 1, 0.4f, {1, 0, 0}},
        {"from inside", {10, 0, 0}, {15, 0, 0}, 0, 1.0f, {}},
        // Within the bound (1.5) but beside the box (1): every face tried.
        {"beside, inside the bound", {15, 1.25f, 0}, {5, 1.25f, 0}, 0, 1.0f, {}},
        {"wholly above the bound", {15, 2, 0}, {5, 2, 0}, 0, -1, {}},
        // From below the bound to inside the box: the -y face at 4 / 5.5.
        {"rising from below", {10.25f, -5, 0.25f}, {10.25f, 0.5f, 0.25f}, 1, 4.0f / 5.5f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Vec3 point{}, normal{};
        float fraction = -1;
        EXPECT_EQ(TraceHullShape(&point, &normal, &fraction, SHAPE, &at, &identity, &c.p0, &c.p1), c.hit) << c.name;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
        if (c.hit)
            ExpectVecNear(normal, c.normal);
    }
}

TEST_F(HullTraceTest, ThreeCorneredFacesAreOneTriangle)
{
    for (int f = 0; f < hullShapes[SHAPE].faceCount; f++)
        hullShapes[SHAPE].faces[f].cornerCount = 3;
    // The +x face is corners 6, 5, 1, 2: its first triangle (6, 5, 1) holds
    // the high-y, low-z half; the other half is open now.
    Vec3 point, normal;
    float fraction;
    const Vec3 a0{15, 0.5f, -0.5f}, a1{5, 0.5f, -0.5f};
    EXPECT_EQ(TraceHullShape(&point, &normal, &fraction, SHAPE, &at, &identity, &a0, &a1), 1);
    const Vec3 b0{15, -0.5f, 0.5f}, b1{5, -0.5f, 0.5f};
    EXPECT_EQ(TraceHullShape(&point, &normal, &fraction, SHAPE, &at, &identity, &b0, &b1), 0);
}

// A four-cornered face is two triangles: a segment through either half,
// off the diagonal they share, hits it (the centre of a face lies on that
// diagonal and tells the halves nothing).
TEST_F(HullTraceTest, FourCorneredFacesHitOnBothHalves)
{
    struct Case {
        const char* name;
        Vec3 p0, p1;
        Vec3 point;
    };
    const Case cases[] = {
        {"first half of +x", {15, 0.5f, -0.25f}, {5, 0.5f, -0.25f}, {11, 0.5f, -0.25f}},
        {"second half of +x", {15, -0.5f, 0.25f}, {5, -0.5f, 0.25f}, {11, -0.5f, 0.25f}},
        {"second half of -z", {10.5f, -0.75f, -5}, {10.5f, -0.75f, 5}, {10.5f, -0.75f, -1}},
    };
    for (const Case& c : cases) {
        Vec3 point{}, normal{};
        float fraction = -1;
        ASSERT_EQ(TraceHullShape(&point, &normal, &fraction, SHAPE, &at, &identity, &c.p0, &c.p1), 1) << c.name;
        EXPECT_FLOAT_EQ(fraction, 0.4f) << c.name;
        ExpectVecNear(point, c.point);
    }
}

TEST_F(HullTraceTest, MovingHullUsesItsOwnShapeAndPose)
{
    UseMovingHull(3);
    MovingHull& m = movingHulls[3];
    m.shape = SHAPE;
    m.position = Vec3{0, 20, 0};
    m.rotation = identity;
    const Vec3 p0{0, 30, 0}, p1{0, 10, 0};
    Vec3 point, normal;
    float fraction;
    ASSERT_EQ(TraceMovingHull(&point, &normal, &fraction, 3, &p0, &p1), 1);
    EXPECT_FLOAT_EQ(fraction, 0.45f);
    ExpectVecNear(point, {0, 21, 0});
    ResetMovingHulls();
    EXPECT_EQ(movingHulls[3].inUse, 0);
}

// The world ray trace walks the records below the mark only, so putting a
// record in use must raise the mark past it, a lower record must not lower
// it, and the reset must bring it back to none.
TEST_F(HullTraceTest, UsingAMovingHullRaisesTheMarkTheResetClears)
{
    EXPECT_EQ(movingHullHighMark, 0);
    UseMovingHull(5);
    EXPECT_EQ(movingHulls[5].inUse, 1);
    EXPECT_EQ(movingHullHighMark, 6);
    UseMovingHull(2);
    EXPECT_EQ(movingHullHighMark, 6);
    UseMovingHull(MAX_MOVING_HULLS - 1);
    EXPECT_EQ(movingHullHighMark, MAX_MOVING_HULLS);
    ResetMovingHulls();
    EXPECT_EQ(movingHullHighMark, 0);
    EXPECT_EQ(movingHulls[5].inUse, 0);
}

}  // namespace
