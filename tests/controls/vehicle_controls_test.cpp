// The car and helicopter handlers frame by frame: lever gate and snaps,
// throttle and steering ramps, the cyclic carry, the pad override.
#include <cmath>

#include "controls/local_input.h"
#include "foundation/scancodes.h"
#include "controls/vehicle_controls.h"
#include "controls_fixture.h"
#include "foundation/gamepads.h"
#include "foundation/settings_values.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Slot is one of the PLAYER_INPUT_ indices and goes straight into the array without a range check.
float In(const Player& p, int slot)
{
    return p.inputs[slot];
}

} // namespace

// Seat only sets the scene; the Step after it runs the entry frame, which sets the lever and look.
// A drag with the right button then moves the lever freely within the gate, and the first frame
// without the button snaps it to a whole position.
TEST_F(ControlsTest, EnteringACarPutsTheLeverOnAutomaticAndDraggingSnaps)
{
    Seat(VEHICLE_CLASS_CAR, 0);
    // A stale yaw is planted so that the zero expected below shows the entry frame clearing it.
    P().inputs[PLAYER_INPUT_LOOK_YAW] = 1.0f;
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_COLUMN), 2.0f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_ROW), -1.0f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 0.0f);
    EXPECT_EQ(P().moveMode, 1);

    // Both axes use the same scale and are limited separately. For {-400, 150} the column would be
    // 2 - 2.667 = -0.667 and stops at -0.125, while the row is -1 + 1.0 = 0. For {-150, 400} the
    // row would be 1.667 and stops at 1.
    struct Case
    {
        int dx, dy;          // dragged with the right button, from (2, -1)
        float column, row;   // while dragged
        float snappedColumn, snappedRow;
    };
    // 0.0066666668 per pixel: 75 px = 0.5, 150 px = 1.0.
    const Case cases[] = {
        {-80, 0, 2.0f - 80 * 0.0066666668f, -1.0f, 1.0f, -1.0f},
        {-400, 150, -0.125f, 0.0f, 0.0f, 0.0f},   // clamped at the gate's edge; row 0 is neutral
        {0, 0, 2.0f, -1.0f, 2.0f, -1.0f},
        {-10, 100, 2.0f - 10 * 0.0066666668f, -1.0f + 100 * 0.0066666668f, 2.0f, 0.0f},
        {-150, 400, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Each case leaves the lever where it snapped, so the start position is written again
        // before the next drag.
        P().inputs[PLAYER_INPUT_LEVER_COLUMN] = 2.0f;
        P().inputs[PLAYER_INPUT_LEVER_ROW] = -1.0f;
        Step(c.dx, c.dy, MOUSE_RIGHT);
        EXPECT_NEAR(In(P(), PLAYER_INPUT_LEVER_COLUMN), c.column, 1e-5f) << c.dx << " " << c.dy;
        EXPECT_NEAR(In(P(), PLAYER_INPUT_LEVER_ROW), c.row, 1e-5f) << c.dx << " " << c.dy;
        EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_FREE_LOOK);
        Step();   // button released: snap
        // Snapped positions are compared exactly, unlike the dragged ones, because a snap must
        // leave a whole number and not something close to it.
        EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_COLUMN), c.snappedColumn) << c.dx << " " << c.dy;
        EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_ROW), c.snappedRow) << c.dx << " " << c.dy;
    }
}

// Columns change at the halves, with 1.5 and 0.5 going to the higher column. Neutral takes in rows
// from -0.375 to 0.375 with both ends included, so -0.376 already snaps to -1 and 0.376 to 1.
TEST_F(ControlsTest, LeverSnapThresholds)
{
    struct Case
    {
        float column, row, snappedColumn, snappedRow;
    };
    const Case cases[] = {
        {1.5f, -0.375f, 2.0f, 0.0f}, {1.49f, -0.376f, 1.0f, -1.0f}, {0.5f, 0.375f, 1.0f, 0.0f},
        {0.49f, 0.376f, 0.0f, 1.0f}, {-0.125f, 0.0f, 0.0f, 0.0f},
    };
    Seat(VEHICLE_CLASS_CAR, 0);
    // The entry frame puts the lever at (2, -1), so it has to pass before the cases write their
    // own positions.
    Step();
    for (const Case& c : cases) {
        P().inputs[PLAYER_INPUT_LEVER_COLUMN] = c.column;
        P().inputs[PLAYER_INPUT_LEVER_ROW] = c.row;
        Step();
        EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_COLUMN), c.snappedColumn) << c.column;
        EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_ROW), c.snappedRow) << c.row;
    }
}

TEST_F(ControlsTest, CarThrottleRampsAndFallsBackByAnEighth)
{
    Seat(VEHICLE_CLASS_CAR, 0);
    Press(SCANCODE_W);
    // The entry frame already counts: the first Step gives 1/32, and ten give 0.3125.
    for (int k = 1; k <= 10; k++) {
        Step();
        EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_THROTTLE), k / 32.0f);
    }
    Release(SCANCODE_W);
    // The third frame would reach 0.3125 - 0.375 = -0.0625, but the fall stops at zero, and the
    // fourth frame shows that it stays there.
    const float expected[] = {0.3125f - 0.125f, 0.3125f - 0.25f, 0.0f, 0.0f};
    for (float e : expected) {
        Step();
        EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_THROTTLE), e);
    }
    // S brakes and reverses down to -1, never further.
    Press(SCANCODE_S);
    for (int k = 0; k < 40; k++)
        Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_THROTTLE), -1.0f);
}

TEST_F(ControlsTest, HoldingAFor27FramesSteersFullyLeftAndReleasingReturns)
{
    Seat(VEHICLE_CLASS_CAR, 0);
    Press(SCANCODE_A);
    // Frame 26 reaches -0.73125. Another full step would give -0.759375, so frame 27 is cut off at
    // the limit of -0.75 and can be compared exactly.
    for (int k = 1; k <= 26; k++) {
        Step();
        EXPECT_NEAR(In(P(), PLAYER_INPUT_STEERING), -0.028125f * (float)k, 1e-5f) << k;
    }
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_STEERING), -0.75f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_STEERING), -0.75f);
    Release(SCANCODE_A);
    Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_STEERING), -0.75f + 0.0375f);
    // 0.0375 a frame: straight again 20 frames after the release, never
    // past the middle.
    for (int k = 2; k <= 20; k++) {
        Step();
        EXPECT_NEAR(In(P(), PLAYER_INPUT_STEERING), -0.75f + 0.0375f * (float)k, 1e-5f) << k;
        // The tolerance above would let a tiny overshoot to the right pass; this check does not.
        EXPECT_LE(In(P(), PLAYER_INPUT_STEERING), 0.0f);
    }
    // One frame more than the 20 absorbs any rounding left from the repeated additions, so the
    // centre can be compared exactly.
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_STEERING), 0.0f);
    // D mirrors A; both together cancel.
    Press(SCANCODE_D);
    Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_STEERING), 0.028125f);
    Press(SCANCODE_A);
    Step();
    // Cancelling means the steering holds its value; it neither steps left nor returns to the
    // middle as it does with no key held.
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_STEERING), 0.028125f);
}

// Look angles add up from frame to frame at 1/512 per pixel. With the mouse inverted, 64 pixels
// down take the pitch from 32/512 to -32/512. The huge motion then tests the limits, pi for yaw
// and half of pi for pitch.
TEST_F(ControlsTest, CarLookAndZoomWithInvertedMouse)
{
    Seat(VEHICLE_CLASS_CAR, 0);
    Step();
    Step(64, 32);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 64.0f / 512.0f);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_PITCH), 32.0f / 512.0f);
    invertMouse = 1;
    Step(0, 64);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_PITCH), -32.0f / 512.0f);
    // Must be off again before the next motion, or the pitch would run to its negative limit.
    invertMouse = 0;
    Step(100000, 100000);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 3.14159265359f);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_PITCH), 1.5707964f);
    mouseWheel = 10;
    Step();
    EXPECT_EQ(P().zoomTarget, 0.625f);
    // The zoom closes a sixteenth of the gap to its target in a frame, here from 0 to 0.0390625.
    EXPECT_FLOAT_EQ(P().zoom, 0.625f * 0.0625f);
}

TEST_F(ControlsTest, ThePadOverridesTheKeysEveryFrame)
{
    Seat(VEHICLE_CLASS_CAR, 0);
    joystick = 0;   // the pad table is scripted, not polled
    gamepadControl = 1;
    Press(SCANCODE_W);
    Press(SCANCODE_A);
    gamepads[0].axes[0] = -0.5f;
    gamepads[0].axes[5] = 0.75f;
    gamepads[0].axes[4] = 0.25f;
    gamepads[0].axes[2] = 0.4f;    // the look stick, each axis eased a sixteenth
    gamepads[0].axes[3] = -0.6f;   // towards its share of three quarters of pi
    Step();
    // This is -0.1875, whereas one frame of the held A key would give -0.028125.
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_STEERING), -0.5f * 0.5f * 0.75f);
    // Axis 5 drives forward and axis 4 counts against it: 0.75 - 0.25 = 0.5, where one frame of W
    // would give only 1/32.
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_THROTTLE), 0.5f);
    EXPECT_NEAR(In(P(), PLAYER_INPUT_LOOK_YAW), 0.4f * 2.3561945f * 0.0625f, 1e-6f);
    EXPECT_NEAR(In(P(), PLAYER_INPUT_LOOK_PITCH), -0.6f * 2.3561945f * 0.0625f, 1e-6f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_COLUMN), 2.0f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_ROW), -1.0f);
    // A released stick steers straight even with A held.
    gamepads[0].axes[0] = 0.0f;
    gamepads[0].buttons[2] = 1;   // reverse
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_STEERING), 0.0f);
    EXPECT_EQ(P().padGear, -1);
    // The reverse gear also moves the lever, from row -1 to row 1.
    EXPECT_EQ(In(P(), PLAYER_INPUT_LEVER_ROW), 1.0f);
    gamepadControl = 0;
}

// Sixteen pixels make a full deflection. A motion of 40 pixels is worth 2.5, which is paid out as
// 1, 1 and 0.5 over three frames before the stick returns to 0.
TEST_F(ControlsTest, HelicopterCyclicCarriesLargeMotionOverFrames)
{
    Seat(VEHICLE_CLASS_HELICOPTER, 0);
    Step();
    Step(40, 0);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 1.0f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 1.0f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 0.5f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 0.0f);
    // Vertical motion is negated into the pitch input.
    Step(0, 8);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_PITCH), -0.5f);
    // Leftward and upward motion carries its excess over the same way.
    Step(-40, -24);
    // Each axis keeps its own carry: the roll owes -2.5 and needs three frames, the pitch owes 1.5
    // and is done after two.
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), -1.0f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_PITCH), 1.0f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), -1.0f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_PITCH), 0.5f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), -0.5f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_PITCH), 0.0f);
    Step();
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 0.0f);
}

// The collective climbs 1/32 a frame while W is held, so eight frames give 0.25, and it stays
// there after the release. The tail rotor has no such memory and goes to full deflection on the
// side of the held key.
TEST_F(ControlsTest, HelicopterCollectiveHoldsAndTailRotorFollowsTheKeys)
{
    Seat(VEHICLE_CLASS_HELICOPTER, 0);
    Press(SCANCODE_W);
    Press(SCANCODE_D);
    for (int k = 0; k < 8; k++)
        Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_COLLECTIVE), 0.25f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_TAIL_ROTOR), 1.0f);
    Release(SCANCODE_W);
    Release(SCANCODE_D);
    Press(SCANCODE_A);
    Step();
    Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_COLLECTIVE), 0.25f);   // no decay
    EXPECT_EQ(In(P(), PLAYER_INPUT_TAIL_ROTOR), -1.0f);
    Press(SCANCODE_W);
    Press(SCANCODE_S);
    Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_COLLECTIVE), 0.25f);   // together they cancel
}

TEST_F(ControlsTest, HelicopterFreeLookWithTheRightButton)
{
    Seat(VEHICLE_CLASS_HELICOPTER, 0);
    Step();
    // At 1/650 per pixel this is a yaw of 1.0 and a pitch of -0.1. The same motion without the
    // button would have gone to the cyclic.
    Step(650, -65, MOUSE_RIGHT);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 650.0f * 0.0015384615f);
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_PITCH), -65.0f * 0.0015384615f);
    EXPECT_EQ(In(P(), PLAYER_INPUT_CYCLIC_ROLL), 0.0f);   // the carry is untouched
    Step(100000, 0, MOUSE_RIGHT);
    // The yaw stops at this limit, and the checks below start from it.
    EXPECT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 2.7488935f);
    // Both buttons: the cyclic again, the look holds.
    Step(0, 0, MOUSE_RIGHT | MOUSE_LEFT);
    EXPECT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 2.7488935f);
    // Left up: the look returns by 0.875 per frame.
    Step();
    EXPECT_FLOAT_EQ(In(P(), PLAYER_INPUT_LOOK_YAW), 2.7488935f * 0.875f);
    mouseWheel = 10;
    Step();
    EXPECT_EQ(P().zoomTarget, 0.875f);
}
