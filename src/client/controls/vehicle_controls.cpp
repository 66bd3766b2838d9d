/*
 * Turns the local player's mouse, keys and first gamepad into the analog inputs and control flags
 * of his Player while he sits in a vehicle, and swings a held item's door angle with the mouse.
 * UpdateLocalControls runs the car or helicopter handler after the mouse and keys are read and
 * stores prevControlMode afterwards, so a handler can tell its first step from later ones.
 * Throttle, lever, collective and look live on in the player between steps, whereas the control
 * flags are built anew in each. Helicopter mouse motion not yet delivered waits in cyclicCarry.
 */
#include "controls/vehicle_controls.h"
#include "foundation/scancodes.h"

#include <cmath>
#include <initializer_list>

#include "controls/key_commands.h"
#include "controls/local_input.h"
#include "foundation/clamp.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "foundation/math.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

constexpr float PI_F = 3.14159265359f;
constexpr float HALF_PI_F = 1.5707964f;
constexpr float SEVEN_EIGHTHS_PI_F = 2.7488935f;
constexpr float ZOOM_PER_NOTCH = 0.125f;
constexpr float ZOOM_EASE = 0.0625f;
constexpr float LOOK_PER_PIXEL = 1.0f / 512.0f;
// The gear lever: its travel per pixel, its limits while dragged, and the
// lines where a released lever snaps to the next slot.
constexpr float LEVER_PER_PIXEL = 0.0066666668f;
// A dragged lever may go 1/8 past the outer columns 0 and 2; the snap on release brings it back
// onto them.
constexpr float LEVER_COLUMN_MIN = -0.125f;
constexpr float LEVER_COLUMN_MAX = 2.125f;
constexpr float LEVER_SNAP_HIGH = 1.5f;
constexpr float LEVER_SNAP_LOW = 0.5f;
constexpr float LEVER_ROW_SNAP = 0.375f;
constexpr float LEVER_AUTOMATIC_COLUMN = 2.0f;
constexpr float LEVER_UP_ROW = -1.0f;
constexpr float LEVER_DOWN_ROW = 1.0f;
// Shared by the car's throttle and the helicopter's collective: 32 steps with the key held go from
// 0 to 1.
constexpr float THROTTLE_STEP = 1.0f / 32.0f;
constexpr float THROTTLE_DECAY = 0.125f;
constexpr float STEER_STEP = 0.028125f;
constexpr float STEER_RETURN = 0.0375f;
constexpr float PAD_LOOK_RANGE = 3.0f * PI_F / 4.0f;
constexpr float PAD_LOOK_EASE = 0.0625f;
constexpr int PAD_AXIS_STEER = 0;
constexpr int PAD_AXIS_LOOK_X = 2;
constexpr int PAD_AXIS_LOOK_Y = 3;
constexpr int PAD_AXIS_BRAKE = 4;
constexpr int PAD_AXIS_THROTTLE = 5;
constexpr int PAD_BUTTON_DRIVE = 0;
constexpr int PAD_BUTTON_BRAKE = 1;
constexpr int PAD_BUTTON_REVERSE = 2;
constexpr float CYCLIC_PER_PIXEL = 1.0f / 16.0f;
constexpr float FREE_LOOK_RETURN = 0.875f;
constexpr float HELI_LOOK_PER_PIXEL = 0.0015384615f;   // 1/650
constexpr float DOOR_SWING_PER_PIXEL = 1.25f / 1024.0f;

// Gives -1 for a missing or unused human, but does not look at health as LivingHuman does. The
// player index must already be valid.
int HumanOf(int player)
{
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse ? h : -1;
}

bool PadPressed(const Gamepad& pad, const Gamepad& prev, int button)
{
    return pad.buttons[button] && !prev.buttons[button];
}

// Steering toward one side while its key is held, back toward 0 without it.
float SteerToward(float s, bool held, float side)
{
    if (held) {
        const float next = s + side * STEER_STEP;
        // The last step snaps onto the limit.
        if (side < 0.0f)
            return s <= -STEERING_LIMIT + STEER_STEP ? -STEERING_LIMIT : next;
        return s >= STEERING_LIMIT - STEER_STEP ? STEERING_LIMIT : next;
    }
    // Without the key, a call eases back only its own side, so the A call and the D call never
    // both shrink the same angle. When the driver reverses, the two add up: at 0.5 with A held,
    // the A call gives 0.471875 and the D call then 0.434375. An angle within one return step of 0
    // becomes exactly 0, so it cannot swing across.
    if (side < 0.0f && s < 0.0f)
        return s < -STEER_RETURN ? s + STEER_RETURN : 0.0f;
    if (side > 0.0f && s > 0.0f)
        return s > STEER_RETURN ? s - STEER_RETURN : 0.0f;
    return s;
}

// The last step delivered at most 1 of the carry, so that much is taken off before the new motion
// is added. A jerk of 40 pixels makes 2.5, and with the mouse then still the carry runs 2.5, 1.5,
// 0.5, 0: a fast movement is spread over steps instead of being cut off at the limit.
float CarryCyclic(float carry, float motion)
{
    float v = 0.0f;
    if (carry < -1.0f)
        v = carry + 1.0f;
    else if (carry > 1.0f)
        v = carry - 1.0f;
    return v + motion * CYCLIC_PER_PIXEL;
}

} // namespace

void ControlCar(int player)
{
    Player* p = &players[player];
    // Cleared ahead of the menu check, so an open menu lets go of every held control, while the
    // analog inputs keep their last values.
    p->controlFlags = 0;
    if (playerMenuOpen)
        return;
    const int human = HumanOf(player);
    if (human == -1 || humans[human].vehicleIndex == -1)
        return;
    float* in = p->inputs;
    const int held = HeldItemInHand(human, 0);
    p->moveMode = 1;
    // On the first step in this mode the view faces ahead and the lever goes to the same slot that
    // the pad's drive button selects.
    if (p->prevControlMode != 2) {
        in[PLAYER_INPUT_LOOK_YAW] = 0.0f;
        in[PLAYER_INPUT_LOOK_PITCH] = 0.0f;
        in[PLAYER_INPUT_LEVER_COLUMN] = LEVER_AUTOMATIC_COLUMN;
        in[PLAYER_INPUT_LEVER_ROW] = LEVER_UP_ROW;
    }

    if (held != -1 && items[held].type == ITEM_CASH_STACK)
        MapCashWheelToCommands(player, held);
    else
        p->zoomTarget += (float)mouseWheel * ZOOM_PER_NOTCH;
    p->zoomTarget = Clamp(p->zoomTarget, 0.0f, CAR_ZOOM_MAX);
    // Closes 1/16 of the remaining gap each step, so the zoom glides after the wheel.
    p->zoom += (p->zoomTarget - p->zoom) * ZOOM_EASE;

    const float dx = mouseState.dx;
    const float dy = mouseState.dy;
    float& column = in[PLAYER_INPUT_LEVER_COLUMN];
    float& row = in[PLAYER_INPUT_LEVER_ROW];
    if (mouseState.right) {
        column = Clamp(column + dx * LEVER_PER_PIXEL, LEVER_COLUMN_MIN, LEVER_COLUMN_MAX);
        row = Clamp(row + dy * LEVER_PER_PIXEL, LEVER_UP_ROW, LEVER_DOWN_ROW);
        p->controlFlags |= PLAYER_CONTROL_FREE_LOOK;
    } else {
        // At zoom 0, 512 pixels turn the look by one radian; a closer zoom turns it less.
        const float turn = (1.0f - p->zoom) * LOOK_PER_PIXEL;
        in[PLAYER_INPUT_LOOK_YAW] += dx * turn;
        if (invertMouse)
            in[PLAYER_INPUT_LOOK_PITCH] -= dy * turn;
        else
            in[PLAYER_INPUT_LOOK_PITCH] += dy * turn;
        // With the right button up, the lever falls into the nearest slot. Dragged 90 pixels left
        // from column 2 it stands at 1.4 and lands in column 1; 60 pixels leave it at 1.6 and it
        // returns to 2.
        column = column >= LEVER_SNAP_HIGH ? 2.0f : column >= LEVER_SNAP_LOW ? 1.0f : 0.0f;
        row = row < -LEVER_ROW_SNAP ? LEVER_UP_ROW : row > LEVER_ROW_SNAP ? LEVER_DOWN_ROW : 0.0f;
    }
    in[PLAYER_INPUT_LOOK_YAW] = Clamp(in[PLAYER_INPUT_LOOK_YAW], -PI_F, PI_F);
    in[PLAYER_INPUT_LOOK_PITCH] = Clamp(in[PLAYER_INPUT_LOOK_PITCH], -HALF_PI_F, HALF_PI_F);

    float& throttle = in[PLAYER_INPUT_THROTTLE];
    // W wins when both keys are down. The release branches stop at 0 instead of stepping past it,
    // and the clamp at the end of the function bounds the held keys.
    if (KeyHeld(SCANCODE_W)) {
        throttle += THROTTLE_STEP;
    } else if (KeyHeld(SCANCODE_S)) {
        throttle -= THROTTLE_STEP;
    } else if (throttle > THROTTLE_DECAY) {
        throttle -= THROTTLE_DECAY;
    } else if (throttle < -THROTTLE_DECAY) {
        throttle += THROTTLE_DECAY;
    } else {
        throttle = 0.0f;
    }

    float& steer = in[PLAYER_INPUT_STEERING];
    steer = SteerToward(steer, KeyHeld(SCANCODE_A), -1.0f);
    steer = SteerToward(steer, KeyHeld(SCANCODE_D), 1.0f);

    if (KeyHeld(SCANCODE_SPACE))
        p->controlFlags |= PLAYER_CONTROL_SPACE;
    if (KeyHeld(SCANCODE_LCTRL))
        p->controlFlags |= PLAYER_CONTROL_CROUCH;
    if (KeyHeld(SCANCODE_LSHIFT))
        p->controlFlags |= PLAYER_CONTROL_SECOND_HAND;
    if (held != -1 && items[held].type == ITEM_CELL_PHONE && items[held].phoneState == 1)
        MapNumberKeysToCommands(player, held);
    if (KeyHeld(SCANCODE_E))
        p->controlFlags |= PLAYER_CONTROL_USE;
    if (KeyHeld(SCANCODE_R))
        p->controlFlags |= PLAYER_CONTROL_RELOAD;
    if (KeyHeld(SCANCODE_F))
        p->controlFlags |= PLAYER_CONTROL_SWAP;
    if (KeyHeld(SCANCODE_DELETE))
        p->controlFlags |= PLAYER_CONTROL_DELETE;

    // Comes after the keyboard so that the pad's steering, throttle and lever replace what the
    // keys and mouse set; the flags of both are combined.
    if (gamepadControl) {
        const Gamepad& pad = gamepads[0];
        const Gamepad& prev = gamepadsPrev[0];
        const float stick = pad.axes[PAD_AXIS_STEER];
        // Squares the stick but keeps its sign, for fine control near the centre: half deflection
        // gives a quarter of the steering limit.
        steer = std::fabs(stick) * stick * STEERING_LIMIT;
        throttle = pad.axes[PAD_AXIS_THROTTLE] - pad.axes[PAD_AXIS_BRAKE];
        in[PLAYER_INPUT_LOOK_YAW] += (pad.axes[PAD_AXIS_LOOK_X] * PAD_LOOK_RANGE - in[PLAYER_INPUT_LOOK_YAW]) * PAD_LOOK_EASE;
        in[PLAYER_INPUT_LOOK_PITCH] +=
            (pad.axes[PAD_AXIS_LOOK_Y] * PAD_LOOK_RANGE - in[PLAYER_INPUT_LOOK_PITCH]) * PAD_LOOK_EASE;
        if (pad.buttons[PAD_BUTTON_BRAKE])
            p->controlFlags |= PLAYER_CONTROL_SPACE;
        if (PadPressed(pad, prev, PAD_BUTTON_REVERSE))
            p->padGear = -1;
        if (PadPressed(pad, prev, PAD_BUTTON_DRIVE))
            p->padGear = 0;
        column = LEVER_AUTOMATIC_COLUMN;
        // padGear keeps the last button's choice between steps, and the lever is rewritten from it
        // each time. If both buttons are pressed in one step, drive wins, being tested last.
        row = p->padGear == 0 ? LEVER_UP_ROW : LEVER_DOWN_ROW;
    }

    MapActionKeysToCommands(player, human);
    throttle = Clamp(throttle, -1.0f, 1.0f);
}

void ControlHelicopter(int player)
{
    Player* p = &players[player];
    float* in = p->inputs;
    if (p->prevControlMode != 3) {
        in[PLAYER_INPUT_COLLECTIVE] = 0.0f;
        in[PLAYER_INPUT_LOOK_YAW] = 0.0f;
        in[PLAYER_INPUT_LOOK_PITCH] = 0.0f;
    }
    p->moveMode = 1;
    // These three are momentary and are zeroed before the early return, so an open menu centres
    // them; the collective keeps its value.
    in[PLAYER_INPUT_CYCLIC_PITCH] = 0.0f;
    in[PLAYER_INPUT_TAIL_ROTOR] = 0.0f;
    in[PLAYER_INPUT_CYCLIC_ROLL] = 0.0f;
    p->controlFlags = 0;
    const int human = HumanOf(player);
    if (playerMenuOpen || human == -1)
        return;

    const float dx = mouseState.dx;
    const float dy = mouseState.dy;
    // The right button alone looks around, and the carried cyclic motion waits untouched
    // meanwhile. In any other case the mouse flies.
    if (!(mouseState.right && !mouseState.left)) {
        cyclicCarry[0] = CarryCyclic(cyclicCarry[0], dx);
        cyclicCarry[1] = CarryCyclic(cyclicCarry[1], dy);
        in[PLAYER_INPUT_CYCLIC_ROLL] = cyclicCarry[0];
        in[PLAYER_INPUT_CYCLIC_PITCH] = -cyclicCarry[1];
        // With no button held the look swings back ahead, roughly halving every five steps.
        // Holding the left button keeps it where it is.
        if (!mouseState.left) {
            in[PLAYER_INPUT_LOOK_YAW] *= FREE_LOOK_RETURN;
            in[PLAYER_INPUT_LOOK_PITCH] *= FREE_LOOK_RETURN;
        }
    } else {
        const float turn = (1.0f - p->zoom) * HELI_LOOK_PER_PIXEL;
        in[PLAYER_INPUT_LOOK_YAW] = Clamp(in[PLAYER_INPUT_LOOK_YAW] + dx * turn, -SEVEN_EIGHTHS_PI_F, SEVEN_EIGHTHS_PI_F);
        in[PLAYER_INPUT_LOOK_PITCH] = Clamp(in[PLAYER_INPUT_LOOK_PITCH] + dy * turn, -HALF_PI_F, HALF_PI_F);
    }

    p->zoomTarget = Clamp(p->zoomTarget + (float)mouseWheel * ZOOM_PER_NOTCH, 0.0f, HELICOPTER_ZOOM_MAX);
    p->zoom += (p->zoomTarget - p->zoom) * ZOOM_EASE;

    // Unlike the car's throttle, the collective stays where it was left when the keys are let go.
    if (KeyHeld(SCANCODE_W))
        in[PLAYER_INPUT_COLLECTIVE] += THROTTLE_STEP;
    if (KeyHeld(SCANCODE_S))
        in[PLAYER_INPUT_COLLECTIVE] -= THROTTLE_STEP;
    if (KeyHeld(SCANCODE_A))
        in[PLAYER_INPUT_TAIL_ROTOR] -= 1.0f;
    if (KeyHeld(SCANCODE_D))
        in[PLAYER_INPUT_TAIL_ROTOR] += 1.0f;
    if (KeyHeld(SCANCODE_SPACE))
        p->controlFlags |= PLAYER_CONTROL_SPACE;
    if (KeyHeld(SCANCODE_LCTRL))
        p->controlFlags |= PLAYER_CONTROL_CROUCH;
    if (KeyHeld(SCANCODE_LSHIFT))
        p->controlFlags |= PLAYER_CONTROL_SECOND_HAND;
    if (KeyHeld(SCANCODE_E))
        p->controlFlags |= PLAYER_CONTROL_USE;

    MapActionKeysToCommands(player, human);
    // The cyclic inputs hold the whole carry until here. Only the input is limited, not
    // cyclicCarry, since CarryCyclic needs the excess in the next step.
    for (int k : {PLAYER_INPUT_CYCLIC_PITCH, PLAYER_INPUT_TAIL_ROTOR, PLAYER_INPUT_CYCLIC_ROLL, PLAYER_INPUT_COLLECTIVE})
        in[k] = Clamp(in[k], -1.0f, 1.0f);
}

int SwingHeldDoor(int player)
{
    const int human = HumanOf(player);
    const int item = HeldItemInHand(human, 0);
    if (item == -1)
        return 0;
    Player* p = &players[player];
    const float a = p->inputs[PLAYER_INPUT_DOOR_ANGLE];
    const float yaw = humans[human].yaw;
    const float ax = std::cos(a), az = std::sin(a);
    const float bx = std::cos(yaw), bz = std::sin(yaw);
    const float mx = mouseState.dx * DOOR_SWING_PER_PIXEL;
    const float my = mouseState.dy * DOOR_SWING_PER_PIXEL;
    const Mat3& r = items[item].rotation;
    const float itemYaw = std::atan2(r.m[2], r.m[0]);
    // The stored angle is treated as a point on the unit circle, pushed by the mouse and turned
    // back into an angle, so it needs no wrapping. From angle 0 with the human's yaw at a quarter
    // turn, 1024 pixels sideways move the point to (1, 1.25), about 0.9 radians.
    const float target = std::atan2(az + bz * mx + my, ax + bx * mx);
    // Keeps the wanted angle within a quarter turn of the item's present heading, however far the
    // mouse moved.
    const float d = Clamp(AngleDifference(target, itemYaw), -HALF_PI_F, HALF_PI_F);
    p->inputs[PLAYER_INPUT_DOOR_ANGLE] = itemYaw + d;
    return 0;
}
