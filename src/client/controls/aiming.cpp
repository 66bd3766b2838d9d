/*
 * Turns one player's mouse and keys into the input of a human on foot: movement, aim yaw and
 * pitch, and control flags. ControlAiming clears movement and flags, finds the held item, then
 * lets free look, ordinary look, aim mode or a held door decide what the mouse does. The aim yaw
 * is an offset from the body's heading, so the look branches first take off what the body turned
 * since the stored base. Free look gathers motion in a pending yaw and pitch, which ordinary look
 * and the door branch drain into the aim over later calls.
 */
#include "controls/aiming.h"
#include "foundation/scancodes.h"

#include <cmath>

#include "controls/key_commands.h"
#include "controls/local_input.h"
#include "controls/vehicle_controls.h"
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
constexpr float TWO_PI_F = 6.28318530718f;
constexpr float HALF_PI_F = 1.5707964f;
constexpr float ZOOM_EASE = 0.0625f;
constexpr float SWING_KEEP = 0.9375f;
// Keep and drain add up to 1, so no motion is lost: of a pending 0.8, 0.1 goes into the aim and
// 0.7 waits.
constexpr float PENDING_KEEP = 0.875f;
constexpr float PENDING_DRAIN = 0.125f;
constexpr float LOOK_PER_PIXEL = 1.0f / 512.0f;
// Aim mode turns at a quarter of the normal yaw speed and half of the normal pitch speed.
constexpr float FINE_AIM_PER_PIXEL = 1.0f / 2048.0f;
constexpr float FINE_PITCH_PER_PIXEL = 1.0f / 1024.0f;
constexpr float SWING_PER_PIXEL = 1.0f / 1024.0f;
constexpr int MOVE_MODE_MAX = 2;
constexpr int PAD_BUTTON_AIM = 1;

// The yaw the aim offset is measured from: the heading the body has turned
// to. It goes out with the input, and the host turns the body by what is
// left of the aim once it has taken off how far the body turned since.
float AimBaseYaw(const Human& h)
{
    return h.turnAngle;
}

} // namespace

void ControlAiming(int player)
{
    Player* p = &players[player];
    float* in = p->inputs;
    // Cleared before the early returns, so a player with no human or with the menu open neither
    // moves nor holds an action. The aim values are kept from call to call.
    in[PLAYER_INPUT_STRAFE] = 0.0f;
    in[2] = 0.0f;   // no meaning on foot
    in[PLAYER_INPUT_FORWARD] = 0.0f;
    p->controlFlags = 0;
    const int h = p->humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse)
        return;
    const Human& human = humans[h];
    // Coming on foot (from a seat, or with a new human) the aim starts where
    // the body looks.
    if (p->prevControlMode != 1) {
        in[PLAYER_INPUT_DOOR_ANGLE] = 0.0f;
        in[PLAYER_INPUT_AIM_PITCH] = human.pitch;
        in[PLAYER_INPUT_AIM_BASE_SEEN] = AimBaseYaw(human);
    }
    if (playerMenuOpen)
        return;

    const int held = HeldItemInHand(h, KeyHeld(SCANCODE_LSHIFT) ? 1 : 0);
    const int heldType = held == -1 ? -1 : items[held].type;
    // Only on the call where the door comes into the hand: its angle is read from its rotation, so
    // the swing starts from where the door stands.
    if (held != p->lastHeldItem && heldType == ITEM_DOOR) {
        const Mat3& r = items[held].rotation;
        in[PLAYER_INPUT_DOOR_ANGLE] = std::atan2(r.m[2], r.m[0]);
    }
    p->lastHeldItem = held;

    if (heldType == ITEM_CASH_STACK) {
        MapCashWheelToCommands(player, held);
    } else {
        p->moveMode += mouseWheel;
        // The wheel is used up here, or the next call would count the same notches again.
        mouseWheel = 0;
    }
    if (p->moveMode < 0)
        p->moveMode = 0;
    if (p->moveMode > MOVE_MODE_MAX)
        p->moveMode = MOVE_MODE_MAX;
    p->zoomTarget = MOVE_MODE_ZOOM[p->moveMode];
    // Closes a sixteenth of the gap on each call, so the zoom nears its target smoothly.
    p->zoom += (p->zoomTarget - p->zoom) * ZOOM_EASE;

    const float dx = mouseState.dx;
    const float dy = mouseState.dy;
    // Zoom slows the mouse: at a zoom of 0.5 the same motion turns half as far.
    const float sx = (1.0f - p->zoom) * dx;
    const float sy = (1.0f - p->zoom) * dy;
    const float yawStep = sx * LOOK_PER_PIXEL;
    const float s = invertMouse ? -1.0f : 1.0f;
    float* swing = p->aimInputs;
    // The swing fades by a sixteenth on each call. Under steady motion it settles at 15 times what
    // one call adds.
    swing[PLAYER_AIM_SWING_X] = SWING_KEEP * (swing[PLAYER_AIM_SWING_X] + yawStep * 0.5f);
    swing[PLAYER_AIM_SWING_Y] = SWING_KEEP * (swing[PLAYER_AIM_SWING_Y] + s * sy * SWING_PER_PIXEL);

    float& aimYaw = in[PLAYER_INPUT_AIM_YAW];
    float& aimPitch = in[PLAYER_INPUT_AIM_PITCH];
    float& pendingYaw = in[PLAYER_INPUT_PENDING_YAW];
    float& pendingPitch = in[PLAYER_INPUT_PENDING_PITCH];
    float& baseSeen = in[PLAYER_INPUT_AIM_BASE_SEEN];
    if (freeLook) {
        // The view turns; the aim stays where it points in the world.
        const float d = AngleDifference(AimBaseYaw(human), baseSeen);
        // If the body turned 0.2 towards an aim offset of 0.5, the offset becomes 0.3 and the aim
        // still points the same way.
        aimYaw = AngleDifference(aimYaw, d);
        baseSeen = AimBaseYaw(human);
        pendingYaw += yawStep;
        pendingPitch += s * sy * LOOK_PER_PIXEL;
        p->controlFlags |= PLAYER_CONTROL_FREE_LOOK;
    } else if (held == -1 || (heldType != ITEM_DOOR && !aimMode)) {
        // An empty hand comes here even in aim mode, because that test stands first.
        const float d = AngleDifference(AimBaseYaw(human), baseSeen);
        baseSeen = AimBaseYaw(human);
        aimYaw = aimYaw - d + yawStep + pendingYaw * PENDING_DRAIN;
        pendingYaw *= PENDING_KEEP;
        aimPitch = aimPitch + s * sy * LOOK_PER_PIXEL + pendingPitch * PENDING_DRAIN;
        pendingPitch *= PENDING_KEEP;
        // Aim mode therefore starts each time with a level look target.
        p->lookPitchTarget = 0.0f;
    } else if (aimMode) {
        const float d = AngleDifference(AimBaseYaw(human), baseSeen);
        float y = aimYaw - d;
        baseSeen = AimBaseYaw(human);
        // One turn is enough to bring the sum back within half a circle: 3.5 becomes about -2.78.
        if (y < -PI_F)
            y += TWO_PI_F;
        else if (y > PI_F)
            y -= TWO_PI_F;
        aimYaw = y + sx * FINE_AIM_PER_PIXEL;
        // The left button decides what vertical motion moves: the look target while it is up, the
        // aim pitch while it is down.
        if (!mouseState.left)
            p->lookPitchTarget += mouseLookScale * dy;
        p->lookPitchTarget = Clamp(p->lookPitchTarget, -HALF_PI_F, HALF_PI_F);
        // Set, not added, so the pending pitch follows the target. What stands here when aim mode
        // ends drains into the aim through the other branches.
        pendingPitch = p->lookPitchTarget * PENDING_DRAIN;
        if (mouseState.left)
            aimPitch += s * sy * FINE_PITCH_PER_PIXEL;
    } else {
        // A held door: the mouse swings the door, the look drains as usual.
        SwingHeldDoor(player);
        aimYaw += pendingYaw * PENDING_DRAIN;
        pendingYaw *= PENDING_KEEP;
        aimPitch += pendingPitch * PENDING_DRAIN;
        pendingPitch *= PENDING_KEEP;
    }
    // The limits apply after every branch, to the pending values as well, so a long free look
    // cannot store more than the aim may take.
    aimYaw = Clamp(aimYaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);
    pendingYaw = Clamp(pendingYaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);
    aimPitch = Clamp(aimPitch, -AIM_PITCH_LIMIT, AIM_PITCH_LIMIT);
    pendingPitch = Clamp(pendingPitch, -AIM_PITCH_LIMIT, AIM_PITCH_LIMIT);

    // Adding and subtracting makes opposite keys cancel: W with S gives 0.
    if (KeyHeld(SCANCODE_W))
        in[PLAYER_INPUT_FORWARD] += 1.0f;
    if (KeyHeld(SCANCODE_S))
        in[PLAYER_INPUT_FORWARD] -= 1.0f;
    if (KeyHeld(SCANCODE_A))
        in[PLAYER_INPUT_STRAFE] -= 1.0f;
    if (KeyHeld(SCANCODE_D))
        in[PLAYER_INPUT_STRAFE] += 1.0f;
    if (KeyHeld(SCANCODE_SPACE))
        p->controlFlags |= PLAYER_CONTROL_SPACE;
    if (aimMode || (gamepadControl && gamepads[0].buttons[PAD_BUTTON_AIM]))
        p->controlFlags |= PLAYER_CONTROL_AIM;
    if (KeyHeld(SCANCODE_R))
        p->controlFlags |= PLAYER_CONTROL_RELOAD;
    if (KeyHeld(SCANCODE_DELETE))
        p->controlFlags |= PLAYER_CONTROL_DELETE;
    if (KeyHeld(SCANCODE_LSHIFT))
        p->controlFlags |= PLAYER_CONTROL_SECOND_HAND;
    if (KeyHeld(SCANCODE_LCTRL))
        p->controlFlags |= PLAYER_CONTROL_CROUCH;
    if (KeyHeld(SCANCODE_Z))
        p->controlFlags |= PLAYER_CONTROL_HANG;
    // The type test comes first and guards the index: with an empty hand heldType is -1, and
    // items[held] is not read.
    if ((heldType == ITEM_CELL_PHONE || heldType == ITEM_PAY_PHONE) && items[held].phoneState == 1)
        MapNumberKeysToCommands(player, held);
    if (KeyHeld(SCANCODE_E))
        p->controlFlags |= PLAYER_CONTROL_USE;
    if (KeyHeld(SCANCODE_F))
        p->controlFlags |= PLAYER_CONTROL_SWAP;
    MapActionKeysToCommands(player, h);
}
