// The step planner, the support leg drive and the swing foot path, one call
// at a time on hand-set bodies.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/posture.h"
#include "humans_fixture.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class StepPlannerTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, 1.0f, 20};
        h = CreateHuman(&at, &identity, -1);
        ASSERT_NE(h, -1);
        Human* hu = &humans[h];
        hu->nearVehicleCount = 0;
        hu->torsoBasis = IdentityMat3();
        hu->torsoCentre = Vec3{20, 1.0f, 20};
        hu->moveMode = MOVE_SUPPORTED;
        // Both feet planted on their spots, with ground contact.
        for (int f = 0; f < 2; f++) {
            hu->feet[f].state = FOOT_PLANTED;
            hu->feet[f].liftTimer = 0;
            hu->bones[BONE_LEFT_FOOT + 3 * f].contactCount = 1;
            hu->bones[BONE_LEFT_FOOT + 3 * f].position = Spot(f);
            hip[f] = Vec3{20 + (f ? 0.09375f : -0.09375f), 0.9f, 20};
            ankle[f] = Vec3{hip[f].x, 0.1f, 20};
        }
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    // Where a foot stands for a still body at heading 0.
    static Vec3 Spot(int f) { return Vec3{20 + (f ? 0.09375f : -0.09375f), 0.05f, 20 - 0.03125f}; }

    int h = -1;
    Vec3 hip[2];
    Vec3 ankle[2];
};

TEST_F(StepPlannerTest, WhichFootStepsWhileStanding)
{
    struct Case
    {
        const char* name;
        Vec3 offset0, offset1;
        int32_t lift0, lift1;
        int wantState0, wantState1;
    } cases[] = {
        {"on the spots", {0, 0, 0}, {0, 0, 0}, 0, 0, FOOT_PLANTED, FOOT_PLANTED},
        {"right foot far", {0, 0, 0}, {0.2f, 0, 0}, 0, 0, FOOT_PLANTED, FOOT_STEPPING},
        {"equally far: the left", {0, 0, 0.2f}, {0, 0, 0.2f}, 0, 0, FOOT_STEPPING, FOOT_PLANTED},
        // Lift timers count down first, so 4 reads as 3 and 1 as 0.
        {"chosen foot just landed", {0.2f, 0, 0}, {0, 0, 0}, 4, 1, FOOT_PLANTED, FOOT_PLANTED},
        {"both just landed", {0.2f, 0, 0}, {0, 0, 0}, 4, 4, FOOT_STEPPING, FOOT_PLANTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        humans[h].bones[BONE_LEFT_FOOT].position = VecAdd(Spot(0), c.offset0);
        humans[h].bones[BONE_RIGHT_FOOT].position = VecAdd(Spot(1), c.offset1);
        humans[h].feet[0].liftTimer = c.lift0;
        humans[h].feet[1].liftTimer = c.lift1;
        PlanHumanSteps(h, hip, ankle);
        EXPECT_EQ(humans[h].feet[0].state, c.wantState0);
        EXPECT_EQ(humans[h].feet[1].state, c.wantState1);
        for (int f = 0; f < 2; f++) {
            if (humans[h].feet[f].state == FOOT_STEPPING) {
                EXPECT_EQ(humans[h].feet[f].stepProgress, 0.0f);
                ExpectVec3Near(humans[h].feet[f].strideOffset, 0, -0.8f, 0, 1e-6f);
            }
        }
    }
}

TEST_F(StepPlannerTest, APlantedFootWithoutGroundComesLooseOnThe30thTick)
{
    humans[h].bones[BONE_LEFT_FOOT].contactCount = 0;
    for (int t = 0; t < 29; t++)
        PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].feet[0].state, FOOT_PLANTED);
    EXPECT_EQ(humans[h].feet[0].plantWeight, 0.0f);
    PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].feet[0].state, FOOT_FREE);
    // The other foot's weight grew 0, 0.5, 1 and stays there.
    EXPECT_EQ(humans[h].feet[1].plantWeight, 1.0f);
}

TEST_F(StepPlannerTest, AFallenBodyLiesAndGetsUpWithTheCrouchControl)
{
    humans[h].torsoBasis.m[4] = 0.3f;
    humans[h].footContact = 1;
    humans[h].jumpCharge = 9;
    PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].moveMode, MOVE_LYING);
    EXPECT_EQ(humans[h].jumpCharge, 0);

    // Crouch held, both feet free: the foot nearer the torso steps.
    for (int f = 0; f < 2; f++)
        humans[h].bones[BONE_LEFT_FOOT + 3 * f].contactCount = 0;
    humans[h].feet[0].state = FOOT_FREE;
    humans[h].feet[1].state = FOOT_FREE;
    humans[h].bones[BONE_LEFT_FOOT].position = Vec3{21, 0.05f, 20};
    humans[h].controlFlags = 0x8;
    humans[h].torsoBasis.m[4] = 1.0f;
    PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].feet[0].state, FOOT_FREE);
    EXPECT_EQ(humans[h].feet[1].state, FOOT_STEPPING);
    // Ten upright ticks in a row stand it up.
    for (int t = 0; t < 8; t++)
        PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].moveMode, MOVE_LYING);
    PlanHumanSteps(h, hip, ankle);
    EXPECT_EQ(humans[h].moveMode, MOVE_SUPPORTED);
}

TEST_F(StepPlannerTest, SupportLegPushWeightAndPain)
{
    struct Case
    {
        const char* name;
        int32_t pain;
        float weight;
        int contact;
        Vec3 wantPush;   // hipTarget - hip for a still body and no spin
    } cases[] = {
        // Balance point 0.1 ahead along x and 1 above: p = (0.0375 - 0, 0.125)
        // at full weight; the push change is gained 3 times.
        {"full weight", 0, 1.0f, 1, {3 * 0.0375f, 3 * 0.125f, 0}},
        {"pain 30: no horizontal push", 30, 1.0f, 1, {0, 3 * 0.125f, 0}},
        {"no weight, contact: full lift", 0, 0.0f, 1, {0, 3 * 0.125f, 0}},
        {"no weight, no contact: quarter lift", 0, 0.0f, 0, {0, 0.25f * 3 * 0.125f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        humans[h].pain = c.pain;
        humans[h].bones[BONE_LEFT_FOOT].contactCount = c.contact;
        // The hip straight above the ankle: no stance offset.
        const Vec3 legHip{20, 0.9f, 20};
        const Vec3 legAnkle{20, 0.1f, 20};
        const Vec3 balance{20.1f, 2.0f, 20};
        Vec3 target;
        Vec3 spin;
        DriveSupportLeg(h, 0, &target, &spin, legHip, legAnkle, balance, IdentityMat3(), c.weight);
        ExpectVec3Near(spin, 0, 0, 0);
        const Vec3 push = VecSub(target, legHip);
        ExpectVec3Near(push, c.wantPush.x, c.wantPush.y, c.wantPush.z, 1e-5f);
    }
}

TEST_F(StepPlannerTest, ASwingLastsTwelveTicksAndAtRestDoesNotLift)
{
    HumanFoot* f = &humans[h].feet[0];
    f->state = FOOT_STEPPING;
    f->stepProgress = 0.0f;
    f->strideOffset = Vec3{0, -0.8f, 0.2f};
    const Mat3 heading = IdentityMat3();
    int ticks = 0;
    float highest = -1e9f;
    while (f->stepProgress < 1.0f && ticks < 50) {
        UpdateSwingFoot(h, 0, hip[0], heading);
        highest = std::fmax(highest, f->footTarget.y);
        ticks++;
    }
    EXPECT_EQ(ticks, 12);
    // At rest the path blends from the start to the end with no lift: it
    // never rises above its start (the hip plus the stride offset).
    EXPECT_LE(highest, hip[0].y - 0.8f + 1e-5f);
    EXPECT_EQ(f->plantWeight, 0.0f);
    // Ends on the ground under the aim point, 0.25 inside the hip's side.
    EXPECT_NEAR(f->footTarget.y, 0.0f, 1e-5f);
    EXPECT_NEAR(f->footTarget.x, 20 - 0.0234375f, 1e-5f);
    EXPECT_NEAR(f->footTarget.z, 20 - 0.03125f, 1e-5f);

    // Lying, a swing takes 20 ticks.
    humans[h].moveMode = MOVE_LYING;
    f->stepProgress = 0.0f;
    ticks = 0;
    while (f->stepProgress < 1.0f && ticks < 50) {
        UpdateSwingFoot(h, 0, hip[0], heading);
        ticks++;
    }
    EXPECT_EQ(ticks, 20);
}

// The path's height and depth mid-swing against the curve written out: the
// lift of the two inner control points (0.375 and 0.5 times the speed
// share), the stride lean along the heading's third row, and the landing
// point lowered by a quarter of the foot pitch's sine. At rest only the
// pitch term is left.
TEST_F(StepPlannerTest, MidSwingTheFootRisesWithTheBodysSpeedAndLandsByItsPitch)
{
    struct Case
    {
        float speed;   // balance velocity along x
        float pitch;
        float progress;
    };
    const Case cases[] = {
        {0.2f, 0.0f, 0.0f},   {0.2f, 0.4f, 0.3f}, {0.1f, -0.3f, 0.5f},
        {0.0f, 0.4f, 0.2f},   {0.2f, 0.6f, 0.8f},
    };
    const Mat3 heading = IdentityMat3();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " pitch " << c.pitch << " at " << c.progress);
        Human* hu = &humans[h];
        hu->balanceVelocity = Vec3{c.speed, 0, 0};
        hu->torsoRelativeVelocity = hu->balanceVelocity;
        hu->balanceStep = Vec3{0, 0, 0};
        HumanFoot* f = &hu->feet[0];
        f->state = FOOT_STEPPING;
        f->stepProgress = c.progress;
        f->pitch = c.pitch;
        f->strideOffset = Vec3{0, -0.8f, 0.2f};
        UpdateSwingFoot(h, 0, hip[0], heading);
        const float t = std::fmin(c.progress + 0.05f + 0.033333335f, 1.0f);
        const float u = 1.0f - t;
        const float bs = std::fmin(std::fmax(7.5f * c.speed - 0.125f, 0.0f), 1.0f);
        auto curve = [&](float p0, float p1, float p2, float p3) {
            return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        };
        const float endY = 0.0f - 0.25f * std::sin(c.pitch) - hip[0].y;   // flat ground at 0
        const float wantY = hip[0].y + curve(-0.8f, -0.8f + 0.375f * bs, endY + 0.5f * bs, endY);
        const float endZ = -0.03125f;
        const float wantZ = hip[0].z + curve(0.2f, 0.2f + 0.125f * bs, endZ, endZ);
        EXPECT_NEAR(f->footTarget.y, wantY, 1e-4f);
        EXPECT_NEAR(f->footTarget.z, wantZ, 1e-4f);
    }
}

// A free foot that touches ground beside a planted one is planted facing
// the way it points: a foot turned about the vertical by the heading t, as
// the support contact builds the frame it steers a planted foot to, is
// planted with heading t, in every quarter of the turn.
TEST_F(StepPlannerTest, AFreeFootIsPlantedFacingItsOwnHeading)
{
    for (float heading : {0.7f, 2.9f, -2.3f, -0.4f}) {
        SCOPED_TRACE(heading);
        TearDown();
        SetUp();
        humans[h].feet[1].state = FOOT_FREE;
        humans[h].bones[BONE_RIGHT_FOOT].rotation = AxisAngleMat3(Vec3{0, 1, 0}, heading);
        PlanHumanSteps(h, hip, ankle);
        EXPECT_EQ(humans[h].feet[1].state, FOOT_PLANTED);
        EXPECT_NEAR(humans[h].feet[1].plantHeading, heading, 1e-5f);
        EXPECT_EQ(humans[h].feet[1].liftTimer, 5);
    }
}

// Standing with the pelvis turned by a general yaw (rows (0.8, 0, -0.6),
// (0, 1, 0), (0.6, 0, 0.8)) and the balance point and the torso moving:
// centre = torso centre + 16 balance velocity + 8 relative velocity
// = (20.3 + 0.048 - 0.032, 19.6 - 0.032 + 0.012) = (20.316, 19.58); the
// side s = 0.09375 (0.8, -0.6) = (0.075, -0.05625) and the back
// b = 0.03125 (0.6, 0.8) = (0.01875, 0.025) put the left spot at
// centre - s - b = (20.22225, 19.61125) and the right at centre + s - b =
// (20.37225, 19.49875). One foot at a time is set off its spot in eight
// directions, none along an axis: 0.12 off it stays, 0.13 off it steps
// (the midpoint stays within 0.11 of the torso centre throughout), so a
// spot misplaced by more than about 0.0055 shows in some direction.
TEST_F(StepPlannerTest, TheStandingSpotsFollowATurnedPelvisAndTheMovingCentre)
{
    const Vec3 spot[2] = {{20.22225f, 0.05f, 19.61125f}, {20.37225f, 0.05f, 19.49875f}};
    for (int f = 0; f < 2; f++) {
        for (float radius : {0.12f, 0.13f}) {
            for (int k = 0; k < 8; k++) {
                const float angle = 0.17f + 0.7853982f * (float)k;
                SCOPED_TRACE(testing::Message() << "foot " << f << " off " << radius << " at " << angle);
                TearDown();
                SetUp();
                Human* hu = &humans[h];
                hu->bones[BONE_PELVIS].rotation = Mat3{{0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f}};
                hu->torsoCentre = Vec3{20.3f, 1.0f, 19.6f};
                hu->balanceVelocity = Vec3{0.003f, 0.0f, -0.002f};
                hu->torsoRelativeVelocity = Vec3{-0.004f, 0.0f, 0.0015f};
                hu->bones[BONE_LEFT_FOOT + 3 * f].position =
                    VecAdd(spot[f], Vec3{radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
                hu->bones[BONE_LEFT_FOOT + 3 * (1 - f)].position = spot[1 - f];
                PlanHumanSteps(h, hip, ankle);
                EXPECT_EQ(hu->feet[f].state, radius < 0.125f ? FOOT_PLANTED : FOOT_STEPPING);
                EXPECT_EQ(hu->feet[1 - f].state, FOOT_PLANTED);
            }
        }
    }
}

} // namespace
