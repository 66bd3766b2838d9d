// From the keyboard to the seated human: what the local input step writes
// reaches the human through the host's player step, which the vehicle
// steps read (the whole-program drive is in the app tests).
#include "controls/local_input.h"
#include "foundation/scancodes.h"
#include "controls_fixture.h"
#include "rules/player_commands.h"
#include "rules/player_step.h"
#include "vehicles/vehicle_type_defs.h"

TEST_F(ControlsTest, EThenWInACarReachTheDriversControls)
{
    // E next to a car: the use bit held and one hand action 8.
    Press(SCANCODE_E);
    Step();
    EXPECT_TRUE(P().controlFlags & PLAYER_CONTROL_USE);
    ASSERT_EQ(P().commandWrite, 1);
    EXPECT_EQ(P().commands[0].a, 8);
    UpdatePlayers();
    EXPECT_TRUE(H().controlFlags & PLAYER_CONTROL_USE);
    Release(SCANCODE_E);

    // Seated at the wheel, W opens the throttle with the lever on automatic.
    Seat(VEHICLE_CLASS_CAR, 0);
    Press(SCANCODE_W);
    for (int k = 0; k < 8; k++)
        Step();
    UpdatePlayers();
    EXPECT_EQ(P().controlMode, 2);
    EXPECT_FLOAT_EQ(H().controlAxes[PLAYER_INPUT_THROTTLE], 0.25f);
    EXPECT_EQ(H().controlAxes[PLAYER_INPUT_LEVER_COLUMN], 2.0f);
    EXPECT_EQ(H().controlAxes[PLAYER_INPUT_LEVER_ROW], -1.0f);
    Press(SCANCODE_D);
    Step();
    UpdatePlayers();
    EXPECT_FLOAT_EQ(H().controlAxes[PLAYER_INPUT_STEERING], 0.028125f);
}
