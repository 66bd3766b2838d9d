// Limb IK drives (bend, height cap, clamps, flags) and the bone filters and
// contact values of the bone sweeps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "collision/sphere_sweeps.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/track_queries.h"
#include "sim/joint.h"
#include "sim/limb_ik.h"
#include "foundation/rotation_steps.h"
#include "sim/query_primitives.h"
#include "sim/rigid_body.h"
#include "simb_fixture.h"
#include "world/block_map.h"

namespace {

constexpr float PI_F = 3.14159265358979f;

float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class LimbIkTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        SimCoreTest::SetUp();
        Human* h = &humans[0];
        h->inUse = 1;
        h->vehicleIndex = -1;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            h->bones[b].rotation = IdentityMat3();
            h->bones[b].jointIndex = 100 + b;
        }
    }

    // A stretched leg straight down in an identity frame: no bend, the aim
    // frame is the identity, so every joint target is the identity.
    void SolveStraightLeg(int upperBone, Vec3 spin, int flags, float maxAngle = 10.0f, Quat* end = nullptr,
                          float radius = 0.0f)
    {
        const Vec3 target{0, -2.0f, 0};
        const Mat3 frame = IdentityMat3();
        Quat endOrientation{0, 0, 0, 1};
        const float reachRadius[3] = {radius, 0, 0};
        const float spare[3] = {0, 0, 0};
        const float limits[3] = {0.5f, 0.25f, 0.125f};
        SolveLimbIK(0, 0, upperBone, &target, &frame, &spin, 1.0f, 0.0f, end ? end : &endOrientation, reachRadius,
                    spare, limits, maxAngle, flags);
    }

    static const Vec3& Drive(int bone) { return jointRows[100 + bone].direction; }
};

TEST_F(LimbIkTest, BendAngleFollowsTheGoalDistance)
{
    struct Case
    {
        float distance;
        float reach;
        int flags;
        float bend;
    } cases[] = {
        {1.0f, 1.0f, 0, 0.0f},          // at the reach: stretched
        {3.0f, 1.0f, 0, 0.0f},          // beyond the reach
        {0.0f, 1.0f, 0, -PI_F},         // at the base
        {0.0f, 1.0f, LIMB_FLAG_POSITIVE_BEND, PI_F},
        {0.5f, 1.0f, 0, -2.0943952f},   // -2 acos(0.5)
        {0.328125f, 0.65625f, LIMB_FLAG_POSITIVE_BEND, 2.0943952f},
        {0.0f, 0.0f, 0, 0.0f},          // no reach: no bend instead of NaN
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LimbBendAngle(c.distance, c.reach, c.flags), c.bend, 1e-6f) << c.distance << " " << c.flags;
}

TEST_F(LimbIkTest, JointsAtTheirTargetsGetOnlyHalfTheSpin)
{
    SolveStraightLeg(13, Vec3{0.2f, -0.4f, 0.6f}, 0);
    for (int bone = 13; bone <= 15; bone++)
        ExpectVec3Near(Drive(bone), 0.1f, -0.2f, 0.3f);
    EXPECT_EQ(joints[113].angularLimit, 0.5f);
    EXPECT_EQ(joints[114].angularLimit, 0.25f);
    EXPECT_EQ(joints[115].angularLimit, 0.125f);
    EXPECT_EQ(jointRows[114].axisDriveOn, 0);
}

TEST_F(LimbIkTest, CorrectionAngleIsClampedToMaxAngle)
{
    // The lower leg is turned 90 degrees about x against the thigh.
    const Vec3 xAxis{1, 0, 0};
    ZDRotateAndNormalizeMat3(&humans[0].bones[14].rotation, &xAxis, PI_F / 2);
    SolveStraightLeg(13, Vec3{0, 0, 0}, 0, 0.7853982f);
    EXPECT_NEAR(Length(Drive(14)), 0.7853982f, 1e-5f);
    EXPECT_NEAR(std::fabs(Drive(14).x), 0.7853982f, 1e-5f);   // about the x axis
    // Unclamped, the full quarter turn.
    SolveStraightLeg(13, Vec3{0, 0, 0}, 0, 10.0f);
    EXPECT_NEAR(Length(Drive(14)), PI_F / 2, 1e-4f);
}

TEST_F(LimbIkTest, GoalAtTheBaseBendsTheMiddleJointByPi)
{
    const Vec3 target{0, 0, 0};
    const Mat3 frame = IdentityMat3();
    const Vec3 spin{0, 0, 0};
    Quat end{0, 0, 0, 1};
    const float zero3[3] = {0, 0, 0};
    SolveLimbIK(0, 2, 4, &target, &frame, &spin, 0.65625f, 0.0f, &end, zero3, zero3, zero3, 10.0f, 0);
    const Vec3 negative = Drive(5);
    SolveLimbIK(0, 2, 4, &target, &frame, &spin, 0.65625f, 0.0f, &end, zero3, zero3, zero3, 10.0f,
                LIMB_FLAG_POSITIVE_BEND);
    const Vec3 positive = Drive(5);
    // A half turn about the bone's x axis, in opposite senses.
    EXPECT_NEAR(Length(negative), PI_F, 1e-3f);
    EXPECT_NEAR(Length(positive), PI_F, 1e-3f);
    EXPECT_NEAR(negative.x, -positive.x, 1e-3f);
    EXPECT_NEAR(std::fabs(negative.x), PI_F, 1e-3f);
}

TEST_F(LimbIkTest, GoalHeightIsCappedWithoutFlag4)
{
    const Mat3 frame = IdentityMat3();
    const Vec3 spin{0, 0, 0};
    Quat end{0, 0, 0, 1};
    const float zero3[3] = {0, 0, 0};
    auto upperDrive = [&](Vec3 target, int flags) {
        SolveLimbIK(0, 2, 7, &target, &frame, &spin, 0.3f, 0.0f, &end, zero3, zero3, zero3, 10.0f, flags);
        return Drive(7);
    };
    const Vec3 above = upperDrive(Vec3{0.3f, 0.5f, 0.2f}, 0);
    const Vec3 capped = upperDrive(Vec3{0.3f, -0.0625f, 0.2f}, 0);
    ExpectVec3Near(above, capped.x, capped.y, capped.z, 1e-5f);
    // Both goals lie beyond the reach (no bend): with flag 4 the height is
    // used as given.
    const Vec3 aboveFree = upperDrive(Vec3{0.3f, 0.5f, 0.2f}, LIMB_FLAG_POSITIVE_BEND);
    const Vec3 belowFree = upperDrive(Vec3{0.3f, -0.5f, 0.2f}, LIMB_FLAG_POSITIVE_BEND);
    EXPECT_GT(Length(VecSub(aboveFree, belowFree)), 0.1f);
}

TEST_F(LimbIkTest, EndOrientationIsNegatedInTheCallersRecord)
{
    Quat opposite{0, 0, 0, -1};
    SolveStraightLeg(10, Vec3{0, 0, 0}, LIMB_FLAG_END_ORIENTATION, 10.0f, &opposite);
    EXPECT_EQ(opposite.w, 1.0f);
    Quat same{0.6f, 0, 0, 0.8f};
    SolveStraightLeg(10, Vec3{0, 0, 0}, LIMB_FLAG_END_ORIENTATION, 10.0f, &same);
    EXPECT_EQ(same.x, 0.6f);
    EXPECT_EQ(same.w, 0.8f);
    // The end bone is driven toward that orientation: a turn about x.
    EXPECT_GT(std::fabs(Drive(12).x), 1.0f);
    EXPECT_NEAR(Drive(12).y, 0.0f, 1e-6f);
}

TEST_F(LimbIkTest, HipDrivesAreAddedToTheThighJointBeforeTheClamp)
{
    humans[0].hipDrive[0] = Vec3{1, 2, 3};
    humans[0].hipDrive[1] = Vec3{-4, 0, 0};
    SolveStraightLeg(10, Vec3{0, 0, 0}, 0);
    ExpectVec3Near(Drive(10), 1, 2, 3);
    ExpectVec3Near(Drive(11), 0, 0, 0);
    ExpectVec3Near(Drive(12), 0, 0, 0);
    SolveStraightLeg(13, Vec3{0, 0, 0}, 0);
    ExpectVec3Near(Drive(13), -4, 0, 0);
    SolveStraightLeg(7, Vec3{0, 0, 0}, 0);   // an arm gets neither
    ExpectVec3Near(Drive(7), 0, 0, 0);

    // With flag 0x10 the summed drive is clamped around the relative spin of
    // the root and the thigh (0 here): length 3.74 onto radius 1.
    SolveStraightLeg(10, Vec3{0, 0, 0}, LIMB_FLAG_CLAMP_SPIN, 10.0f, nullptr, 1.0f);
    const float s = 1.0f / std::sqrt(14.0f);
    ExpectVec3Near(Drive(10), s, 2 * s, 3 * s);
    // A drive already within the radius is left unchanged.
    SolveStraightLeg(10, Vec3{0, 0, 0}, LIMB_FLAG_CLAMP_SPIN, 10.0f, nullptr, 5.0f);
    ExpectVec3Near(Drive(10), 1, 2, 3);
    // The centre is the root's angular velocity minus the thigh's.
    humans[0].bones[0].angularVelocity = Vec3{1, 2, 3};
    SolveStraightLeg(10, Vec3{0, 0, 0}, LIMB_FLAG_CLAMP_SPIN, 10.0f, nullptr, 0.5f);
    ExpectVec3Near(Drive(10), 1, 2, 3);
}

TEST_F(LimbIkTest, JointIndicesOutsideTheTableAreSkipped)
{
    humans[0].bones[11].jointIndex = -1;
    humans[0].bones[12].jointIndex = MAX_JOINTS;
    SolveStraightLeg(10, Vec3{1, 1, 1}, 0);
    ExpectVec3Near(Drive(10), 0.5f, 0.5f, 0.5f);
}

// The solver's inline rotation steps give the library functions' bits on
// general inputs: turned frames of every quaternion branch (trace at or
// above 0, and each of the three diagonal entries largest below it),
// frames that are not quite orthonormal, a scaled-down frame whose scale
// falls under the reciprocal's floor, zeros, signed zeros and a NaN.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

Mat3 TurnedFrame(float ax, float ay, float az, float angle)
{
    Mat3 m = IdentityMat3();
    const Vec3 axis = VecNormalized(Vec3{ax, ay, az});
    ZDRotateAndNormalizeMat3(&m, &axis, angle);
    return m;
}

TEST(LimbRotationStepsTest, EachStepGivesTheLibrarysBits)
{
    std::vector<Mat3> frames = {
        TurnedFrame(0.3f, 0.8f, -0.52f, 0.61f),    // trace above 0
        TurnedFrame(0.97f, 0.11f, -0.23f, 2.9f),   // x largest
        TurnedFrame(-0.13f, 0.91f, 0.37f, -3.0f),  // y largest
        TurnedFrame(0.21f, -0.17f, 0.96f, 2.7f),   // z largest
        TurnedFrame(0.58f, -0.6f, 0.55f, 3.14159f),
        Mat3{{0.93f, 0.12f, -0.41f, -0.2f, 0.97f, 0.07f, 0.38f, -0.11f, 0.9f}},
        Mat3{{-0.7f, 0.3f, 0.2f, 0.1f, -0.8f, 0.6f, 0.25f, 0.55f, -0.6f}},
        Mat3{{-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
        Mat3{{-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f}},
        Mat3{{-0.25f, 0.0f, 0.0f, 0.0f, -0.25f, 0.0f, 0.0f, 0.0f, -0.5f}},
        Mat3{{-1.0f, 1e-6f, 2e-6f, -3e-6f, -0.9999999f, 1e-7f, 0.0f, 0.0f, 0.9999999f}},
        Mat3{{std::nanf(""), 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}},
    };
    for (int i = 0; i < 40; i++) {
        const float t = 0.731f * (float)i + 0.2f;
        frames.push_back(TurnedFrame(std::sin(1.7f * t), std::cos(t), 0.3f - std::sin(0.9f * t), 0.43f * t - 8.0f));
    }
    for (size_t a = 0; a < frames.size(); a++) {
        SCOPED_TRACE(a);
        const Mat3& child = frames[a];
        const Mat3& parent = frames[(a * 7 + 3) % frames.size()];
        Mat3 product;
        ZDMultiplyMat3Transpose(&product, &child, &parent);
        EXPECT_TRUE(SameBits(rotation_steps::MultiplyTranspose(child, parent), product));
        Quat q;
        ZDMakeQuatFromMat3(&q, &child);
        EXPECT_TRUE(SameBits(rotation_steps::QuatFromMat3(child), q));
        Quat p;
        ZDMakeQuatFromMat3(&p, &parent);
        Quat pq;
        ZDMultiplyQuat(&pq, &p, &q);
        EXPECT_TRUE(SameBits(rotation_steps::Multiply(p, q), pq));
        const Quat r{-q.x, 0.5f * q.y, q.z - q.w, -0.0f};
        ZDMultiplyQuat(&pq, &r, &p);
        EXPECT_TRUE(SameBits(rotation_steps::Multiply(r, p), pq));
        for (int row = 0; row < 3; row++) {
            const Vec3 v{child.m[3 * row] * 3.7f, child.m[3 * row + 1] * -0.013f, child.m[3 * row + 2]};
            Vec3 n;
            ZDNormalizeVec3(&n, &v);
            EXPECT_TRUE(SameBits(rotation_steps::Normalize(v), n));
        }
    }
    int branches[4] = {0, 0, 0, 0};
    for (const Mat3& f : frames) {
        const float* m = f.m;
        const float trace = (m[0] + m[4]) + m[8];
        branches[!(trace < 0.0f) ? 0 : (m[0] > m[4] && m[0] > m[8]) ? 1 : (m[4] > m[8]) ? 2 : 3]++;
    }
    for (int b = 0; b < 4; b++)
        EXPECT_GT(branches[b], 1) << "branch " << b;
    const Vec3 zero{-0.0f, 0.0f, -0.0f};
    Vec3 n;
    ZDNormalizeVec3(&n, &zero);
    EXPECT_TRUE(SameBits(rotation_steps::Normalize(zero), n));
}

// The four-lane closest-point step gives, lane by lane, the scalar step's
// points, distance and answer to the bit: segments crossing, passing each
// other's ends on either side, parallel (no determinant), of no length
// (either or both), far out from the origin, and with NaN, each case in
// every lane among the others.
TEST(SegmentLanesTest, EachLaneGivesTheScalarClosestPoints)
{
    struct Segments { Vec3 a0, a1, b0, b1; float radius; };
    std::vector<Segments> cases = {
        {{0.1f, 0.2f, -0.3f}, {0.9f, -0.4f, 0.35f}, {0.45f, -0.5f, 0.2f}, {0.3f, 0.6f, -0.15f}, 0.3f},  // crossing
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.0f}, {1.7f, 0.3f, 0.2f}, {2.9f, -0.2f, 0.4f}, 0.9f},      // t below 0
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.1f, 0.0f}, {-2.9f, -0.2f, 0.4f}, {-1.7f, 0.3f, 0.2f}, 2.0f},    // t above 1
        {{-0.2f, 0.1f, 0.3f}, {0.7f, 0.4f, -0.2f}, {-0.1f, 0.6f, 0.25f}, {0.8f, 0.9f, -0.25f}, 0.5f}, // parallel
        {{0.3f, -0.1f, 0.2f}, {0.3f, -0.1f, 0.2f}, {0.5f, 0.4f, -0.6f}, {-0.2f, 0.7f, 0.1f}, 0.8f},   // first a point
        {{0.3f, -0.1f, 0.2f}, {1.3f, 0.6f, -0.2f}, {0.5f, 0.4f, -0.6f}, {0.5f, 0.4f, -0.6f}, 0.8f},   // second a point
        {{0.3f, -0.1f, 0.2f}, {0.3f, -0.1f, 0.2f}, {0.5f, 0.4f, -0.6f}, {0.5f, 0.4f, -0.6f}, 1.1f},   // both points
        {{1000.3f, -7.1f, 512.2f}, {1000.6f, -6.8f, 512.5f}, {1000.5f, -6.9f, 512.1f}, {1000.1f, -7.2f, 512.6f}, 0.2f},
        {{0.1f, 0.2f, 0.3f}, {std::nanf(""), 0.4f, 0.5f}, {0.0f, 0.1f, 0.0f}, {0.2f, 0.3f, 0.1f}, 0.5f},
        {{0.1f, 0.2f, 0.3f}, {0.6f, 0.4f, 0.5f}, {0.0f, std::nanf(""), 0.0f}, {0.2f, 0.3f, 0.1f}, 0.5f},
    };
    for (int i = 0; i < 60; i++) {
        const float u = 0.61f * (float)i;
        cases.push_back({{std::sin(u), 0.5f * std::cos(1.3f * u), 0.2f * (float)(i % 5)},
                         {std::sin(u) + 0.4f * std::cos(2.1f * u), 0.3f - std::sin(0.7f * u), 0.9f * std::cos(u)},
                         {0.6f * std::cos(0.9f * u), std::sin(1.9f * u), -0.3f + 0.1f * (float)(i % 7)},
                         {std::cos(1.1f * u), 0.2f * std::sin(u) - 0.5f, std::sin(2.3f * u)},
                         0.25f + 0.05f * (float)(i % 9)});
    }
    const auto setUp = [](const Vec3& p0, const Vec3& p1, Vec3* d, float* l) {
        *d = VecSub(p1, p0);
        *l = VecDot(*d, *d);
    };
    // Nearly parallel pairs whose determinant l1 l2 - k k rounds below 0.
    int belowZero = 0;
    for (int i = 0; i < 400 && belowZero < 6; i++) {
        const float u = 0.37f * (float)i;
        const Segments near{{0.1f, 0.2f, 0.3f},
                            {0.1f + 0.7f * std::cos(u), 0.2f + 0.3f * std::sin(u), 0.3f + 0.5f},
                            {0.4f, -0.1f, 0.2f},
                            {0.4f + 1.4f * std::cos(u), -0.1f + 0.6f * std::sin(u), 0.2f + 1.0f},
                            0.6f};
        Vec3 d1, d2;
        float l1, l2;
        setUp(near.a0, near.a1, &d1, &l1);
        setUp(near.b0, near.b1, &d2, &l2);
        const float k = VecDot(d2, d1);
        if (l2 * l1 - k * k < 0.0f) {
            cases.push_back(near);
            belowZero++;
        }
    }
    ASSERT_GT(belowZero, 0);
    int touching = 0;
    int apart = 0;
    for (size_t c = 0; c < cases.size(); c++) {
        for (int lane = 0; lane < 4; lane++) {
            SCOPED_TRACE(testing::Message() << "case " << c << " lane " << lane);
            // The case in this lane, its neighbours in the others; all four
            // share the first segment.
            const Segments& own = cases[c];
            Vec3 d1;
            float l1;
            setUp(own.a0, own.a1, &d1, &l1);
            alignas(16) float b[3][4], d[3][4], l2[4], radius[4];
            Vec3 wantA[4], wantB[4];
            float wantDistance[4];
            int wantTouching = 0;
            for (int k = 0; k < 4; k++) {
                const Segments& other = cases[k == lane ? c : (c + 5 * k + 1) % cases.size()];
                Vec3 d2;
                float length2;
                setUp(other.b0, other.b1, &d2, &length2);
                const float bs[3] = {other.b0.x, other.b0.y, other.b0.z};
                const float ds[3] = {d2.x, d2.y, d2.z};
                for (int axis = 0; axis < 3; axis++) {
                    b[axis][k] = bs[axis];
                    d[axis][k] = ds[axis];
                }
                l2[k] = length2;
                radius[k] = other.radius;
                if (ClosestPointsOfSetUpSegments(&wantA[k], &wantB[k], &wantDistance[k], own.a0, d1, l1, other.b0, d2,
                                                 length2, other.radius))
                    wantTouching |= 1 << k;
            }
            SegmentLanes onA;
            SegmentLanes onB;
            __m128 distance;
            const int got = ClosestPointsOfSetUpSegmentLanes(
                &onA, &onB, &distance, own.a0, d1, l1, SegmentLanes{_mm_load_ps(b[0]), _mm_load_ps(b[1]), _mm_load_ps(b[2])},
                SegmentLanes{_mm_load_ps(d[0]), _mm_load_ps(d[1]), _mm_load_ps(d[2])}, _mm_load_ps(l2),
                _mm_load_ps(radius));
            EXPECT_EQ(got, wantTouching);
            alignas(16) float out[7][4];
            _mm_store_ps(out[0], onA.x);
            _mm_store_ps(out[1], onA.y);
            _mm_store_ps(out[2], onA.z);
            _mm_store_ps(out[3], onB.x);
            _mm_store_ps(out[4], onB.y);
            _mm_store_ps(out[5], onB.z);
            _mm_store_ps(out[6], distance);
            for (int k = 0; k < 4; k++) {
                EXPECT_TRUE(SameBits(Vec3{out[0][k], out[1][k], out[2][k]}, wantA[k])) << k;
                EXPECT_TRUE(SameBits(Vec3{out[3][k], out[4][k], out[5][k]}, wantB[k])) << k;
                EXPECT_TRUE(SameBits(out[6][k], wantDistance[k])) << k;
            }
            (wantTouching & (1 << lane) ? touching : apart)++;
        }
    }
    EXPECT_GT(touching, 40);
    EXPECT_GT(apart, 40);
}

// ---- Bone sweeps -------------------------------------------------------------

std::vector<int> sweptBones;

// Each bone's capsule start carries its number in x so the fakes know it.
void FakeOneTriangle(TrackTriangleList* list, const Vec3*, const Vec3*, int mask)
{
    list->count = mask == 4 ? 2 : 0;
    list->triangles[0] = TrackTriangle{};
    list->triangles[1] = TrackTriangle{};
    list->triangles[1].corners[0].x = 1.0f;   // marks the second triangle
}

int FakeTriangleSweep(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3*, float, const Vec3* p,
                      const Vec3*, const Vec3*)
{
    sweptBones.push_back((int)start->x);
    *point = Vec3{start->x, 0, 0};
    *normal = Vec3{0, 1, 0};
    *distance = p->x == 1.0f ? 0.02f : 0.05f;   // the second triangle is nearer
    return 1;
}

int FakeMeshSweep(SweepHit* result, const ItemMesh*, const Vec3*, const Vec3* start, const Vec3*, float)
{
    sweptBones.push_back((int)start->x);
    result->point = Vec3{0, 1, 0};
    result->normal = Vec3{0, 0, 1};
    result->distance = 0.01f;
    return 1;
}

int FakeSegments(Vec3* onA, Vec3* onB, float* distance, const Vec3*, const Vec3*, const Vec3*, const Vec3*, float)
{
    *onA = Vec3{0, 0, 0};
    *onB = Vec3{0, 0, 0};
    *distance = 0.0f;
    return 1;
}

// The crowd's capsule radii by bone.
constexpr float CROWD_RADIUS[HUMAN_BONE_COUNT] = {0.16f, 0.14f, 0.15f, 0.12f, 0.07f, 0.06f, 0.05f, 0.07f,
                                                  0.06f, 0.05f, 0.09f, 0.07f, 0.06f, 0.09f, 0.07f, 0.06f};
constexpr int CROWD = 5;

class BoneSweepTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        SimCoreTest::SetUp();
        sweptBones.clear();
        simCalls.collectTrackTriangles = FakeOneTriangle;
        simCalls.sweepSphereTriangle = FakeTriangleSweep;
        simCalls.sweepSphereMesh = [](SweepHit*, const ItemMesh*, const Vec3*, const Vec3*, const Vec3*, float) {
            return 0;
        };
        simCalls.findClosestSegmentPoints = [](Vec3*, Vec3*, float*, const Vec3*, const Vec3*, const Vec3*,
                                               const Vec3*, float) { return 0; };
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            boneTemplates[b].capsuleRadius = 0.1f;
            boneTemplates[b].capsuleLength = 0.3f;
            boneTemplates[b].capsuleAxis = 1;
        }
        MakeHuman(0);
    }

    static void MakeHuman(int index)
    {
        Human* h = &humans[index];
        h->inUse = 1;
        h->vehicleIndex = -1;
        h->health = 100;
        h->blood = 100;
        h->moveMode = 1;
        const float inertia[3] = {1, 1, 1};
        const Mat3 r = IdentityMat3();
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const Vec3 at{0, 1, 0};
            h->bones[b].bodyIndex = CreateRigidBody(BODY_HUMAN_BONE, &at, &r, nullptr, 2.0f, inertia);
            h->bones[b].position = at;
            h->bones[b].rotation = r;
            h->bones[b].capsuleA = Vec3{(float)b, 0, 0};
            h->bones[b].capsuleB = Vec3{(float)b, 1, 0};
        }
        const float box[6] = {-1, 0, -1, 1, 2, 1};
        for (int k = 0; k < 6; k++)
            h->bounds[k] = box[k];
        const int cells[6] = {0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 6; k++)
            h->boundsCells[k] = cells[k];
    }

    // A crowd of five humans standing into each other, bones turned every
    // way, with the contact bones' capsule radii of a human, swept with the
    // real closest-point test.
    static void MakeCrowd()
    {
        simCalls.collectTrackTriangles = [](TrackTriangleList* list, const Vec3*, const Vec3*, int) { list->count = 0; };
        simCalls.findClosestSegmentPoints = FindClosestSegmentPoints;
        const float* radius = CROWD_RADIUS;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            boneTemplates[b].capsuleRadius = radius[b];
            boneTemplates[b].capsuleLength = 0.21f + 0.017f * (float)b;
            boneTemplates[b].capsuleAxis = b % 3;
        }
        for (int i = 0; i < CROWD; i++) {
            MakeHuman(i);
            Human* h = &humans[i];
            for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
                const float t = 0.37f * (float)(i * HUMAN_BONE_COUNT + b);
                h->bones[b].position = Vec3{0.31f * (float)i + 0.23f * std::sin(t), 0.9f + 0.07f * (float)b - 0.4f * std::cos(1.3f * t),
                                            -0.17f * (float)i + 0.29f * std::cos(0.7f * t)};
                Mat3 r;
                const Vec3 axis = VecNormalized(Vec3{std::sin(t), 0.5f, std::cos(2.0f * t)});
                const Mat3 identity = IdentityMat3();
                r = identity;
                ZDRotateAndNormalizeMat3(&r, &axis, 1.1f * t);
                h->bones[b].rotation = r;
                rigidBodies[h->bones[b].bodyIndex].position = Vec3{h->bones[b].position.x + 0.01f, h->bones[b].position.y,
                                                                 h->bones[b].position.z - 0.02f};
            }
            const float box[6] = {-5, -5, -5, 5, 5, 5};
            for (int k = 0; k < 6; k++)
                h->bounds[k] = box[k];
        }
    }

    // A contact of the plain loop: its two bodies, arms, normal and depth.
    struct PlainContact { int bodyA, bodyB; Vec3 armA, armB, normal; float depth; };

    // The plain loop over the crowd: every pair of humans, every pair of
    // their contact bones that have bodies; the pairs in reach make contacts
    // in making order, *apart counts the others.
    static std::vector<PlainContact> PlainLoopContacts(int* apart = nullptr)
    {
        const int contactBones[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
        const auto segment = [](const HumanBone& bone, int n, Vec3* a, Vec3* b) {
            const Vec3 half = VecScale(Mat3Row(bone.rotation, boneTemplates[n].capsuleAxis),
                                       boneTemplates[n].capsuleLength / 2.0f);
            *a = VecSub(bone.position, half);
            *b = VecAdd(bone.position, half);
        };
        std::vector<PlainContact> made;
        for (int i = 0; i < CROWD; i++) {
            for (int j = i + 1; j < CROWD; j++) {
                for (int k : contactBones) {
                    for (int m : contactBones) {
                        const HumanBone& boneK = humans[i].bones[k];
                        const HumanBone& boneM = humans[j].bones[m];
                        if (boneK.bodyIndex < 0 || boneM.bodyIndex < 0)
                            continue;
                        Vec3 k0, k1, m0, m1, pk, pm;
                        segment(boneK, k, &k0, &k1);
                        segment(boneM, m, &m0, &m1);
                        const float r = CROWD_RADIUS[k] + CROWD_RADIUS[m];
                        float dist = 0.0f;
                        if (!FindClosestSegmentPoints(&pk, &pm, &dist, &k0, &k1, &m0, &m1, r)) {
                            if (apart)
                                ++*apart;
                            continue;
                        }
                        Vec3 normal;
                        const Vec3 d = VecSub(pm, pk);
                        ZDNormalizeVec3(&normal, &d);
                        const Vec3 mid = VecScale(VecAdd(pk, pm), 0.5f);
                        made.push_back({boneM.bodyIndex, boneK.bodyIndex, VecSub(mid, rigidBodies[boneM.bodyIndex].position),
                                        VecSub(mid, rigidBodies[boneK.bodyIndex].position), normal, r - dist});
                    }
                }
            }
        }
        return made;
    }

    static std::vector<int> ContactsOfKind(int kind)
    {
        std::vector<int> found;
        for (int j = 0; j < MAX_JOINTS; j++) {
            if (joints[j].inUse && joints[j].kind == kind)
                found.push_back(j);
        }
        return found;
    }

    static std::set<int> SweptBoneSet()
    {
        return std::set<int>(sweptBones.begin(), sweptBones.end());
    }
};

TEST_F(BoneSweepTest, WorldContactsSkipFeetAndLowerLegsOfAStandingHuman)
{
    SweepHumanBones(0);
    const std::set<int> standing = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
    EXPECT_EQ(SweptBoneSet(), standing);
    const std::vector<int> contacts = ContactsOfKind(JOINT_WORLD_CONTACT);
    ASSERT_EQ(contacts.size(), 12u);
    const JointRow& row = jointRows[contacts[0]];
    EXPECT_EQ(row.indexA, humans[0].bones[0].bodyIndex);
    EXPECT_FLOAT_EQ(row.bias, (0.1f - 0.02f) * 0.03125f);   // the nearer triangle wins
    EXPECT_EQ(row.gain, 0.0625f);
    EXPECT_EQ(row.friction, 0.4f);
    ExpectVec3Near(row.armA, 0, -1, 0);   // contact point (0, 0, 0) - body at (0, 1, 0)

    // Legs hanging, a dead human or a weak one: the lower legs touch too.
    const int cases[][3] = {{2, 100, 100}, {1, 0, 100}, {1, 100, 49}};
    for (const auto& c : cases) {
        sweptBones.clear();
        humans[0].moveMode = c[0];
        humans[0].health = c[1];
        humans[0].blood = c[2];
        SweepHumanBones(0);
        std::set<int> expected = standing;
        expected.insert(11);
        expected.insert(14);
        EXPECT_EQ(SweptBoneSet(), expected) << c[0] << " " << c[1] << " " << c[2];
    }

    // No triangles: no world contact at all.
    simCalls.collectTrackTriangles = [](TrackTriangleList* list, const Vec3*, const Vec3*, int) { list->count = 0; };
    sweptBones.clear();
    SweepHumanBones(0);
    EXPECT_TRUE(sweptBones.empty());
}

TEST_F(BoneSweepTest, ItemsAreTouchedByEveryBoneButTheForearmsAndHands)
{
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 4, 1, 4, 4.0f);
    ASSERT_EQ(InitItemGridMemory(), 1);
    itemTypes[ITEM_TABLE].collides = 1;
    Item* table = &items[3];
    table->inUse = 1;
    table->type = ITEM_TABLE;
    table->asleep = 1;
    table->stillTicks = 40;
    table->boxMin = Vec3{0, 0, 0};
    table->boxMax = Vec3{1, 1, 1};
    const float inertia[3] = {1, 1, 1};
    const Vec3 at{0.5f, 0.5f, 0.5f};
    const Mat3 r = IdentityMat3();
    table->bodyIndex = CreateRigidBody(BODY_ITEM, &at, &r, nullptr, 10.0f, inertia);
    RebuildItemGrid();
    simCalls.collectTrackTriangles = [](TrackTriangleList* list, const Vec3*, const Vec3*, int) { list->count = 0; };

    // A sweep that touches only with the forearms and hands.
    simCalls.sweepSphereMesh = [](SweepHit* result, const ItemMesh*, const Vec3*, const Vec3* start, const Vec3*,
                                  float) {
        sweptBones.push_back((int)start->x);
        const int b = (int)start->x;
        result->distance = 0.0f;
        return (b == 5 || b == 6 || b == 8 || b == 9) ? 1 : 0;
    };
    SweepHumanBones(0);
    EXPECT_EQ(SweptBoneSet(), (std::set<int>{0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(ContactsOfKind(JOINT_BODY_CONTACT).empty());
    EXPECT_EQ(table->asleep, 1);

    simCalls.sweepSphereMesh = FakeMeshSweep;
    SweepHumanBones(0);
    const std::vector<int> contacts = ContactsOfKind(JOINT_BODY_CONTACT);
    ASSERT_EQ(contacts.size(), 12u);
    const JointRow& row = jointRows[contacts[0]];
    EXPECT_EQ(row.indexA, humans[0].bones[0].bodyIndex);
    EXPECT_EQ(row.indexB, table->bodyIndex);
    EXPECT_FLOAT_EQ(row.bias, (0.1f - 0.01f) * 0.0625f);
    EXPECT_EQ(row.gain, 0.125f);
    ExpectVec3Near(row.armA, 0, 0, 0);        // (0, 1, 0) - bone body (0, 1, 0)
    ExpectVec3Near(row.armB, -0.5f, 0.5f, -0.5f);
    EXPECT_EQ(table->asleep, 0);
    EXPECT_EQ(table->stillTicks, 0);

    // An item whose box misses the human's is not swept.
    for (int j : contacts)
        ReleaseJoint(j);
    table->boxMin = Vec3{5, 5, 5};
    table->boxMax = Vec3{6, 6, 6};
    SweepHumanBones(0);
    EXPECT_TRUE(ContactsOfKind(JOINT_BODY_CONTACT).empty());
    ResetBlockMaps();
}

TEST_F(BoneSweepTest, HumanPairsUseTheUpperBodyAndThighsOnly)
{
    simCalls.collectTrackTriangles = [](TrackTriangleList* list, const Vec3*, const Vec3*, int) { list->count = 0; };
    simCalls.findClosestSegmentPoints = FakeSegments;
    MakeHuman(5);
    MakeHuman(6);
    humans[6].vehicleIndex = 2;   // seated: skipped
    SweepHumanBones(0);
    const std::vector<int> contacts = ContactsOfKind(JOINT_BODY_CONTACT);
    ASSERT_EQ(contacts.size(), 144u);
    std::set<int> bodiesOfOther;
    std::set<int> bodiesOfSelf;
    for (int j : contacts) {
        bodiesOfOther.insert(jointRows[j].indexA);
        bodiesOfSelf.insert(jointRows[j].indexB);
    }
    for (int b : {11, 12, 14, 15}) {
        EXPECT_EQ(bodiesOfOther.count(humans[5].bones[b].bodyIndex), 0u) << b;
        EXPECT_EQ(bodiesOfSelf.count(humans[0].bones[b].bodyIndex), 0u) << b;
    }
    EXPECT_EQ(bodiesOfOther.count(humans[5].bones[13].bodyIndex), 1u);
    EXPECT_EQ(bodiesOfOther.count(humans[6].bones[0].bodyIndex), 0u);
    const JointRow& row = jointRows[contacts[0]];
    EXPECT_FLOAT_EQ(row.bias, 0.2f * 0.03125f);
    EXPECT_EQ(row.gain, 0.0625f);
    ExpectVec3Near(row.direction, 0, 0, 0);   // coinciding points: no normal

    // The segments run along each bone's template axis row, half the length
    // either side of its position; the contact sits halfway between the
    // closest points, pushing along pm - pk with depth R - dist.
    for (int j : contacts)
        ReleaseJoint(j);
    static std::vector<std::vector<float>> segments;
    segments.clear();
    simCalls.findClosestSegmentPoints = [](Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1,
                                           const Vec3* b0, const Vec3* b1, float radius) {
        segments.push_back({a0->y, a1->y, b0->y, b1->y, radius});
        *onA = Vec3{1, 0, 0};
        *onB = Vec3{3, 0, 0};
        *distance = 0.125f;
        return segments.size() == 1 ? 1 : 0;
    };
    humans[5].bones[0].rotation = Mat3{{0, 1, 0, 0, 0, 1, 1, 0, 0}};   // row 1 along +z
    // Within reach of every bone of human 0, so that every pair still comes
    // to the closest-point test (pairs surely apart are passed over).
    humans[5].bones[0].position = Vec3{0, 1, 0.25f};
    SweepHumanBones(0);
    ASSERT_EQ(segments.size(), 144u);
    EXPECT_EQ(segments[0], (std::vector<float>{0.85f, 1.15f, 1.0f, 1.0f, 0.2f}));
    const std::vector<int> one = ContactsOfKind(JOINT_BODY_CONTACT);
    ASSERT_EQ(one.size(), 1u);
    const JointRow& pair = jointRows[one[0]];
    EXPECT_EQ(pair.indexA, humans[5].bones[0].bodyIndex);
    EXPECT_EQ(pair.indexB, humans[0].bones[0].bodyIndex);
    ExpectVec3Near(pair.armA, 2, -1, 0);   // mid (2, 0, 0) - body (0, 1, 0)
    ExpectVec3Near(pair.direction, 1, 0, 0);
    EXPECT_FLOAT_EQ(pair.bias, (0.2f - 0.125f) * 0.03125f);
    ReleaseJoint(one[0]);

    // Pairs are handled from the lower index only; human 255 has none.
    SweepHumanBones(5);
    EXPECT_TRUE(ContactsOfKind(JOINT_BODY_CONTACT).empty());
    MakeHuman(255);
    SweepHumanBones(255);
    EXPECT_TRUE(ContactsOfKind(JOINT_BODY_CONTACT).empty());
}

// A crowd in general poses, swept with the real closest-point test: the
// contacts are those of every bone pair in reach, made in the order of the
// plain loop over all pairs, whatever pairs the sweep passes over.
TEST_F(BoneSweepTest, HumanPairsInACrowdMakeTheContactsOfThePlainLoop)
{
    MakeCrowd();
    using Expected = PlainContact;
    int apart = 0;
    const std::vector<Expected> expected = PlainLoopContacts(&apart);
    const size_t near = expected.size();
    ASSERT_GT(near, 10u);
    ASSERT_GT(apart, 100);

    std::vector<Expected> made;
    for (int i = 0; i < CROWD; i++) {
        SweepHumanBones(i);
        for (int j : ContactsOfKind(JOINT_BODY_CONTACT)) {
            const JointRow& row = jointRows[j];
            made.push_back({row.indexA, row.indexB, row.armA, row.armB, row.direction, 0.0f});
            ReleaseJoint(j);
        }
    }
    // Each human's contacts come out in index order of the joint table; the
    // plain loop's are in making order: compare each human's as sets of
    // exact values, human by human through the body pairs.
    ASSERT_EQ(made.size(), expected.size());
    const auto key = [](const Expected& e) {
        return std::vector<float>{(float)e.bodyA, (float)e.bodyB, e.armA.x, e.armA.y, e.armA.z, e.armB.x, e.armB.y,
                                  e.armB.z, e.normal.x, e.normal.y, e.normal.z};
    };
    std::multiset<std::vector<float>> want;
    std::multiset<std::vector<float>> got;
    for (const Expected& e : expected)
        want.insert(key(e));
    for (const Expected& e : made)
        got.insert(key(e));
    EXPECT_TRUE(want == got);
}

// The crowd with bones of no length and bones long enough that closest
// points fall at the segments' ends, so that every branch of the
// closest-point test is taken: the sweep's contacts, depth included, are
// those of the plain loop to the bit.
TEST_F(BoneSweepTest, HumanPairsOfEveryBoneLengthMakeTheContactsOfThePlainLoop)
{
    MakeCrowd();
    struct LengthCase { const char* name; float base, step; int noLengthEvery; };
    const LengthCase cases[] = {
        {"some bones of no length", 0.21f, 0.017f, 3},
        {"long bones", 0.93f, 0.071f, 0},
        {"every bone of no length", 0.0f, 0.0f, 1},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const bool none = c.noLengthEvery > 0 && b % c.noLengthEvery == 0;
            boneTemplates[b].capsuleLength = none ? 0.0f : c.base + c.step * (float)b;
        }
        std::multiset<std::vector<float>> want;
        for (const PlainContact& e : PlainLoopContacts())
            want.insert({(float)e.bodyA, (float)e.bodyB, e.armA.x, e.armA.y, e.armA.z, e.armB.x, e.armB.y, e.armB.z,
                         e.normal.x, e.normal.y, e.normal.z, e.depth * 0.03125f});
        EXPECT_GT(want.size(), 5u);
        std::multiset<std::vector<float>> got;
        for (int i = 0; i < CROWD; i++) {
            SweepHumanBones(i);
            for (int j : ContactsOfKind(JOINT_BODY_CONTACT)) {
                const JointRow& row = jointRows[j];
                got.insert({(float)row.indexA, (float)row.indexB, row.armA.x, row.armA.y, row.armA.z, row.armB.x,
                            row.armB.y, row.armB.z, row.direction.x, row.direction.y, row.direction.z, row.bias});
                ReleaseJoint(j);
            }
        }
        EXPECT_TRUE(want == got);
    }
}

// The crowd around the origin with a few contact bones that have no body
// (in the first, second and last place of a human's contact bones): no pair
// names them, and the pairs of the others are those of the plain loop.
TEST_F(BoneSweepTest, HumanPairsInACrowdPassOverBonesWithoutABody)
{
    MakeCrowd();
    const Vec3 shift{-0.43f, -1.21f, 0.11f};
    for (int i = 0; i < CROWD; i++)
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            humans[i].bones[b].position = VecAdd(humans[i].bones[b].position, shift);
            Vec3* body = &rigidBodies[humans[i].bones[b].bodyIndex].position;
            *body = VecAdd(*body, shift);
        }
    struct Removed { int human, bone; };
    const Removed removed[] = {{0, 0}, {1, 5}, {2, 13}, {4, 1}, {4, 13}};
    for (const Removed& r : removed)
        humans[r.human].bones[r.bone].bodyIndex = -1;

    std::vector<std::vector<float>> expected;
    for (const PlainContact& e : PlainLoopContacts())
        expected.push_back({(float)e.bodyA, (float)e.bodyB, e.armA.x, e.armA.y, e.armA.z, e.armB.x, e.armB.y, e.armB.z});
    const size_t near = expected.size();
    ASSERT_GT(near, 10u);

    std::vector<std::vector<float>> made;
    for (int i = 0; i < CROWD; i++) {
        SweepHumanBones(i);
        for (int j : ContactsOfKind(JOINT_BODY_CONTACT)) {
            const JointRow& row = jointRows[j];
            made.push_back({(float)row.indexA, (float)row.indexB, row.armA.x, row.armA.y, row.armA.z, row.armB.x,
                            row.armB.y, row.armB.z});
            ReleaseJoint(j);
        }
    }
    EXPECT_EQ(std::multiset<std::vector<float>>(made.begin(), made.end()),
              std::multiset<std::vector<float>>(expected.begin(), expected.end()));
}

// Two humans whose bones all stand at one x each, far out where the
// rounding allowance counts: a bone pair comes to the closest-point test
// unless the gap is wider than the reach (0.2) by 1/256 and by 2^-20 of the
// four box coordinates' sizes (about 0.0038 at x = 1000).
TEST_F(BoneSweepTest, ABonePairIsPassedOverOnlyBeyondTheReachAndItsAllowance)
{
    simCalls.collectTrackTriangles = [](TrackTriangleList* list, const Vec3*, const Vec3*, int) { list->count = 0; };
    static int tested;
    simCalls.findClosestSegmentPoints = [](Vec3*, Vec3*, float*, const Vec3*, const Vec3*, const Vec3*, const Vec3*,
                                           float) {
        tested++;
        return 0;
    };
    MakeHuman(7);
    struct Case { float ownX, otherX; int tested; };
    const Case cases[] = {
        {1000.0f, 1000.2072f, 144},   // past reach + 1/256, within the allowance
        {1000.0f, 1000.2085f, 0},     // past the allowance too
        {1000.0f, 999.7928f, 144},    // the other side
        {1000.0f, 999.7915f, 0},
        {-1000.0f, -1000.2072f, 144},
        {-1000.0f, -999.7915f, 0},
        {0.0f, 0.2030f, 144},         // near the origin the allowance is tiny
        {0.0f, 0.2041f, 0},
    };
    for (const Case& c : cases) {
        const int humansOfCase[2] = {0, 7};
        const float xs[2] = {c.ownX, c.otherX};
        for (int i = 0; i < 2; i++) {
            Human* h = &humans[humansOfCase[i]];
            for (int b = 0; b < HUMAN_BONE_COUNT; b++)
                h->bones[b].position = Vec3{xs[i], 1.0f, 0.37f};
            const float box[6] = {-2000, -5, -5, 2000, 5, 5};
            for (int k = 0; k < 6; k++)
                h->bounds[k] = box[k];
        }
        tested = 0;
        SweepHumanBones(0);
        EXPECT_EQ(tested, c.tested) << c.ownX << " " << c.otherX;
    }
}

// The body contacts made so far, in joint order, taken out of the table.
std::vector<JointRow> TakeBodyContacts()
{
    std::vector<JointRow> rows;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (joints[j].inUse && joints[j].kind == JOINT_BODY_CONTACT) {
            rows.push_back(jointRows[j]);
            ReleaseJoint(j);
        }
    }
    return rows;
}

// Moves every bone of human i by d, as his own step moves his bones.
void MoveHumanBones(int i, const Vec3& d)
{
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        humans[i].bones[b].position = VecAdd(humans[i].bones[b].position, d);
}

// The humans' step in small: each human moves his own bones, then sweeps.
// Inside a round the others' segments are kept from their first measure,
// and the contacts are those of sweeps that measure every pair afresh.
TEST_F(BoneSweepTest, ARoundOfSweepsMakesTheContactsOfFreshSweeps)
{
    MakeCrowd();
    const Vec3 step{0.013f, -0.021f, 0.034f};
    std::vector<HumanBone> start;
    for (int i = 0; i < CROWD; i++)
        start.insert(start.end(), humans[i].bones, humans[i].bones + HUMAN_BONE_COUNT);
    std::vector<std::vector<JointRow>> fresh;
    for (int i = 0; i < CROWD; i++) {
        MoveHumanBones(i, step);
        SweepHumanBones(i);
        fresh.push_back(TakeBodyContacts());
    }
    for (int i = 0; i < CROWD; i++)
        std::copy(start.begin() + i * HUMAN_BONE_COUNT, start.begin() + (i + 1) * HUMAN_BONE_COUNT, humans[i].bones);
    BeginHumanBoneSweeps();
    std::vector<std::vector<JointRow>> kept;
    for (int i = 0; i < CROWD; i++) {
        MoveHumanBones(i, step);
        SweepHumanBones(i);
        kept.push_back(TakeBodyContacts());
    }
    EndHumanBoneSweeps();
    int total = 0;
    for (int i = 0; i < CROWD; i++) {
        ASSERT_EQ(fresh[i].size(), kept[i].size()) << "human " << i;
        total += (int)fresh[i].size();
        for (size_t k = 0; k < fresh[i].size(); k++)
            EXPECT_EQ(0, std::memcmp(&fresh[i][k], &kept[i][k], sizeof(JointRow))) << "human " << i << " contact " << k;
    }
    EXPECT_GT(total, 10);
}

// Inside a round a human's own segments are those measured when he was an
// earlier human's other, unless his own step has changed what they were
// measured from: one bone's position, the capsule axis row of one bone, or
// one bone's body. Each such step on its own, applied to every human before
// his sweep, gives the contacts of sweeps that measure afresh.
TEST_F(BoneSweepTest, ARoundReusesAHumansOwnSegmentsOnlyWhileHisBonesStayPut)
{
    enum Change { NOTHING, ONE_POSITION, ONE_AXIS_ROW, OTHER_AXIS_ROW, ONE_BODY };
    const Change changes[] = {NOTHING, ONE_POSITION, ONE_AXIS_ROW, OTHER_AXIS_ROW, ONE_BODY};
    for (const Change change : changes) {
        MakeCrowd();
        const auto ownStep = [change](int i) {
            HumanBone* chest = &humans[i].bones[BONE_CHEST];
            const int axis = boneTemplates[BONE_CHEST].capsuleAxis;
            const int otherAxis = (axis + 1) % 3;
            const Vec3 k{0.6f, 0.0f, 0.8f};
            switch (change) {
            case NOTHING:
                break;
            case ONE_POSITION:
                chest->position.y += 0.043f;
                break;
            case ONE_AXIS_ROW: {
                // Turn the capsule axis row alone.
                Vec3 row = Mat3Row(chest->rotation, axis);
                ZDRotateVec3(&row, &k, 0.37f);
                chest->rotation.m[3 * axis] = row.x;
                chest->rotation.m[3 * axis + 1] = row.y;
                chest->rotation.m[3 * axis + 2] = row.z;
                break;
            }
            case OTHER_AXIS_ROW:
                // A row the segment is not measured from: no effect either way.
                chest->rotation.m[3 * otherAxis] = 0.25f;
                break;
            case ONE_BODY:
                // The chest loses its body, so it has no segment.
                chest->bodyIndex = -1;
                break;
            }
        };
        std::vector<HumanBone> start;
        for (int i = 0; i < CROWD; i++)
            start.insert(start.end(), humans[i].bones, humans[i].bones + HUMAN_BONE_COUNT);
        std::vector<std::vector<JointRow>> fresh;
        for (int i = 0; i < CROWD; i++) {
            ownStep(i);
            SweepHumanBones(i);
            fresh.push_back(TakeBodyContacts());
        }
        for (int i = 0; i < CROWD; i++)
            std::copy(start.begin() + i * HUMAN_BONE_COUNT, start.begin() + (i + 1) * HUMAN_BONE_COUNT,
                      humans[i].bones);
        BeginHumanBoneSweeps();
        std::vector<std::vector<JointRow>> kept;
        for (int i = 0; i < CROWD; i++) {
            ownStep(i);
            SweepHumanBones(i);
            kept.push_back(TakeBodyContacts());
        }
        EndHumanBoneSweeps();
        int total = 0;
        for (int i = 0; i < CROWD; i++) {
            ASSERT_EQ(fresh[i].size(), kept[i].size()) << "change " << change << ", human " << i;
            total += (int)fresh[i].size();
            for (size_t k = 0; k < fresh[i].size(); k++)
                EXPECT_EQ(0, std::memcmp(&fresh[i][k], &kept[i][k], sizeof(JointRow)))
                    << "change " << change << ", human " << i << " contact " << k;
        }
        EXPECT_GT(total, 10) << "change " << change;
    }
}

// A round keeps every human's box as it opened. A box that changes inside
// the round and is named as changed is tested as it is: a human whose box
// reached the sweeping human only after the round opened is touched, as a
// sweep outside any round touches him; and the boxes of the humans that
// do not overlap keep them apart either way.
TEST_F(BoneSweepTest, ABoxChangedInsideARoundIsTestedAsItIs)
{
    MakeCrowd();
    // Human 1 starts with a box far off (his bones stay in reach); humans 2,
    // 3 and 4 keep boxes apart from human 0's for the whole test.
    const float farBox[6] = {40, 40, 40, 41, 41, 41};
    const float nearBox[6] = {-5, -5, -5, 5, 5, 5};
    for (int k = 0; k < 6; k++) {
        humans[1].bounds[k] = farBox[k];
        humans[2].bounds[k] = -farBox[5 - k];
        humans[3].bounds[k] = farBox[k] + 7.0f;
        humans[4].bounds[k] = farBox[k] - 90.0f;
    }
    SweepHumanBones(0);
    const std::vector<JointRow> apart = TakeBodyContacts();

    for (int k = 0; k < 6; k++)
        humans[1].bounds[k] = nearBox[k];
    SweepHumanBones(0);
    const std::vector<JointRow> fresh = TakeBodyContacts();
    ASSERT_GT(fresh.size(), apart.size());

    for (int k = 0; k < 6; k++)
        humans[1].bounds[k] = farBox[k];
    BeginHumanBoneSweeps();
    for (int k = 0; k < 6; k++)
        humans[1].bounds[k] = nearBox[k];
    NoteHumanBoxChanged(1);
    SweepHumanBones(0);
    EndHumanBoneSweeps();
    const std::vector<JointRow> kept = TakeBodyContacts();
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t k = 0; k < fresh.size(); k++)
        EXPECT_EQ(0, std::memcmp(&fresh[k], &kept[k], sizeof(JointRow))) << "contact " << k;

    // And with his box kept near as the round opens, then moved off and
    // named: he is apart, as outside a round.
    BeginHumanBoneSweeps();
    for (int k = 0; k < 6; k++)
        humans[1].bounds[k] = farBox[k];
    NoteHumanBoxChanged(1);
    SweepHumanBones(0);
    EndHumanBoneSweeps();
    const std::vector<JointRow> movedOff = TakeBodyContacts();
    ASSERT_EQ(movedOff.size(), apart.size());
    for (size_t k = 0; k < apart.size(); k++)
        EXPECT_EQ(0, std::memcmp(&apart[k], &movedOff[k], sizeof(JointRow))) << "contact " << k;
}

// A new round, and a sweep outside any round, measure the other humans
// again: a human carried out of reach between rounds touches no one.
TEST_F(BoneSweepTest, ANewRoundMeasuresTheOtherHumansAgain)
{
    MakeCrowd();
    const auto touchesHuman = [](const std::vector<JointRow>& rows, int human) {
        for (const JointRow& row : rows)
            for (int b = 0; b < HUMAN_BONE_COUNT; b++)
                if (row.indexA == humans[human].bones[b].bodyIndex || row.indexB == humans[human].bones[b].bodyIndex)
                    return true;
        return false;
    };
    BeginHumanBoneSweeps();
    SweepHumanBones(0);
    EndHumanBoneSweeps();
    ASSERT_TRUE(touchesHuman(TakeBodyContacts(), 1));

    MoveHumanBones(1, Vec3{3.0f, 0.0f, 0.0f});
    BeginHumanBoneSweeps();
    SweepHumanBones(0);
    EndHumanBoneSweeps();
    EXPECT_FALSE(touchesHuman(TakeBodyContacts(), 1));

    MoveHumanBones(1, Vec3{-3.0f, 0.0f, 0.0f});
    SweepHumanBones(0);
    EXPECT_TRUE(touchesHuman(TakeBodyContacts(), 1));
}

} // namespace
