#include "hud_fixture.h"

#include <cmath>

#include "foundation/hash_sort.h"
#include "hud/hud_panels.h"
#include "hud/hud_shapes.h"
#include "net/render_interpolation.h"

namespace {

using ShapeTest = HudTest;

TEST(HudPointerScale, ReachesOutAtTheHeadingAndFallsToTheRadiusFromThreeSegments)
{
    const float expected[] = {1.75f, 1.5f, 1.25f, 1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 6; k++)
        EXPECT_FLOAT_EQ(HudPointerScale(k), expected[k]) << k;
    EXPECT_FLOAT_EQ(HudPointerScale(32), 1.0f);
}

TEST_F(ShapeTest, PointerAtHeadingZeroPointsStraightUpAtOnePointSevenFiveRadii)
{
    DrawHudPointer(100, 200, 8, 1, 1, 1, 1, 0);
    const auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0]->vertexCount, 192);
    EXPECT_EQ(batches[0]->value, HUD_TRIANGLES);
    const HudVertex* v = &recorder.vertices[batches[0]->firstVertex];
    // Triangle 0: centre, rim 0 (the heading), rim 1.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[1].x, 100);
    EXPECT_FLOAT_EQ(v[1].y, 200 - 14);
    EXPECT_NEAR(std::hypot(v[2].x - 100, v[2].y - 200), 12, 1e-4);
    // Triangle 63 closes on rim 0; its rim 63 is one segment the other way.
    EXPECT_NEAR(std::hypot(v[63 * 3 + 1].x - 100, v[63 * 3 + 1].y - 200), 12, 1e-4);
    EXPECT_FLOAT_EQ(v[63 * 3 + 2].y, 200 - 14);
    // Three segments on (clockwise, to the right of up) the plain radius.
    EXPECT_NEAR(std::hypot(v[3 * 3 + 1].x - 100, v[3 * 3 + 1].y - 200), 8, 1e-4);
    EXPECT_GT(v[3 * 3 + 1].x, 100);
}

TEST_F(ShapeTest, CircleOutlineClosesExactlyOnItsFirstPoint)
{
    DrawHudCircle(50, 60, 10, 0, 1, 0, 1);
    const auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->value, HUD_LINES);
    ASSERT_EQ(batches[0]->vertexCount, 128);
    const HudVertex* v = &recorder.vertices[batches[0]->firstVertex];
    EXPECT_EQ(v[0].x, v[127].x);
    EXPECT_EQ(v[0].y, v[127].y);
    EXPECT_FLOAT_EQ(v[0].y, 50);   // angle 0 is up
    EXPECT_EQ(v[0].g, 1);
    // A quarter turn clockwise lies to the right.
    EXPECT_NEAR(v[32].x, 60, 1e-4);
    EXPECT_NEAR(v[32].y, 60, 1e-4);
}

// The dial: a dark fan of 64 triangles, every rim point on the radius a
// segment on from the last, then the rim and the needle as lines.
TEST_F(ShapeTest, DialIsAFanThenItsRimAndNeedle)
{
    DrawHudDial(300, 200, 20, 1.0f);
    const auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->value, HUD_TRIANGLES);
    ASSERT_EQ(batches[0]->vertexCount, 192);
    const HudVertex* v = &recorder.vertices[batches[0]->firstVertex];
    const float step = 2 * 3.14159265f / 64;
    for (int t = 0; t < 64; t++) {
        SCOPED_TRACE(t);
        EXPECT_FLOAT_EQ(v[3 * t].x, 300);
        EXPECT_FLOAT_EQ(v[3 * t].y, 200);
        const float a = (float)((t + 1) % 64) * step;
        EXPECT_NEAR(v[3 * t + 2].x, 300 + 20 * std::sin(a), 1e-3);
        EXPECT_NEAR(v[3 * t + 2].y, 200 - 20 * std::cos(a), 1e-3);
        EXPECT_EQ(v[3 * t].a, 0.25f);
    }
    EXPECT_EQ(batches[1]->value, HUD_LINES);
    ASSERT_EQ(batches[1]->vertexCount, 130);
}

TEST(HudCapsulePoints, HalfCirclesAroundEachEndAndNothingForAZeroLength)
{
    ZDBuildSinCosTable();
    float p[HUD_SEGMENTS][2];
    BuildHudCapsulePoints(p, 0, 0, 10, 0, 2);
    // i = 0: offset (u.x s + u.y c, -u.x c + u.y s) = (0, -2) around P1.
    EXPECT_NEAR(p[0][0], 10, 1e-5);
    EXPECT_NEAR(p[0][1], -2, 1e-5);
    EXPECT_NEAR(p[16][0], 12, 1e-5);   // the tip beyond P1
    EXPECT_NEAR(p[31][0], 10 + 2 * std::sin(31 * 3.14159265f / 32), 1e-4);
    EXPECT_NEAR(p[32][0], 0, 1e-5);    // the second half around P0
    EXPECT_NEAR(p[32][1], 2, 1e-5);
    EXPECT_NEAR(p[48][0], -2, 1e-5);
    BuildHudCapsulePoints(p, 5, 5, 5, 5, 3);
    for (int i = 0; i < HUD_SEGMENTS; i++) {
        EXPECT_EQ(p[i][0], 5);
        EXPECT_EQ(p[i][1], 5);
    }
}

TEST(HudDrag, ClampedToAnEighthOfTheSpeed)
{
    const Vec3 n = {1, 0, 0};
    const Vec3 zero = {0, 0, 0};
    EXPECT_EQ(ClampedDragTerm(&zero, &n, 1, 1, 1), 0);
    const Vec3 v = {2, 0, 0};
    // -0.75 x 1 x 0.1 x 0.1 x 4 / 1 = -0.03
    EXPECT_NEAR(ClampedDragTerm(&v, &n, 0.1f, 0.1f, 1), -0.03f, 1e-6);
    EXPECT_NEAR(ClampedDragTerm(&v, &n, 10, 10, 1), -0.25f, 1e-6);
    const Vec3 back = {-2, 0, 0};
    EXPECT_NEAR(ClampedDragTerm(&back, &n, 10, 10, 1), 0.25f, 1e-6);
}

TEST(SilhouetteColours, RedYellowWhiteRamp)
{
    const struct
    {
        int health;
        float rgb[3];
    } cases[] = {{0, {1, 0, 0}}, {25, {1, 0.5f, 0}}, {49, {1, 0.98f, 0}}, {50, {1, 1, 0}}, {60, {1, 1, 0.2f}}, {100, {1, 1, 1}}};
    for (const auto& c : cases) {
        float rgb[3] = {-1, -1, -1};   // every component is written
        SilhouetteColour(c.health, rgb);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(rgb[k], c.rgb[k], 1e-6) << c.health;
    }
}

class SilhouetteTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ZDBuildSinCosTable();
        SetupBoneTemplates();
        for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
            renderState.humans[0].bones[k].worldRotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
            renderState.humans[0].bones[k].localRotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        }
        AddHuman(0, -1);
    }

    // Fill alphas of the capsules in order (outline batches are lines).
    std::vector<float> FillAlphas()
    {
        std::vector<float> out;
        for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
            if (b->value == HUD_TRIANGLES)
                out.push_back(recorder.vertices[b->firstVertex].a);
        }
        return out;
    }
};

TEST_F(SilhouetteTest, AHealthyHumanShowsSixteenWhiteOutlinesAndNoFill)
{
    DrawHealthSilhouette(0, 512, 444);
    int outlines = 0;
    for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
        ASSERT_EQ(b->value, HUD_LINES);
        EXPECT_EQ(b->vertexCount, 128);
        const HudVertex& v = recorder.vertices[b->firstVertex];
        EXPECT_EQ(v.b, 1);
        EXPECT_EQ(v.a, 0.5f);
        outlines++;
    }
    EXPECT_EQ(outlines, 16);
}

TEST_F(SilhouetteTest, InTheRestPoseEachCapsuleCentresOnItsBoneAtSixtyFourUnitsPerMetre)
{
    DrawHealthSilhouette(0, 512, 444);
    const auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 16u);
    for (int bone = 0; bone < HUMAN_BONE_COUNT; bone++) {
        // The outline's 64 points lie symmetric about the bone's centre.
        float sx = 0, sy = 0;
        for (int i = 0; i < 64; i++) {
            sx += recorder.vertices[batches[bone]->firstVertex + 2 * i].x;
            sy += recorder.vertices[batches[bone]->firstVertex + 2 * i].y;
        }
        const Vec3 rest = BoneRestOffset(bone);
        EXPECT_NEAR(sx / 64, 512 + 64 * rest.x, 1e-2) << bone;
        EXPECT_NEAR(sy / 64, 444 - 64 * rest.y, 1e-2) << bone;
    }
}

TEST_F(SilhouetteTest, BleedingAndWoundedFillRules)
{
    humans[0].bleeding = 1;
    humans[0].partHealth[1] = 60;   // head: keeps its own colour, alpha 0.8
    humans[0].partHealth[2] = 30;   // first arm: opaque
    DrawHealthSilhouette(0, 512, 444);
    const std::vector<float> alphas = FillAlphas();
    ASSERT_EQ(alphas.size(), 16u);
    EXPECT_NEAR(alphas[0], 0.26f, 1e-6);   // torso at 100 while bleeding
    EXPECT_NEAR(alphas[3], 0.8f, 1e-6);    // head
    EXPECT_EQ(alphas[4], 1.0f);            // first arm
    int bleedingFills = 0;
    for (const HudCall* b : Calls(HUD_CALL_BATCH)) {
        const HudVertex& v = recorder.vertices[b->firstVertex];
        if (b->value == HUD_TRIANGLES && v.r == 1 && v.g == 0 && v.b == 0 && std::fabs(v.a - 0.26f) < 1e-6f)
            bleedingFills++;
    }
    EXPECT_EQ(bleedingFills, 12);   // the bones of the torso, the second arm and both legs
}

TEST_F(SilhouetteTest, TurningTheHumanDoesNotTurnTheFigure)
{
    DrawHealthSilhouette(0, 512, 444);
    std::vector<HudVertex> before(recorder.vertices, recorder.vertices + recorder.vertexCount);
    ClearHudRecorder(&recorder);
    const float yaw = 1.1f;
    humans[0].yaw = yaw;
    Mat3 turned = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 up = {0, 1, 0};
    ZDRotateAndNormalizeMat3(&turned, &up, yaw);
    renderState.humans[0].bones[0].worldRotation = turned;
    DrawHealthSilhouette(0, 512, 444);
    ASSERT_EQ((size_t)recorder.vertexCount, before.size());
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_NEAR(recorder.vertices[i].x, before[i].x, 1e-3) << i;
        EXPECT_NEAR(recorder.vertices[i].y, before[i].y, 1e-3) << i;
    }
    // A body lying on its back puts the head beside the pelvis, not above it.
    ClearHudRecorder(&recorder);
    humans[0].yaw = 0;
    renderState.humans[0].bones[0].worldRotation = Mat3{{1, 0, 0, 0, 0, 1, 0, -1, 0}};
    DrawHealthSilhouette(0, 512, 444);
    EXPECT_EQ(recorder.vertexCount, (int)before.size());
    bool moved = false;
    for (size_t i = 0; i < before.size(); i++)
        moved |= std::fabs(recorder.vertices[i].y - before[i].y) > 1;
    EXPECT_TRUE(moved);
}

}  // namespace

// A body tilted forward and turned, with its first upper arm bent at the
// shoulder: the heading is taken out on the left of the root (root x B^T),
// a bone's rotation is its own turn carried by its parent's (local x
// parent), and a bone stands at its parent's centre plus the joint offset
// turned with the parent plus the rest of its offset turned with itself.
TEST_F(SilhouetteTest, ABentLimbOfATiltedTurnedBodyFollowsItsParentsTurn)
{
    auto turned = [](const Vec3& axis, float angle) {
        Mat3 m = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ZDRotateAndNormalizeMat3(&m, &axis, angle);
        return m;
    };
    auto times = [](const Vec3& v, const Mat3& m) {
        return Vec3{v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
                    v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]};
    };
    const float yaw = 0.9f;
    const Mat3 heading = turned(Vec3{0, 1, 0}, yaw);
    const Mat3 tilt = turned(Vec3{1, 0, 0}, 0.4f);
    const Mat3 bend = turned(Vec3{0, 0, 1}, 0.6f);
    Mat3 root, upperArm;
    ZDMultiplyMat3(&root, &tilt, &heading);   // tilted in the body's frame, then turned
    ZDMultiplyMat3(&upperArm, &bend, &tilt);  // bone 4 under the chest, which keeps the tilt
    humans[0].yaw = yaw;
    renderState.humans[0].bones[0].worldRotation = root;
    renderState.humans[0].bones[4].localRotation = bend;
    DrawHealthSilhouette(0, 512, 444);
    const auto batches = Calls(HUD_CALL_BATCH);
    ASSERT_EQ(batches.size(), 16u);
    auto centre = [&](int bone) {
        float sx = 0, sy = 0;
        for (int i = 0; i < 64; i++) {
            sx += recorder.vertices[batches[bone]->firstVertex + 2 * i].x;
            sy += recorder.vertices[batches[bone]->firstVertex + 2 * i].y;
        }
        return std::pair<float, float>{sx / 64, sy / 64};
    };
    ASSERT_EQ(boneTemplates[4].parent, 2);
    ASSERT_EQ(boneTemplates[5].parent, 4);
    const BoneTemplate& shoulder = boneTemplates[4];
    const BoneTemplate& elbow = boneTemplates[5];
    const Vec3 rest = {shoulder.offset.x - shoulder.jointAnchor.x, shoulder.offset.y - shoulder.jointAnchor.y,
                       shoulder.offset.z - shoulder.jointAnchor.z};
    const Vec3 a = times(shoulder.jointAnchor, tilt), b = times(rest, upperArm);
    const Vec3 chestToArm = {a.x + b.x, a.y + b.y, a.z + b.z};
    const Vec3 armToForearm = times(elbow.offset, upperArm);
    const auto chest = centre(2), arm = centre(4), forearm = centre(5);
    EXPECT_NEAR(arm.first - chest.first, 64 * chestToArm.x, 1e-2);
    EXPECT_NEAR(arm.second - chest.second, -64 * chestToArm.y, 1e-2);
    EXPECT_NEAR(forearm.first - arm.first, 64 * armToForearm.x, 1e-2);
    EXPECT_NEAR(forearm.second - arm.second, -64 * armToForearm.y, 1e-2);
}
