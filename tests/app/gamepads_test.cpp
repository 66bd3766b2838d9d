// Gamepads through SDL's virtual joysticks.
//
// SDL drops pad presses while the process has windows and none of them has
// the keyboard focus, which is the case in a test binary once any GL test
// made its hidden window. The fixture therefore stands in for a focused game
// window by letting background input through, and the test of the focus
// rule takes that away again.
#include "app/menu_screens.h"
#include "app/settings.h"
#include "controls/local_input.h"
#include "draw/front_end.h"
#include "foundation/gamepads.h"
#include "support/gl_context.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Above the program's own setting and the environment.
        SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ResetGamepads();
        joystick = 1;
    }
    void TearDown() override
    {
        ResetGamepads();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }

    // Attaches a virtual device and returns its device index.
    int AttachJoystick(int axes, int buttons, int hats)
    {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }

    // The open handle of a device index (after OpenGamepads or a poll).
    SDL_Joystick* Handle(int index) { return joystickHandles[index]; }

    int SlotOf(int index) { return GamepadSlotForInstance(SDL_JoystickInstanceID(Handle(index))); }
};

TEST(GamepadSlots, InstanceIdsAboveThirtyShareTheLastSlot)
{
    EXPECT_EQ(GamepadSlotForInstance(0), 0);
    EXPECT_EQ(GamepadSlotForInstance(30), 30);
    EXPECT_EQ(GamepadSlotForInstance(31), 31);
    EXPECT_EQ(GamepadSlotForInstance(40), 31);
    EXPECT_EQ(GamepadSlotForInstance(-1), 31);
}

TEST(GamepadHats, DirectionsAndDiagonals)
{
    struct Case {
        int value;
        int up, down, left, right;
    } cases[] = {
        {SDL_HAT_CENTERED, 0, 0, 0, 0}, {SDL_HAT_UP, 1, 0, 0, 0},        {SDL_HAT_LEFTDOWN, 0, 1, 1, 0},
        {SDL_HAT_RIGHTUP, 1, 0, 0, 1},  {SDL_HAT_LEFTUP, 1, 0, 1, 0},    {SDL_HAT_RIGHT, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        int hat[4] = {9, 9, 9, 9};
        SetHatFlags(hat, c.value);
        EXPECT_EQ(hat[HAT_UP], c.up) << c.value;
        EXPECT_EQ(hat[HAT_DOWN], c.down) << c.value;
        EXPECT_EQ(hat[HAT_LEFT], c.left) << c.value;
        EXPECT_EQ(hat[HAT_RIGHT], c.right) << c.value;
    }
}

TEST_F(GamepadsTest, JoystickAxesButtonsHatsAndPreviousFrame)
{
    int index = AttachJoystick(3, 4, 1);
    ASSERT_GE(index, 0);
    OpenGamepads();
    ASSERT_NE(Handle(index), nullptr);
    int slot = SlotOf(index);
    const Gamepad& pad = gamepads[slot];
    EXPECT_EQ(pad.connected, 1);
    EXPECT_EQ(pad.axisCount, 3);
    EXPECT_EQ(pad.buttonCount, 4);
    EXPECT_EQ(pad.hatCount, 1);

    SDL_Joystick* js = Handle(index);
    SDL_JoystickSetVirtualAxis(js, 0, -32768);
    SDL_JoystickSetVirtualAxis(js, 1, 32767);
    SDL_JoystickSetVirtualAxis(js, 2, 0);
    SDL_JoystickSetVirtualButton(js, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_LEFTDOWN);
    PollGamepads();
    EXPECT_FLOAT_EQ(pad.axes[0], -1.0f);
    EXPECT_FLOAT_EQ(pad.axes[1], 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(pad.axes[2], 0.0f);
    EXPECT_EQ(pad.buttons[2], 1);
    EXPECT_EQ(gamepadsPrev[slot].buttons[2], 0);
    EXPECT_EQ(pad.hats[0][HAT_LEFT], 1);
    EXPECT_EQ(pad.hats[0][HAT_DOWN], 1);
    EXPECT_EQ(pad.hats[0][HAT_UP], 0);
    EXPECT_EQ(pad.hats[0][HAT_RIGHT], 0);

    PollGamepads();
    EXPECT_EQ(gamepadsPrev[slot].buttons[2], 1);
    EXPECT_EQ(pad.buttons[2], 1);
}

TEST_F(GamepadsTest, JoystickSettingOffLeavesBothTables)
{
    int index = AttachJoystick(2, 2, 0);
    OpenGamepads();
    SDL_JoystickSetVirtualButton(Handle(index), 0, SDL_PRESSED);
    joystick = 0;
    Gamepad before[GAMEPAD_CAPACITY], beforePrev[GAMEPAD_CAPACITY];
    std::memcpy(before, gamepads, sizeof before);
    std::memcpy(beforePrev, gamepadsPrev, sizeof beforePrev);
    PollGamepads();
    EXPECT_EQ(std::memcmp(before, gamepads, sizeof before), 0);
    EXPECT_EQ(std::memcmp(beforePrev, gamepadsPrev, sizeof beforePrev), 0);
}

TEST_F(GamepadsTest, GameControllerLayout)
{
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    if (!SDL_IsGameController(index))
        GTEST_SKIP() << "this SDL has no mapping for virtual controllers";
    OpenGamepads();
    ASSERT_NE(gameControllerHandles[index], nullptr);
    int slot = SlotOf(index);
    const Gamepad& pad = gamepads[slot];
    EXPECT_EQ(pad.axisCount, 6);
    EXPECT_EQ(pad.buttonCount, 16);
    EXPECT_EQ(pad.hatCount, 0);
    SDL_Joystick* js = Handle(index);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    PollGamepads();
    EXPECT_FLOAT_EQ(pad.axes[0], -1.0f);
    EXPECT_FLOAT_EQ(pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT], 0.0f);
    EXPECT_EQ(pad.buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT], 1);
}

TEST_F(GamepadsTest, UnpluggedPadIsReleasedClosedAndReopenedOnAttach)
{
    int index = AttachJoystick(2, 2, 1);
    OpenGamepads();
    int slot = SlotOf(index);
    SDL_Joystick* js = Handle(index);
    SDL_JoystickSetVirtualAxis(js, 0, 32767);
    SDL_JoystickSetVirtualButton(js, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_UP);
    PollGamepads();
    ASSERT_EQ(gamepads[slot].buttons[1], 1);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    PollGamepads();
    EXPECT_EQ(gamepads[slot].connected, 0);
    EXPECT_FLOAT_EQ(gamepads[slot].axes[0], 0.0f);
    EXPECT_EQ(gamepads[slot].buttons[1], 0);
    EXPECT_EQ(gamepads[slot].hats[0][HAT_UP], 0);
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        EXPECT_EQ(joystickHandles[i], nullptr) << i;

    // Plugged in again: opened by the next poll, read from the one after.
    int again = AttachJoystick(2, 2, 1);
    ASSERT_GE(again, 0);
    PollGamepads();
    ASSERT_NE(Handle(again), nullptr);
    int newSlot = SlotOf(again);
    EXPECT_EQ(gamepads[newSlot].connected, 1);
    SDL_JoystickSetVirtualButton(Handle(again), 0, SDL_PRESSED);
    PollGamepads();
    EXPECT_EQ(gamepads[newSlot].buttons[0], 1);
}

TEST_F(GamepadsTest, TwoPadsOneUnpluggedTheOtherStillRead)
{
    int first = AttachJoystick(1, 1, 0);
    int second = AttachJoystick(1, 1, 0);
    OpenGamepads();
    int secondSlot = SlotOf(second);
    SDL_Joystick* secondHandle = Handle(second);
    ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0);
    PollGamepads();
    SDL_JoystickSetVirtualButton(secondHandle, 0, SDL_PRESSED);
    PollGamepads();
    EXPECT_EQ(gamepads[secondSlot].connected, 1);
    EXPECT_EQ(gamepads[secondSlot].buttons[0], 1);
    // The remaining pad is not opened a second time under its new index.
    int handles = 0;
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        handles += joystickHandles[i] != nullptr;
    EXPECT_EQ(handles, 1);

    // A pad plugged in now takes device index 1, whose handle entry still
    // holds the remaining pad: it is opened all the same and read.
    int third = AttachJoystick(1, 1, 0);
    ASSERT_EQ(third, 1);
    SDL_JoystickID thirdId = SDL_JoystickGetDeviceInstanceID(third);
    PollGamepads();
    SDL_Joystick* thirdHandle = nullptr;
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        if (joystickHandles[i] && SDL_JoystickInstanceID(joystickHandles[i]) == thirdId)
            thirdHandle = joystickHandles[i];
    ASSERT_NE(thirdHandle, nullptr) << "the new pad was never opened";
    int thirdSlot = GamepadSlotForInstance(thirdId);
    EXPECT_EQ(gamepads[thirdSlot].connected, 1);
    SDL_JoystickSetVirtualButton(thirdHandle, 0, SDL_PRESSED);
    PollGamepads();
    EXPECT_EQ(gamepads[thirdSlot].buttons[0], 1);
    EXPECT_EQ(gamepads[secondSlot].buttons[0], 1);
}

// The game reads no pad while its window lacks the keyboard focus: a
// player who switched to another program must not steer the game from
// there. Presses and moves away from centre made meanwhile are dropped;
// releases and returns to centre still arrive, so nothing stays held.
TEST_F(GamepadsTest, WithoutFocusPressesAreDroppedButReleasesArrive)
{
    // A window of this process that has no focus: the hidden test window.
    ASSERT_TRUE(OpenTestGL(16, 16)) << TestGLError();
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);  // the program's own choice, not the fixture's
    int index = AttachJoystick(2, 2, 0);
    OpenGamepads();
    EXPECT_FALSE(SDL_GetHintBoolean(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, SDL_TRUE));
    int slot = SlotOf(index);
    SDL_Joystick* js = Handle(index);

    SDL_JoystickSetVirtualButton(js, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(js, 0, 16384);
    PollGamepads();
    EXPECT_EQ(gamepads[slot].buttons[0], 0) << "a press made without focus";
    EXPECT_FLOAT_EQ(gamepads[slot].axes[0], 0.0f);

    // Focus back (stood in for by the hint): the held button and stick read.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
    PollGamepads();
    EXPECT_EQ(gamepads[slot].buttons[0], 1);
    EXPECT_FLOAT_EQ(gamepads[slot].axes[0], 0.5f);

    // Focus lost while held: letting go still reaches the game, a new press
    // does not.
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    SDL_JoystickSetVirtualButton(js, 0, SDL_RELEASED);
    SDL_JoystickSetVirtualAxis(js, 0, 0);
    SDL_JoystickSetVirtualButton(js, 1, SDL_PRESSED);
    PollGamepads();
    EXPECT_EQ(gamepads[slot].buttons[0], 0) << "the release arrives";
    EXPECT_FLOAT_EQ(gamepads[slot].axes[0], 0.0f) << "the return to centre arrives";
    EXPECT_EQ(gamepads[slot].buttons[1], 0) << "a new press does not";
}

// The controls poll the pads in every in-game frame before anything else,
// also while the options screen is shown over the game.
TEST_F(GamepadsTest, TheControlsStepPollsThePads)
{
    int index = AttachJoystick(1, 1, 0);
    OpenGamepads();
    int slot = SlotOf(index);
    SDL_JoystickSetVirtualButton(Handle(index), 0, SDL_PRESSED);
    menuScreen = MENU_OPTIONS;
    UpdateLocalControls(-1);
    EXPECT_EQ(gamepads[slot].buttons[0], 1);
    EXPECT_EQ(gamepadsPrev[slot].buttons[0], 0);
    menuScreen = MENU_MAIN;
    UpdateLocalControls(-1);
    EXPECT_EQ(gamepadsPrev[slot].buttons[0], 1);
}

} // namespace
