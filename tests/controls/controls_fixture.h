// A clean program state for every controls test, with a local player whose
// human stands on foot, and helpers that play frames of key events and
// mouse motion through the local input step as the event poller would.
#pragma once

#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "controls/local_input.h"
#include "foundation/input_state.h"
#include "humans/human.h"
#include "sim/player.h"

struct ScriptedMouse
{
    int dx, dy;
    uint32_t mask;
    int reads;   // how often the step read the mouse
};

extern ScriptedMouse scriptedMouse;

constexpr uint32_t MOUSE_LEFT = 1;
constexpr uint32_t MOUSE_RIGHT = 4;
constexpr int TEST_PLAYER = 2;
constexpr int TEST_HUMAN = 5;

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { ResetEverything(); }

    // Starts a new frame: the poller drops events no one took.
    void BeginFrame() { keyEventFrameStart = keyEventWrite; }
    void Press(int scancode, int keycode = 0, int modifiers = 0) { AppendKeyEvent(0, scancode, keycode, modifiers); }
    void Release(int scancode, int keycode = 0, int modifiers = 0) { AppendKeyEvent(1, scancode, keycode, modifiers); }
    // One frame with the events appended since BeginFrame and this motion.
    void Step(int dx = 0, int dy = 0, uint32_t mask = 0, int player = TEST_PLAYER)
    {
        scriptedMouse.dx = dx;
        scriptedMouse.dy = dy;
        scriptedMouse.mask = mask;
        UpdateLocalControls(player);
        BeginFrame();
    }
    Player& P() { return players[TEST_PLAYER]; }
    Human& H() { return humans[TEST_HUMAN]; }
    // Puts item `item` of `type` into the human's hand slot.
    void Hold(int item, int type, int slot = 0);
    // Seats the human in vehicle 0 of the class, in the seat.
    // Seats the human in vehicle 0, of a type of the given class.
    void Seat(int vehicleClass, int seat);
    static constexpr int SEAT_TYPE = 5;
};
