// The on-foot handler's branches, limits and movement mode, with and
// without the inverted mouse.
#include <cmath>

#include "controls/aiming.h"
#include "foundation/scancodes.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "controls_fixture.h"
#include "foundation/settings_values.h"
#include "items/item.h"

namespace {

constexpr int DOOR = 50;

} // namespace

TEST_F(ControlsTest, DefaultBranchTurnsTheAimAndSwingsWithEitherMouseSense)
{
    for (int invert = 0; invert <= 1; invert++) {
        SetUp();
        invertMouse = invert;
        const float s = invert ? -1.0f : 1.0f;
        Step(512, 256);
        const float* in = P().inputs;
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_YAW], 1.0f);
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_PITCH], s * 0.5f);
        EXPECT_FLOAT_EQ(P().aimInputs[PLAYER_AIM_SWING_X], 0.9375f * 0.5f);
        EXPECT_FLOAT_EQ(P().aimInputs[PLAYER_AIM_SWING_Y], s * 0.9375f * 0.25f);
        EXPECT_EQ(P().controlFlags & PLAYER_CONTROL_FREE_LOOK, 0);
    }
    invertMouse = 0;
}

TEST_F(ControlsTest, FreeLookMovesOnlyThePendingAnglesAndKeepsTheAimInTheWorld)
{
    invertMouse = 1;
    P().inputs[PLAYER_INPUT_AIM_YAW] = 0.5f;
    Step();
    Step(512, 256, MOUSE_RIGHT);
    const float* in = P().inputs;
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_YAW], 1.0f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_PITCH], -0.5f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_YAW], 0.5f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_PITCH], 0.0f);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FREE_LOOK);
    // The body turns by 0.25: the offset makes up for it.
    H().turnAngle += 0.25f;
    Step(0, 0, MOUSE_RIGHT);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_YAW], 0.25f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_YAW], 1.0f);
    // Released: the pending angles drain an eighth a frame.
    Step();
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_YAW], 0.25f + 0.125f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_YAW], 0.875f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_PITCH], -0.0625f);
    EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_PITCH], -0.4375f);
    invertMouse = 0;
}

TEST_F(ControlsTest, AimBranchIsFinerAndMovesTheLookPitchWithoutTheLeftButton)
{
    for (int invert = 0; invert <= 1; invert++) {
        SetUp();
        invertMouse = invert;
        mouseLookScale = invert ? -1.0f / 512.0f : 1.0f / 512.0f;
        const float s = invert ? -1.0f : 1.0f;
        Hold(60, 1);   // the aim branch needs something in the hand
        Press(SCANCODE_Q);
        Step();
        Step(2048, 256);
        const float* in = P().inputs;
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_YAW], 1.0f);
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_PITCH], 0.0f);
        EXPECT_FLOAT_EQ(P().lookPitchTarget, s * 0.5f);
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_PENDING_PITCH], s * 0.0625f);
        // With the left button the aim pitch moves directly (no fire: the
        // press began in aim mode).
        Step(0, 512, MOUSE_LEFT);
        EXPECT_FLOAT_EQ(in[PLAYER_INPUT_AIM_PITCH], s * 0.5f);
        EXPECT_FLOAT_EQ(P().lookPitchTarget, s * 0.5f);
        EXPECT_EQ(P().controlFlags & PLAYER_CONTROL_FIRE, 0);
        EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_AIM);
        // The look pitch stops at a quarter turn.
        Step(0, 100000);
        EXPECT_FLOAT_EQ(P().lookPitchTarget, s * 1.5707964f);
    }
    invertMouse = 0;
    mouseLookScale = 1.0f / 512.0f;
}

// However the aim is steered, a turn of the body since the last frame is
// taken off the aim offset, so the aim keeps pointing where it did.
TEST_F(ControlsTest, EveryBranchTakesTheBodysTurnOffTheAim)
{
    enum { BARE_HANDS, HELD_NOT_AIMING, AIMING };
    for (int branch : {BARE_HANDS, HELD_NOT_AIMING, AIMING}) {
        SetUp();
        if (branch != BARE_HANDS)
            Hold(60, 1);
        if (branch == AIMING)
            Press(SCANCODE_Q);
        Step();
        ASSERT_EQ(aimMode, branch == AIMING ? 1 : 0);
        P().inputs[PLAYER_INPUT_AIM_YAW] = 0.5f;
        H().turnAngle += 0.25f;
        Step();
        EXPECT_FLOAT_EQ(P().inputs[PLAYER_INPUT_AIM_YAW], 0.25f) << "branch " << branch;
        EXPECT_FLOAT_EQ(P().inputs[PLAYER_INPUT_AIM_BASE_SEEN], H().turnAngle) << "branch " << branch;
    }
}

TEST_F(ControlsTest, AFlickCannotPushTheAimPastItsLimits)
{
    Step(1000000, -1000000);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_YAW], AIM_YAW_LIMIT);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_PITCH], -AIM_PITCH_LIMIT);
    Step(0, 0, MOUSE_RIGHT);
    Step(-1000000, 1000000, MOUSE_RIGHT);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_PENDING_YAW], -AIM_YAW_LIMIT);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_PENDING_PITCH], AIM_PITCH_LIMIT);
}

TEST_F(ControlsTest, TheWheelStepsTheMovementModeAndItsZoom)
{
    struct Case
    {
        int wheel, mode;
        float target;
    };
    const Case cases[] = {{1, 1, 0.0625f}, {5, 2, 0.5f}, {-1, 1, 0.0625f}, {-7, 0, 0.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        mouseWheel = c.wheel;
        Step();
        EXPECT_EQ(P().moveMode, c.mode) << c.wheel;
        EXPECT_EQ(P().zoomTarget, c.target) << c.wheel;
        EXPECT_EQ(mouseWheel, 0);
    }
    // From run to aim the zoom closes a sixteenth of the distance a frame.
    SetUp();
    mouseWheel = 5;
    Step();
    EXPECT_FLOAT_EQ(P().zoom, 0.5f * 0.0625f);
}

TEST_F(ControlsTest, ComingOnFootSeedsTheAimFromTheBody)
{
    H().pitch = 0.3f;
    H().turnAngle = 1.0f;
    P().inputs[PLAYER_INPUT_AIM_YAW] = 0.7f;
    P().inputs[PLAYER_INPUT_DOOR_ANGLE] = 2.0f;
    P().prevControlMode = 2;
    Step();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_PITCH], 0.3f);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_BASE_SEEN], 1.0f);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_YAW], 0.7f);   // kept
    EXPECT_EQ(P().inputs[PLAYER_INPUT_DOOR_ANGLE], 0.0f);
}

TEST_F(ControlsTest, TakingADoorSetsItsAngleOnceAndTheMouseSwingsIt)
{
    Hold(DOOR, ITEM_DOOR);
    const float a = 0.5f;
    items[DOOR].rotation.m[0] = std::cos(a);
    items[DOOR].rotation.m[2] = std::sin(a);
    items[DOOR].rotation.m[4] = 1.0f;
    Step();
    EXPECT_FLOAT_EQ(P().inputs[PLAYER_INPUT_DOOR_ANGLE], a);
    EXPECT_EQ(P().lastHeldItem, DOOR);
    // The mouse turns the door, not the aim.
    Step(400, 0);
    const float mx = 400.0f * 1.25f / 1024.0f;
    const float target = std::atan2(std::sin(a) + std::sin(0.0f) * mx, std::cos(a) + std::cos(0.0f) * mx);
    EXPECT_FLOAT_EQ(P().inputs[PLAYER_INPUT_DOOR_ANGLE], target);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_YAW], 0.0f);
    // A huge swing stops a quarter turn from the door's present yaw.
    Step(0, -100000);
    EXPECT_FLOAT_EQ(P().inputs[PLAYER_INPUT_DOOR_ANGLE], a - 1.5707964f);
}

TEST_F(ControlsTest, OnFootKeysAndBits)
{
    struct Case
    {
        int scancode;
        int32_t bit;
    };
    const Case cases[] = {
        {SCANCODE_SPACE, PLAYER_CONTROL_SPACE}, {SCANCODE_LCTRL, PLAYER_CONTROL_CROUCH},
        {SCANCODE_LSHIFT, PLAYER_CONTROL_SECOND_HAND}, {SCANCODE_E, PLAYER_CONTROL_USE},
        {SCANCODE_R, PLAYER_CONTROL_RELOAD}, {SCANCODE_F, PLAYER_CONTROL_SWAP},
        {SCANCODE_DELETE, PLAYER_CONTROL_DELETE}, {SCANCODE_Z, PLAYER_CONTROL_HANG},
    };
    for (const Case& c : cases) {
        Press(c.scancode);
        Step();
        EXPECT_EQ(P().controlFlags & ~PLAYER_CONTROL_FIRE, c.bit) << c.scancode;
        Release(c.scancode);
        Step();
        EXPECT_EQ(P().controlFlags, 0) << c.scancode;
    }
    Press(SCANCODE_A);
    Press(SCANCODE_D);
    Press(SCANCODE_S);
    Step();
    EXPECT_EQ(P().inputs[PLAYER_INPUT_STRAFE], 0.0f);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], -1.0f);
    // A menu clears the axes and bits and holds the rest.
    P().inputs[PLAYER_INPUT_AIM_YAW] = 0.5f;
    Press(SCANCODE_ESCAPE);
    Step(100, 100);
    EXPECT_EQ(playerMenuOpen, 1);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_FORWARD], 0.0f);
    EXPECT_EQ(P().controlFlags, 0);
    EXPECT_EQ(P().inputs[PLAYER_INPUT_AIM_YAW], 0.5f);
}
