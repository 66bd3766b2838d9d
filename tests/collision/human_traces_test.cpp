#include "collision_fixture.h"

#include "collision/human_traces.h"
#include "humans/human.h"

namespace {

// Bone capsules: axis row, length, radius.
const struct {
    int32_t axis;
    float length, radius;
} CAPSULES[HUMAN_BONE_COUNT] = {
    {0, 0.1875f, 0.125f}, {0, 0.125f, 0.125f}, {0, 0.125f, 0.125f}, {1, 0.0625f, 0.109375f},
    {1, 0.25f, 0.0625f},  {1, 0.25f, 0.0625f}, {1, 0.0625f, 0.0625f}, {1, 0.25f, 0.0625f},
    {1, 0.25f, 0.0625f},  {1, 0.0625f, 0.0625f}, {1, 0.375f, 0.09375f}, {1, 0.28125f, 0.0625f},
    {2, 0.125f, 0.0625f}, {1, 0.375f, 0.09375f}, {1, 0.28125f, 0.0625f}, {2, 0.125f, 0.0625f},
};

class HumanTraceTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        std::memcpy(saved, boneTemplates, sizeof saved);
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            boneTemplates[b].capsuleAxis = CAPSULES[b].axis;
            boneTemplates[b].capsuleLength = CAPSULES[b].length;
            boneTemplates[b].capsuleRadius = CAPSULES[b].radius;
        }
        // Human 4 with every bone far away, unturned.
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            humans[4].bones[b].position = Vec3{1000.0f + 10.0f * b, 0, 0};
            humans[4].bones[b].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        }
    }
    void TearDown() override
    {
        std::memcpy(boneTemplates, saved, sizeof saved);
        CollisionTest::TearDown();
    }

    static void Place(int bone, Vec3 at) { humans[4].bones[bone].position = at; }

    BoneTemplate saved[HUMAN_BONE_COUNT];
};

TEST_F(HumanTraceTest, ChestHitReportsTheClosestPointAndTheBone)
{
    Place(2, {0, 1.25f, 0});  // the chest's axis runs along x
    const Vec3 p0{0, 1.25f, -2}, p1{0, 1.25f, 2};
    ASSERT_EQ(TraceHuman(4, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.nodes[0], 2);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
    ExpectVecNear(traceHit.point, {0, 1.25f, 0});
    ExpectVecNear(traceHit.normal, {0, 0, 0}, 0);  // the two closest points coincide
    EXPECT_EQ(traceHit.vehicleFace, 77);           // other fields untouched
    ExpectVecNear(traceHit.velocity, {7, 7, 7}, 0);
}

TEST_F(HumanTraceTest, RadiusThickensEveryCapsule)
{
    Place(0, {0, 1, 0});  // pelvis, radius 0.125, axis along x
    struct Case {
        float offset, radius;
        int hit;
    };
    for (const Case c : {Case{0.1f, 0, 1}, Case{0.13f, 0, 0}, Case{0.1f, 0.25f, 1}, Case{0.13f, 0.25f, 1},
                         Case{0.37f, 0.25f, 1}, Case{0.38f, 0.25f, 0}}) {
        const Vec3 p0{0, 1 + c.offset, -2}, p1{0, 1 + c.offset, 2};
        EXPECT_EQ(TraceHuman(4, &p0, &p1, c.radius), c.hit) << c.offset << " " << c.radius;
        if (c.hit) {
            ExpectVecNear(traceHit.normal, {0, -1, 0});
            EXPECT_EQ(traceHit.nodes[0], 0);
        }
    }
    // Arm bone 4: 0.0625 + 0.25 = 0.3125 along its y axis.
    Place(4, {5, 1, 0});
    const Vec3 in0{5.31f, 1, -2}, in1{5.31f, 1, 2}, out0{5.32f, 1, -2}, out1{5.32f, 1, 2};
    EXPECT_EQ(TraceHuman(4, &in0, &in1, 0.25f), 1);
    EXPECT_EQ(traceHit.nodes[0], 4);
    EXPECT_EQ(TraceHuman(4, &out0, &out1, 0.25f), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
}

TEST_F(HumanTraceTest, TheBoneWhoseClosestApproachComesFirstWins)
{
    // Head at height 1.75 and chest at 1.25, both on the line x = z = 0; a
    // segment falling steeply past both meets the head's closest point
    // first.
    Place(3, {0, 1.75f, 0});
    Place(2, {0, 1.25f, 0});
    const Vec3 p0{0.05f, 3, 0}, p1{0.05f, 0, 0};
    ASSERT_EQ(TraceHuman(4, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.nodes[0], 3);
    // Ending inside the head's capsule before its closest approach: the
    // closest point is the end itself, fraction 1.0, which is no hit.
    Place(2, {100, 0, 0});
    const Vec3 e{0.05f, 1.8f, 0};
    EXPECT_EQ(TraceHuman(4, &p0, &e, 0), 0);
    // Zero length.
    EXPECT_EQ(TraceHuman(4, &e, &e, 1.0f), 0);
}

TEST_F(HumanTraceTest, TiedFractionsKeepTheLowerBone)
{
    // Two bones at the same spot: the lower number stays.
    Place(7, {0, 1, 0});
    Place(5, {0, 1, 0});
    const Vec3 p0{0, 1, -2}, p1{0, 1, 2};
    ASSERT_EQ(TraceHuman(4, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.nodes[0], 5);
}

// Bone 10 (its capsule along its y row, 0.375 long, radius 0.09375) turned
// off every axis (rows (0.36, 0.48, -0.8), (-0.8, 0.6, 0), (0.48, 0.64, 0.6))
// at (2, 1, -1): the capsule runs along u = (-0.8, 0.6, 0) and ends 0.1875
// either side. Segments along z pass it at a point `along` u and `aside`
// w = (0.6, 0.8, 0) from the bone, both square to z, so the nearest
// approach is at z = -1, halfway.
TEST_F(HumanTraceTest, ATurnedBonesCapsuleLiesAlongItsOwnRow)
{
    Place(10, {2, 1, -1});
    humans[4].bones[10].rotation = Mat3{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
    const Vec3 u{-0.8f, 0.6f, 0}, w{0.6f, 0.8f, 0};
    struct Case
    {
        float along, aside, radius;
        int hit;
    } cases[] = {
        {0.1f, 0.12f, 0, 0},       // 0.12 from the axis: outside 0.09375
        {0.1f, 0.12f, 0.05f, 1},   // within 0.14375
        {0.3f, 0.12f, 0.05f, 0},   // past the end: 0.1645 from it
        {-0.15f, 0.08f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        const Vec3 at{2 + c.along * u.x + c.aside * w.x, 1 + c.along * u.y + c.aside * w.y, -1};
        const Vec3 p0{at.x, at.y, -3}, p1{at.x, at.y, 1};
        ASSERT_EQ(TraceHuman(4, &p0, &p1, c.radius), c.hit);
        if (!c.hit)
            continue;
        EXPECT_EQ(traceHit.nodes[0], 10);
        EXPECT_NEAR(traceHit.fraction, 0.5f, 1e-5f);
        ExpectVecNear(traceHit.point, at, 1e-5f);
        ExpectVecNear(traceHit.normal, {-w.x, -w.y, 0}, 1e-5f);
    }
}

// Every bone at one spot, unturned: on each side of the cluster the reach
// is its farthest capsule's half length along that axis plus its radius.
// A segment that passes just within the reach (grown by the trace radius)
// on any side meets the cluster, and one just beyond it does not: the
// trace's first look at the cluster as a whole may pass only the second.
TEST_F(HumanTraceTest, AClusterIsMetJustWithinItsReachOnEverySide)
{
    const Vec3 at{3, 1, -2};
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        Place(b, at);
    const float middle[3] = {at.x, at.y, at.z};
    for (int axis = 0; axis < 3; axis++) {
        float reach = 0.0f;
        for (const auto& c : CAPSULES) {
            const float r = (c.axis == axis ? 0.5f * c.length : 0.0f) + c.radius;
            reach = r > reach ? r : reach;
        }
        const int along = (axis + 1) % 3;
        for (const float side : {-1.0f, 1.0f}) {
            for (const float radius : {0.0f, 0.25f}) {
                for (const float step : {-0.01f, 0.01f}) {
                    SCOPED_TRACE(testing::Message() << "axis " << axis << " side " << side << " radius " << radius
                                                    << " step " << step);
                    float a[3] = {middle[0], middle[1], middle[2]};
                    a[axis] += side * (reach + radius + step);
                    float e[3] = {a[0], a[1], a[2]};
                    a[along] -= 2.0f;
                    e[along] += 2.0f;
                    const Vec3 p0{a[0], a[1], a[2]}, p1{e[0], e[1], e[2]};
                    EXPECT_EQ(TraceHuman(4, &p0, &p1, radius), step < 0.0f ? 1 : 0);
                }
            }
        }
    }
}

}  // namespace
