// Game pads and joysticks.
#include "foundation/gamepads.h"

#include "foundation/clamp.h"
#include "foundation/settings_values.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

Gamepad gamepads[GAMEPAD_CAPACITY];
Gamepad gamepadsPrev[GAMEPAD_CAPACITY];
SDL_GameController* gameControllerHandles[GAMEPAD_CAPACITY];
SDL_Joystick* joystickHandles[GAMEPAD_CAPACITY];
int joystickCount = 0;

namespace {

// The slot each open handle fills, so that a device that went away can be
// cleared after SDL has forgotten it.
int handleSlots[GAMEPAD_CAPACITY];

void CopyName(Gamepad* pad, const char* name)
{
    std::snprintf(pad->name, GAMEPAD_NAME_SIZE, "%s", name ? name : "");
}

// 1 when one of our handles is already the device of index.
int DeviceAlreadyOpen(int index)
{
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0)
        return 0;
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        if (joystickHandles[i] && SDL_JoystickInstanceID(joystickHandles[i]) == id)
            return 1;
    return 0;
}

// The handle entry for a device: its device index while that entry is free.
// After an unplug the device list shrinks and the remaining devices move to
// lower indices while their handles stay where they were, so a device newly
// plugged in may find its index's entry taken: it then gets the first free
// one. -1 when all 32 are in use.
int HandleEntryFor(int index)
{
    if (!joystickHandles[index] && !gameControllerHandles[index])
        return index;
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        if (!joystickHandles[i] && !gameControllerHandles[i])
            return i;
    return -1;
}

void OpenDevice(int index)
{
    if (index < 0 || index >= GAMEPAD_CAPACITY || DeviceAlreadyOpen(index))
        return;
    int entry = HandleEntryFor(index);
    if (entry < 0)
        return;
    if (SDL_IsGameController(index)) {
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller)
            return;
        gameControllerHandles[entry] = controller;
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        joystickHandles[entry] = joystick;
        int slot = GamepadSlotForInstance(SDL_JoystickInstanceID(joystick));
        handleSlots[entry] = slot;
        Gamepad* pad = &gamepads[slot];
        CopyName(pad, SDL_GameControllerName(controller));
        pad->axisCount = CONTROLLER_AXIS_COUNT;
        pad->buttonCount = CONTROLLER_BUTTON_COUNT;
        pad->hatCount = 0;
        pad->connected = 1;
        return;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return;
    joystickHandles[entry] = joystick;
    int slot = GamepadSlotForInstance(SDL_JoystickInstanceID(joystick));
    handleSlots[entry] = slot;
    Gamepad* pad = &gamepads[slot];
    CopyName(pad, SDL_JoystickName(joystick));
    pad->axisCount = Clamp(SDL_JoystickNumAxes(joystick), 0, GAMEPAD_AXES);
    pad->buttonCount = Clamp(SDL_JoystickNumButtons(joystick), 0, GAMEPAD_BUTTONS);
    pad->hatCount = Clamp(SDL_JoystickNumHats(joystick), 0, GAMEPAD_HATS);
    pad->connected = 1;
}

// A device that went away: its record reads as released and disconnected,
// and its handles are closed so that SDL can free the device.
void CloseDevice(int index)
{
    int slot = handleSlots[index];
    if (slot >= 0 && slot < GAMEPAD_CAPACITY) {
        Gamepad* pad = &gamepads[slot];
        pad->connected = 0;
        std::memset(pad->axes, 0, sizeof pad->axes);
        std::memset(pad->buttons, 0, sizeof pad->buttons);
        std::memset(pad->hats, 0, sizeof pad->hats);
    }
    if (gameControllerHandles[index])
        SDL_GameControllerClose(gameControllerHandles[index]);
    else if (joystickHandles[index])
        SDL_JoystickClose(joystickHandles[index]);
    gameControllerHandles[index] = nullptr;
    joystickHandles[index] = nullptr;
    handleSlots[index] = -1;
}

void ReadDevice(int index)
{
    SDL_Joystick* joystick = joystickHandles[index];
    int slot = GamepadSlotForInstance(SDL_JoystickInstanceID(joystick));
    handleSlots[index] = slot;
    Gamepad* pad = &gamepads[slot];
    SDL_GameController* controller = gameControllerHandles[index];
    if (controller && SDL_GameControllerGetAttached(controller)) {
        for (int a = 0; a < pad->axisCount && a < GAMEPAD_AXES; a++)
            pad->axes[a] = (float)SDL_GameControllerGetAxis(controller, (SDL_GameControllerAxis)a) * GAMEPAD_AXIS_SCALE;
        for (int b = 0; b < pad->buttonCount && b < GAMEPAD_BUTTONS; b++)
            pad->buttons[b] = SDL_GameControllerGetButton(controller, (SDL_GameControllerButton)b) ? 1 : 0;
        return;
    }
    for (int a = 0; a < pad->axisCount && a < GAMEPAD_AXES; a++)
        pad->axes[a] = (float)SDL_JoystickGetAxis(joystick, a) * GAMEPAD_AXIS_SCALE;
    for (int b = 0; b < pad->buttonCount && b < GAMEPAD_BUTTONS; b++)
        pad->buttons[b] = SDL_JoystickGetButton(joystick, b) ? 1 : 0;
    for (int h = 0; h < pad->hatCount && h < GAMEPAD_HATS; h++)
        SetHatFlags(pad->hats[h], SDL_JoystickGetHat(joystick, h));
}

} // namespace

int GamepadSlotForInstance(int instanceId)
{
    if (instanceId < 0 || instanceId >= GAMEPAD_CAPACITY - 1)
        return GAMEPAD_CAPACITY - 1;
    return instanceId;
}

void SetHatFlags(int* hat, int value)
{
    hat[HAT_UP] = (value & SDL_HAT_UP) ? 1 : 0;
    hat[HAT_DOWN] = (value & SDL_HAT_DOWN) ? 1 : 0;
    hat[HAT_LEFT] = (value & SDL_HAT_LEFT) ? 1 : 0;
    hat[HAT_RIGHT] = (value & SDL_HAT_RIGHT) ? 1 : 0;
}

void OpenGamepads()
{
    // Pads are read only while the game's window has the keyboard focus: a
    // player who switched to another program must not steer the game with
    // the pad in hand. SDL then drops presses and moves away from centre but
    // passes releases and returns to centre, so nothing stays held across
    // the switch. At the lowest priority, so that
    // SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0", SDL_HINT_DEFAULT);
    SDL_RWops* mappings = SDL_RWFromFile(GAME_CONTROLLER_DB_FILE_NAME, "rb");
    if (mappings)
        SDL_GameControllerAddMappingsFromRW(mappings, 1);
    for (int i = 0; i < GAMEPAD_CAPACITY; i++) {
        gamepads[i].connected = 0;
        handleSlots[i] = -1;
    }
    joystickCount = SDL_NumJoysticks();
    for (int i = 0; i < joystickCount && i < GAMEPAD_CAPACITY; i++)
        OpenDevice(i);
    SDL_JoystickEventState(SDL_IGNORE);
}

void PollGamepads()
{
    if (!joystick)
        return;
    std::memcpy(gamepadsPrev, gamepads, sizeof gamepads);
    SDL_JoystickUpdate();
    // Devices that went away, wherever their handle sits (the device list
    // shrinks when one is unplugged).
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        if (joystickHandles[i] && !SDL_JoystickGetAttached(joystickHandles[i]))
            CloseDevice(i);
    joystickCount = SDL_NumJoysticks();
    for (int i = 0; i < GAMEPAD_CAPACITY; i++)
        if (joystickHandles[i])
            ReadDevice(i);
    // New devices (any index not open yet) are read from the next poll on.
    for (int i = 0; i < joystickCount && i < GAMEPAD_CAPACITY; i++)
        OpenDevice(i);
}

void ResetGamepads()
{
    for (int i = 0; i < GAMEPAD_CAPACITY; i++) {
        if (gameControllerHandles[i])
            SDL_GameControllerClose(gameControllerHandles[i]);
        else if (joystickHandles[i])
            SDL_JoystickClose(joystickHandles[i]);
        gameControllerHandles[i] = nullptr;
        joystickHandles[i] = nullptr;
        handleSlots[i] = -1;
    }
    std::memset(gamepads, 0, sizeof gamepads);
    std::memset(gamepadsPrev, 0, sizeof gamepadsPrev);
    joystickCount = 0;
}
