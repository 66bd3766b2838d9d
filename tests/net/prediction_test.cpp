// The local view prediction: a fresh start on the head bone, the damped
// follow (its first step and its direction), the yaw difference across pi,
// the vehicle turn, a decayed basis, and the aim pull with its strength,
// its limit and the cases without it.
#include <gtest/gtest.h>

#include <cmath>

#include "identity_rotation.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/items_reset.h"
#include "net/net_reset.h"
#include "net/prediction.h"
#include "net/render_interpolation.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int HUMAN = 5;
constexpr int SLOT = 12;

Mat3 TurnedAboutY(float angle)
{
    Mat3 m = IDENTITY;
    const Vec3 y{0, 1, 0};
    ZDRotateAndNormalizeMat3(&m, &y, angle);
    return m;
}

float SpinLength(const TickView& v)
{
    return std::sqrt(v.spin.x * v.spin.x + v.spin.y * v.spin.y + v.spin.z * v.spin.z);
}

float AngleBetween(const Mat3& a, const Mat3& b)
{
    Vec3 axis;
    return ViewTurnBetween(&a, &b, &axis);
}

class PredictionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSimState();
        ResetHumansState();
        ResetItemsState();
        ResetVehicleTables();
        ResetNetState();
        SetupBoneTemplates();
        localPlayer = 0;
        players[0].inUse = 1;
        players[0].humanIndex = HUMAN;
        humans[HUMAN].inUse = 1;
        humans[HUMAN].vehicleIndex = -1;
        Pose(IDENTITY, 0.0f);
    }
    void TearDown() override
    {
        ResetSimState();
        ResetHumansState();
        ResetNetState();
    }
    // The human in SLOT: pelvis at (1, 2, 3) under r, the other bones at rest.
    static void Pose(const Mat3& r, float weight)
    {
        TickHuman* t = &tickStates[SLOT].humans[HUMAN];
        t->inUse = 1;
        t->bones[0].position = Vec3{1, 2, 3};
        t->bones[0].worldRotation = r;
        for (int b = 1; b < TICK_BONES; b++)
            t->bones[b].localRotation = IDENTITY;
        t->viewWeight = weight;
    }
    static TickView& View() { return tickStates[SLOT].view; }
};

TEST_F(PredictionTest, NoLocalHumanOnlyCopiesThePreviousView)
{
    tickStates[SLOT - 1].view.eye = Vec3{7, 8, 9};
    tickStates[SLOT - 1].view.spin = Vec3{0, 0.25f, 0};
    for (int which = 0; which < 2; which++) {
        viewHuman = HUMAN;
        if (which == 0)
            localPlayer = -1;
        else
            players[0].humanIndex = -1;
        ExtrapolateTickState(SLOT);
        EXPECT_EQ(viewHuman, -1);
        EXPECT_FLOAT_EQ(View().eye.y, 8.0f);
        EXPECT_FLOAT_EQ(View().spin.y, 0.25f);
        EXPECT_FLOAT_EQ(View().basis.m[0], 0.0f);
    }
    // Slot 0 continues from slot 63.
    tickStates[63].view.eye = Vec3{4, 4, 4};
    ExtrapolateTickState(0);
    EXPECT_FLOAT_EQ(tickStates[0].view.eye.x, 4.0f);
}

TEST_F(PredictionTest, ANewHumanStartsOnTheHeadBone)
{
    const Mat3 turn = TurnedAboutY(0.3f);
    Pose(turn, 0.0f);
    tickStates[SLOT - 1].view.eye = Vec3{100, 100, 100};
    tickStates[SLOT - 1].view.spin = Vec3{1, 0, 0};
    ExtrapolateTickState(SLOT);
    const TickBone& head = tickStates[SLOT].humans[HUMAN].bones[BONE_HEAD];
    Vec3 rest = BoneRestOffset(BONE_HEAD);
    Vec3 offset;
    ZDMultiplyVec3Mat3(&offset, &rest, &turn);
    EXPECT_NEAR(head.position.x, 1 + offset.x, 1e-4f);
    EXPECT_NEAR(head.position.y, 2 + offset.y, 1e-4f);
    EXPECT_NEAR(head.position.z, 3 + offset.z, 1e-4f);
    EXPECT_FLOAT_EQ(View().eye.x, head.position.x);
    EXPECT_FLOAT_EQ(View().eye.y, head.position.y);
    EXPECT_LT(SpinLength(View()), 1e-6f);
    EXPECT_LT(AngleBetween(View().basis, turn), 1e-3f);
    EXPECT_EQ(viewHuman, HUMAN);
}

// From rest, a follow angle a gives a spin of a x 0.125 x 0.5 and the basis
// turns that far toward the target; repeated, it settles on the target.
TEST_F(PredictionTest, TheBasisFollowsThroughADampedSpin)
{
    viewHuman = HUMAN;
    tickStates[SLOT - 1].view.basis = TurnedAboutY(0.8f);
    tickStates[SLOT - 1].view.eye = Vec3{1, 0, 3};
    ExtrapolateTickState(SLOT);
    EXPECT_NEAR(SpinLength(View()), 0.05f, 1e-4f);
    EXPECT_NEAR(std::fabs(View().spin.y), 0.05f, 1e-4f);
    EXPECT_NEAR(AngleBetween(IDENTITY, View().basis), 0.75f, 1e-3f);
    const float headY = tickStates[SLOT].humans[HUMAN].bones[BONE_HEAD].position.y;
    EXPECT_NEAR(View().eye.y, headY * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(View().eye.x, 1.0f);

    for (int i = 0; i < 400; i++) {
        tickStates[SLOT - 1].view = View();
        ExtrapolateTickState(SLOT);
    }
    EXPECT_LT(AngleBetween(IDENTITY, View().basis), 1e-3f);
    EXPECT_NEAR(View().eye.y, headY, 1e-4f);
}

// The first step of the follow shows the target's turn: a x 0.0625.
TEST_F(PredictionTest, TheInputTurnsTheTarget)
{
    struct Case
    {
        const char* what;
        int32_t vehicle;
        float axis4, axis5, axis8, viewA, viewB, viewC;
        float turn;
    };
    const Case cases[] = {
        {"at rest", -1, 0.5f, 0, 0, 0.5f, 0, 0, 0.0f},
        {"look yaw ahead", -1, 0.5f, 0, 0, 0.2f, 0, 0, 0.3f},
        {"turn across pi", -1, 0.5f, 0, 3.1f, 0, 0, -3.1f, 0.5f - 0.0831853f},
        {"turn across pi the other way", -1, 0.5f, 0, -3.1f, 0, 0, 3.1f, 0.5f + 0.0831853f},
        {"in a vehicle, yaw", 0, 0.4f, 0, 0, 0, 0, 0, 0.4f},
        {"in a vehicle, pitch", 0, 0, 0.3f, 0, 0, 0.1f, 0, 0.2f},
        {"pitch on foot changes nothing", -1, 0, 0.3f, 0, 0, 0.1f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        humans[HUMAN].vehicleIndex = c.vehicle;
        players[0].inputs[4] = c.axis4;
        players[0].inputs[5] = c.axis5;
        players[0].inputs[8] = c.axis8;
        TickHuman* t = &tickStates[SLOT].humans[HUMAN];
        t->viewAngleA = c.viewA;
        t->viewAngleB = c.viewB;
        t->viewAngleC = c.viewC;
        ExtrapolateTickState(SLOT);
        EXPECT_NEAR(SpinLength(View()), c.turn * 0.0625f, 2e-5f) << c.what;
    }
}

// Two rotations about different axes: the turn the follow applies (the
// axis and angle turned by, as the spin turns the basis) takes the current
// basis onto the target. About one axis alone the cross terms of the
// quaternion product vanish, so only such a pair shows their order.
TEST_F(PredictionTest, TheTurnBetweenTwoRotationsAboutDifferentAxesReachesTheTarget)
{
    auto turned = [](Mat3 m, const Vec3& axis, float angle) {
        ZDRotateAndNormalizeMat3(&m, &axis, angle);
        return m;
    };
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Mat3 target = turned(turned(turned(IDENTITY, x, 0.7f), z, -0.4f), y, 1.1f);
    const Mat3 current = turned(turned(IDENTITY, z, 0.9f), x, -0.3f);

    Vec3 axis;
    const float angle = ViewTurnBetween(&target, &current, &axis);
    // The angle from the trace of the relative rotation, whatever the
    // order of the product.
    float trace = 0;
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            trace += target.m[i * 3 + k] * current.m[i * 3 + k];
    EXPECT_NEAR(angle, std::acos((trace - 1.0f) * 0.5f), 1e-4f);
    EXPECT_NEAR(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z, 1.0f, 1e-5f);

    const Mat3 reached = turned(current, axis, angle);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(reached.m[i], target.m[i], 1e-4f) << "element " << i;
    // The way back is the same axis the other way round.
    Vec3 back;
    EXPECT_NEAR(ViewTurnBetween(&current, &target, &back), angle, 1e-5f);
    EXPECT_NEAR(back.x, -axis.x, 1e-5f);
    EXPECT_NEAR(back.y, -axis.y, 1e-5f);
    EXPECT_NEAR(back.z, -axis.z, 1e-5f);
}

TEST_F(PredictionTest, ADecayedBasisIsReplacedByTheIdentity)
{
    viewHuman = HUMAN;
    Pose(TurnedAboutY(1.0f), 0.0f);   // the head bone is not used then
    ExtrapolateTickState(SLOT);
    EXPECT_LT(AngleBetween(IDENTITY, View().basis), 1e-4f);
    EXPECT_LT(SpinLength(View()), 1e-6f);
}

TEST_F(PredictionTest, TheAimPullsAnUprightViewOnFoot)
{
    struct Case
    {
        const char* what;
        float weight;
        int32_t vehicle;
        bool upsideDown;
        float aimYaw;
        float turned;   // how far the basis turns toward the aim
        float aimPitch = 0.0f, lookPitch = 0.0f;   // the pitch of the aim is theirs summed
    };
    const Case cases[] = {
        {"large error: limited to pi/8", 1.0f, -1, false, 2.0f, 0.39269908f},
        {"small error: half of it", 1.0f, -1, false, 0.2f, 0.1f},
        {"half weight", 0.5f, -1, false, 0.2f, 0.05f},
        {"half weight, large error", 0.5f, -1, false, 2.0f, 0.19634954f},
        {"no weight", 0.0f, -1, false, 2.0f, 0.0f},
        {"in a vehicle", 1.0f, 0, false, 2.0f, 0.0f},
        {"upside down", 1.0f, -1, true, 2.0f, 0.0f},
        {"aim pitch: half of it", 1.0f, -1, false, 0.0f, 0.1f, 0.2f},
        {"aim pitch and look pitch add", 1.0f, -1, false, 0.0f, 0.1f, 0.1f, 0.1f},
        {"aim pitch, large error: limited to pi/8", 1.0f, -1, false, 0.0f, 0.39269908f, 1.2f},
    };
    for (const Case& c : cases) {
        SetUp();
        const Mat3 head = c.upsideDown ? Mat3{{1, 0, 0, 0, -1, 0, 0, 0, -1}} : IDENTITY;
        Pose(head, c.weight);
        humans[HUMAN].vehicleIndex = c.vehicle;
        players[0].inputs[5] = c.lookPitch;
        players[0].inputs[6] = c.aimYaw;
        players[0].inputs[7] = c.aimPitch;
        ExtrapolateTickState(SLOT);
        EXPECT_NEAR(AngleBetween(head, View().basis), c.turned, 1e-3f) << c.what;
        if (c.aimPitch != 0.0f) {
            // A pitch turns the view about its side axis alone.
            EXPECT_NEAR(View().basis.m[0], 1.0f, 1e-4f) << c.what;
            EXPECT_NEAR(View().basis.m[1], 0.0f, 1e-4f) << c.what;
            EXPECT_NEAR(View().basis.m[2], 0.0f, 1e-4f) << c.what;
        } else if (c.turned > 0) {
            const Mat3 aim = TurnedAboutY(c.aimYaw);
            EXPECT_NEAR(AngleBetween(aim, View().basis), c.aimYaw - c.turned, 1e-3f) << c.what;
        }
    }
}

}  // namespace

namespace {

// A game reset moves the serial: the view starts again on the head bone
// even though the local human kept its index.
TEST_F(PredictionTest, AnotherGameStartsTheViewAfresh)
{
    viewHuman = HUMAN;
    tickStates[SLOT - 1].view.basis = TurnedAboutY(0.8f);
    tickStates[SLOT - 1].view.spin = Vec3{0, 0.3f, 0};
    ExtrapolateTickState(SLOT);
    EXPECT_GT(SpinLength(View()), 0.1f);
    gameSerial += 1;
    ExtrapolateTickState(SLOT);
    EXPECT_LT(SpinLength(View()), 1e-6f);
    EXPECT_LT(AngleBetween(IDENTITY, View().basis), 1e-4f);
    EXPECT_EQ(viewHuman, HUMAN);
}

}  // namespace
