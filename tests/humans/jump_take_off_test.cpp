// The jump take-off: speeds by charge, the launch velocities and spin, the
// end state, and a whole jump on flat ground with the real physics step.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "humans/human_tick.h"
#include "humans/jump_take_off.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/entity_delete.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class JumpTakeOffTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    // A human standing in the rest pose with its pelvis at height y, ready
    // to launch: mode 3 with the given charge.
    int MakeReady(float y, int32_t charge)
    {
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, y, 20};
        const int h = CreateHuman(&at, &identity, -1);
        EXPECT_NE(h, -1);
        humans[h].nearVehicleCount = 0;
        UpdateTorsoMotion(h);
        humans[h].moveMode = MOVE_JUMP_TAKE_OFF;
        humans[h].jumpCharge = charge;
        humans[h].feet[0].state = FOOT_PLANTED;
        humans[h].feet[1].state = FOOT_PLANTED;
        return h;
    }
};

TEST(JumpTakeOffSpeedTest, TheChargeChoosesTheSpeed)
{
    const struct
    {
        int32_t charge;
        float speed;
    } cases[] = {{0, 0.033333335f}, {7, 0.033333335f}, {8, 0.05f},        {15, 0.05f},
                 {16, 0.06666667f}, {23, 0.06666667f}, {24, 0.083333336f}, {32, 0.083333336f}};
    for (const auto& c : cases)
        EXPECT_EQ(JumpTakeOffSpeed(c.charge), c.speed) << c.charge;
}

TEST_F(JumpTakeOffTest, APlantedFootIsTurnedTowardTheHeadingNotAwayFromIt)
{
    // The body stands turned away from its heading; each planted foot's
    // ankle drive must turn the foot the way the heading lies, about the
    // world's up axis, whichever side the heading is on.
    const float turns[] = {0.3f, -0.22f};
    for (float turn : turns) {
        const Mat3 facing = HeadingMat3(0.45f);
        const Vec3 at{20, 5.0f, 20};
        const int h = CreateHuman(&at, &facing, -1);
        ASSERT_NE(h, -1);
        humans[h].nearVehicleCount = 0;
        humans[h].yaw = 0.45f + turn;
        UpdateTorsoMotion(h);
        humans[h].moveMode = MOVE_JUMP_TAKE_OFF;
        humans[h].jumpCharge = 12;
        humans[h].feet[0].state = FOOT_PLANTED;
        humans[h].feet[1].state = FOOT_PLANTED;
        humans[h].feet[0].pitch = -0.15f;
        humans[h].feet[1].pitch = -0.35f;
        JumpTakeOff(h);
        for (int foot : {BONE_LEFT_FOOT, BONE_RIGHT_FOOT}) {
            // The joint solver spins the child against its parent toward
            // the negated drive, and a spin about +y turns a heading frame
            // toward a larger yaw: the drive about y opposes the turn.
            const Vec3 drive = jointRows[humans[h].bones[foot].jointIndex].direction;
            EXPECT_LT(drive.y * turn, 0.0f) << "turn " << turn << " foot " << foot;
            EXPECT_NEAR(drive.y, -turn, 0.01f) << "turn " << turn << " foot " << foot;
        }
        DeleteHuman(h);
    }
}

TEST_F(JumpTakeOffTest, WithoutMouseMotionEveryBoneGetsTheSameVelocity)
{
    const int h = MakeReady(5.0f, 24);
    humans[h].torsoVelocity = Vec3{0.05f, -0.01f, -0.02f};
    humans[h].gaitPhase = 0.0f;
    JumpTakeOff(h);
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const RigidBody& body = rigidBodies[humans[h].bones[b].bodyIndex];
        ExpectVec3Near(body.velocity, 0.05f, 0.083333336f, -0.02f);
        ExpectVec3Near(body.angularVelocity, 0, 0, 0);
        ExpectVec3Near(body.angularMomentum, 0, 0, 0);
    }
    EXPECT_EQ(humans[h].moveMode, MOVE_UNSUPPORTED);
    EXPECT_EQ(humans[h].feet[0].state, FOOT_FREE);
    EXPECT_EQ(humans[h].feet[1].state, FOOT_FREE);
    EXPECT_EQ(humans[h].leadFoot, 1);
    EXPECT_EQ(humans[h].jumpCharge, 0);
    EXPECT_EQ(humans[h].gaitPhase, 1.5707964f);
    EXPECT_EQ(humans[h].feet[0].stepProgress, 0.125f);
    // The torso's vertical velocity moves three times the gap toward u.
    EXPECT_NEAR(humans[h].torsoVelocity.y, -0.01f + 3.0f * (0.083333336f + 0.01f), 1e-6f);
}

// Held items rise with the body by the torso's own gap to the take-off
// speed as it stood before the torso's smoothing closes three times that
// gap: taken after it, a rising torso would throw its items down.
TEST_F(JumpTakeOffTest, HeldItemsRiseByTheTorsosGapBeforeItsSmoothing)
{
    const int h = MakeReady(5.0f, 17);
    const float u = 0.06666667f;
    const float torsoY = 0.028f;
    humans[h].torsoVelocity = Vec3{-0.03f, torsoY, 0.045f};
    const Mat3 identity = IdentityMat3();
    const float inertia[3] = {1, 1, 1};
    // The right hand holds two items (only the first rises), the left one.
    const struct { int item; int slot; Vec3 velocity; float rise; } held[] = {
        {4, SLOT_RIGHT_HAND, Vec3{0.11f, -0.042f, 0.3f}, u - torsoY},
        {9, SLOT_RIGHT_HAND, Vec3{0.02f, 0.013f, -0.05f}, 0.0f},
        {6, SLOT_LEFT_HAND, Vec3{-0.2f, 0.071f, 0.08f}, u - torsoY},
    };
    for (const auto& c : held) {
        const Vec3 at{21, 5, 20};
        items[c.item].inUse = 1;
        items[c.item].type = 3;
        items[c.item].rotation = identity;
        items[c.item].bodyIndex = CreateRigidBody(BODY_ITEM, &at, &identity, &c.velocity, 1, inertia);
        ASSERT_NE(items[c.item].bodyIndex, -1);
        HumanSlot& slot = humans[h].slots[c.slot];
        slot.items[slot.count++] = c.item;
    }
    JumpTakeOff(h);
    EXPECT_NEAR(humans[h].torsoVelocity.y, torsoY + 3.0f * (u - torsoY), 1e-6f);
    for (const auto& c : held) {
        const Vec3 v = rigidBodies[items[c.item].bodyIndex].velocity;
        EXPECT_NEAR(v.y, c.velocity.y + c.rise, 1e-6f) << c.item;
        EXPECT_EQ(v.x, c.velocity.x) << c.item;
        EXPECT_EQ(v.z, c.velocity.z) << c.item;
    }
}

TEST_F(JumpTakeOffTest, MouseSpinIsClampedAndGivenAsMomentumTheBodiesTurnBack)
{
    const int h = MakeReady(5.0f, 8);
    humans[h].yaw = 0.0f;
    humans[h].jumpSpin[0] = 0.9f;
    humans[h].jumpSpin[1] = -2.0f;
    JumpTakeOff(h);
    EXPECT_EQ(humans[h].jumpSpin[0], 0.5f);
    EXPECT_EQ(humans[h].jumpSpin[1], -0.75f);
    // Heading 0: the side axis is x and the up axis y.
    const Vec3 spin{0.125f * 0.5f, 0.125f * -0.75f, 0.0f};
    Vec3 centre{0, 0, 0};
    float mass = 0.0f;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        centre = VecAdd(centre, VecScale(humans[h].bones[b].position, humans[h].bones[b].mass));
        mass += humans[h].bones[b].mass;
    }
    centre = VecScale(centre, 1.0f / mass);
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        const RigidBody& body = rigidBodies[humans[h].bones[b].bodyIndex];
        ExpectVec3Near(body.angularVelocity, spin.x, spin.y, spin.z);
        // The body's own conversion of momentum to spin gives the spin back.
        Vec3 back;
        ComputeAngularVelocity(&back, &body.angularMomentum, &body.rotation, body.inverseInertia);
        ExpectVec3Near(back, spin.x, spin.y, spin.z, 1e-5f);
        const Vec3 want = VecAdd(Vec3{humans[h].torsoVelocity.x, 0.05f, humans[h].torsoVelocity.z},
                                 VecCross(VecSub(body.position, centre), spin));
        ExpectVec3Near(body.velocity, want.x, want.y, want.z, 1e-5f);
    }
}

TEST_F(JumpTakeOffTest, AJumpLeavesTheGround)
{
    isHost = 1;
    // The rest pose stands with its feet near the ground.
    float lowest = 1e9f;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        lowest = std::fmin(lowest, BoneRestOffset(b).y);
    const float standY = -lowest + 0.05f;
    const Mat3 identity = IdentityMat3();
    const Vec3 at{20, standY, 20};
    const int h = CreateHuman(&at, &identity, -1);
    ASSERT_NE(h, -1);
    StepPhysics();
    gameTick++;
    const float startY = humans[h].bones[BONE_PELVIS].position.y;
    // Charge for 24 ticks, then release with both feet planted.
    humans[h].moveMode = MOVE_SUPPORTED;
    for (int t = 0; t < 24; t++) {
        humans[h].controlFlags = 0x4;
        humans[h].moveMode = MOVE_SUPPORTED;
        humans[h].feet[0].state = FOOT_PLANTED;
        humans[h].feet[1].state = FOOT_PLANTED;
        StepPhysics();
        gameTick++;
    }
    EXPECT_GT(humans[h].jumpCharge, 0);
    humans[h].controlFlags = 0;
    bool launched = false;
    float highest = -1e9f;
    for (int t = 0; t < 30; t++) {
        if (!launched) {
            humans[h].feet[0].state = FOOT_PLANTED;
            humans[h].feet[1].state = FOOT_PLANTED;
            humans[h].feet[0].plantWeight = 0.0f;
        }
        StepPhysics();
        gameTick++;
        if (humans[h].jumpCharge == 0 && humans[h].moveMode == MOVE_UNSUPPORTED)
            launched = true;
        highest = std::fmax(highest, humans[h].bones[BONE_PELVIS].position.y);
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            ASSERT_TRUE(IsFiniteVec3(rigidBodies[humans[h].bones[b].bodyIndex].position));
    }
    EXPECT_TRUE(launched);
    EXPECT_GT(highest, startY + 0.05f);
}

// In the take-off a loose foot is drawn from its stride offset up under
// the hip, to 0.375 below it: a leg reaching that short (or on its way
// there) is driven to bend its knee at full speed, while a stride still
// reaching past the leg's length keeps the knee straight.
TEST_F(JumpTakeOffTest, ALooseFootIsTuckedUpUnderTheHip)
{
    const struct {
        float progress;   // before this tick's step of 1/8
        Vec3 stride;
        bool bends;
    } cases[] = {
        {0.875f, Vec3{0.2f, -0.9f, 0.1f}, true},   // tucked
        {0.0f, Vec3{0.0f, -0.95f, 0.0f}, true},    // just lifted, short of the leg's length
        {0.0f, Vec3{0.0f, -1.2f, 0.0f}, false},    // just lifted, past it
    };
    for (const auto& c : cases) {
        const int h = MakeReady(5.0f, 12);
        humans[h].feet[0].state = FOOT_FREE;
        humans[h].feet[0].stepProgress = c.progress;
        humans[h].feet[0].strideOffset = c.stride;
        JumpTakeOff(h);
        const float knee = VecLength(jointRows[humans[h].bones[BONE_LEFT_SHIN].jointIndex].direction);
        if (c.bends)
            EXPECT_NEAR(knee, 0.7853982f, 1e-4f) << c.progress << " " << c.stride.y;
        else
            EXPECT_LT(knee, 0.05f) << c.progress << " " << c.stride.y;
        DeleteHuman(h);
    }
}

// Planted feet brake the torso's drift: the hip drives that a drift along
// x or z asks for turn the legs the other way from the ones a balance point
// off to that same side asks for.
TEST_F(JumpTakeOffTest, PlantedLegsBrakeADriftAsABalancePointBehindItWould)
{
    auto thighDrives = [&](const Vec3& drift, const Vec3& balanceAhead, Vec3 out[2]) {
        const int h = MakeReady(5.0f, 12);
        humans[h].bones[BONE_LEFT_FOOT].contactCount = 1;
        humans[h].bones[BONE_RIGHT_FOOT].contactCount = 1;
        humans[h].torsoVelocity = drift;
        humans[h].balanceVelocity = Vec3{0, 0, 0};
        humans[h].balancePoint = VecAdd(humans[h].torsoCentre, balanceAhead);
        JumpTakeOff(h);
        out[0] = jointRows[humans[h].bones[BONE_LEFT_THIGH].jointIndex].direction;
        out[1] = jointRows[humans[h].bones[BONE_RIGHT_THIGH].jointIndex].direction;
        DeleteHuman(h);
    };
    const Vec3 zero{0, 0, 0};
    const Vec3 sides[] = {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{-1, 0, 0}};
    for (const Vec3& side : sides) {
        Vec3 still[2], drifting[2], pulled[2];
        thighDrives(zero, zero, still);
        thighDrives(VecScale(side, 0.01f), zero, drifting);
        thighDrives(zero, VecScale(side, 0.05f), pulled);
        for (int leg = 0; leg < 2; leg++) {
            const Vec3 byDrift = VecSub(drifting[leg], still[leg]);
            const Vec3 byBalance = VecSub(pulled[leg], still[leg]);
            SCOPED_TRACE(testing::Message() << "side " << side.x << " " << side.z << " leg " << leg);
            EXPECT_GT(VecLength(byDrift), 1e-3f);
            EXPECT_GT(VecLength(byBalance), 1e-3f);
            EXPECT_LT(VecDot(byDrift, byBalance), 0.0f);
        }
    }
}

} // namespace
