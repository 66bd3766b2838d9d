// The hand, slot, aim and fire keys, dialling and the cash wheel, played as
// frames through the local input step.
#include "controls/key_commands.h"
#include "foundation/scancodes.h"
#include "controls/local_input.h"
#include "controls_fixture.h"
#include "foundation/settings_values.h"
#include "items/item.h"
#include "rules/player_commands.h"

namespace {

constexpr int PHONE = 30;
constexpr int CASH = 31;

} // namespace

TEST_F(ControlsTest, RIsSentOnReleaseEOnPressSlotKeysOnRelease)
{
    manualHands = 0;
    Press(SCANCODE_R);
    Press(SCANCODE_E);
    Press(SCANCODE_1 + 2);   // key 3
    Step();
    ASSERT_EQ(P().commandWrite, 1);   // only E so far
    EXPECT_EQ(P().commands[0].kind, COMMAND_ACTION);
    EXPECT_EQ(P().commands[0].a, HAND_ACTION_USE);
    EXPECT_EQ(P().commands[0].b, 3);
    EXPECT_EQ(P().commands[0].c, 2);
    Step();
    EXPECT_EQ(P().commandWrite, 1);   // holding sends nothing more
    Release(SCANCODE_R);
    Release(SCANCODE_1 + 2);
    Step();
    ASSERT_EQ(P().commandWrite, 3);
    EXPECT_EQ(P().commands[1].a, HAND_ACTION_RELOAD);
    EXPECT_EQ(P().commands[1].c, 2);
    EXPECT_EQ(P().commands[2].a, HAND_ACTION_SLOT_1 + 2);
    EXPECT_EQ(P().commands[2].b, 3);
    EXPECT_EQ(P().commands[2].c, 0);
}

TEST_F(ControlsTest, TheAimKeyReleaseSendsActionTwoUnlessARightClickCancelled)
{
    Press(SCANCODE_Q);
    Step();
    EXPECT_EQ(aimMode, 1);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_AIM);
    Release(SCANCODE_Q);
    Step();
    EXPECT_EQ(aimMode, 0);
    ASSERT_EQ(P().commandWrite, 1);
    EXPECT_EQ(P().commands[0].a, HAND_ACTION_AIM_DONE);
    EXPECT_EQ(P().commands[0].c, -1);

    Press(SCANCODE_Q);
    Step();
    Step(0, 0, MOUSE_RIGHT);   // right click while aiming
    EXPECT_EQ(aimMode, 0);
    Step();
    Release(SCANCODE_Q);
    Step();
    EXPECT_EQ(P().commandWrite, 1);
}

TEST_F(ControlsTest, APressBegunInAimModeNeverFires)
{
    Step(0, 0, MOUSE_LEFT);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FIRE);
    Step(0, 0, MOUSE_LEFT);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FIRE);   // held: keeps firing
    // A latch begun outside aim mode keeps firing when aim mode starts.
    Press(SCANCODE_Q);
    Step(0, 0, MOUSE_LEFT);
    EXPECT_EQ(aimMode, 1);
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FIRE);
    Step();   // released in aim mode: the latch ends
    EXPECT_FALSE(P().controlFlags & PLAYER_CONTROL_FIRE);
    EXPECT_EQ(fireLatch, 0);
    Step(0, 0, MOUSE_LEFT);   // press in aim mode
    EXPECT_FALSE(P().controlFlags & PLAYER_CONTROL_FIRE);
    Release(SCANCODE_Q);
    Step(0, 0, MOUSE_LEFT);   // aim over, button still down
    EXPECT_FALSE(P().controlFlags & PLAYER_CONTROL_FIRE);
    Step();
    Step(0, 0, MOUSE_LEFT);   // a new press fires
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FIRE);
}

TEST_F(ControlsTest, ADiallingPhoneTakesTheNumberKeysInsteadOfSlots)
{
    Hold(PHONE, ITEM_CELL_PHONE);
    items[PHONE].phoneState = 1;
    Press(SCANCODE_KP_0);
    Press(SCANCODE_1 + 4);   // 5
    Press(SCANCODE_KP_1 + 8);   // keypad 9
    Step();
    Release(SCANCODE_KP_0);
    Release(SCANCODE_1 + 4);
    Release(SCANCODE_KP_1 + 8);
    Step();
    // Keypad first, then the number row; no slot action for key 5.
    ASSERT_EQ(P().commandWrite, 3);
    const int32_t digits[] = {0, 9, 5};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(P().commands[k].kind, COMMAND_ITEM_KEY);
        EXPECT_EQ(P().commands[k].a, PHONE);
        EXPECT_EQ(P().commands[k].b, digits[k]);
    }
    items[PHONE].phoneState = 0;
    Press(SCANCODE_1 + 4);
    Step();
    Release(SCANCODE_1 + 4);
    Step();
    ASSERT_EQ(P().commandWrite, 4);
    EXPECT_EQ(P().commands[3].kind, COMMAND_ACTION);
    EXPECT_EQ(P().commands[3].a, HAND_ACTION_SLOT_1 + 4);
}

TEST_F(ControlsTest, TheWheelHandlesHeldCashAndLeavesTheMovementMode)
{
    Hold(CASH, ITEM_CASH_STACK);
    items[CASH].cashInserts = 3;
    mouseWheel = 5;
    Step();
    EXPECT_EQ(mouseWheel, 0);
    EXPECT_EQ(P().moveMode, 0);
    EXPECT_EQ(P().zoomTarget, 0.0f);
    ASSERT_EQ(P().commandWrite, 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(P().commands[k].a, CASH);
        EXPECT_EQ(P().commands[k].b, CASH_KEY_MORE);
    }
    mouseWheel = -2;
    Press(SCANCODE_R);
    Step();
    ASSERT_EQ(P().commandWrite, 8);
    EXPECT_EQ(P().commands[5].b, CASH_KEY_LESS);
    EXPECT_EQ(P().commands[6].b, CASH_KEY_LESS);
    EXPECT_EQ(P().commands[7].b, CASH_KEY_INSERT + 3);
}
