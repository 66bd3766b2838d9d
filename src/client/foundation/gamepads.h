#pragma once

// Up to 32 game pads and joysticks, polled once per frame, with a copy of
// the table as it was one frame earlier. Devices SDL knows as game
// controllers (its database plus "gamecontrollerdb.txt") are read in SDL's
// controller layout (6 axes, 16 buttons, no hats); others as plain joysticks.
// A record's slot is the device's SDL instance id, 31 for ids of 31 and up.
//
// Pads are read only while the game's window has the keyboard focus (presses
// made in another program are dropped; releases still arrive).
//
// An unplugged device's record is marked disconnected with its axes, buttons
// and hats zeroed and its handles closed, so nothing it held stays held; the
// device is opened again when it comes back.

struct _SDL_GameController;
struct _SDL_Joystick;

constexpr int GAMEPAD_CAPACITY = 32;
constexpr int GAMEPAD_AXES = 16;
constexpr int GAMEPAD_BUTTONS = 32;
constexpr int GAMEPAD_HATS = 8;
constexpr int GAMEPAD_NAME_SIZE = 140;
constexpr int CONTROLLER_AXIS_COUNT = 6;
constexpr int CONTROLLER_BUTTON_COUNT = 16;
constexpr float GAMEPAD_AXIS_SCALE = 1.0f / 32768.0f;

#define GAME_CONTROLLER_DB_FILE_NAME "gamecontrollerdb.txt"

// Hat directions within Gamepad.hats[h].
constexpr int HAT_UP = 0;
constexpr int HAT_DOWN = 1;
constexpr int HAT_LEFT = 2;
constexpr int HAT_RIGHT = 3;

struct Gamepad {
    int connected;
    int axisCount;
    float axes[GAMEPAD_AXES];      // raw / 32768: sticks -1.0 .. 0.99997, triggers 0 .. 0.99997
    int buttonCount;
    int buttons[GAMEPAD_BUTTONS];  // 1 while pressed
    int hatCount;
    int hats[GAMEPAD_HATS][4];     // up, down, left, right
    char name[GAMEPAD_NAME_SIZE];
};

extern Gamepad gamepads[GAMEPAD_CAPACITY];
extern Gamepad gamepadsPrev[GAMEPAD_CAPACITY];
// Open handles, at the device's SDL index when it was opened (the first free
// entry when a device that moved down after an unplug holds that one).
extern _SDL_GameController* gameControllerHandles[GAMEPAD_CAPACITY];
extern _SDL_Joystick* joystickHandles[GAMEPAD_CAPACITY];
extern int joystickCount;

// Adds the mappings of gamecontrollerdb.txt (working directory), marks every
// record disconnected and opens the devices present. Start-up calls it once
// SDL's joystick and controller subsystems run.
void OpenGamepads();

// Once per frame (only while the "joystick=" setting is not 0): copies the
// table into gamepadsPrev, then refreshes every attached device, closes the
// ones that went away and opens new ones.
void PollGamepads();

// Closes every handle and clears both tables (start-up state).
void ResetGamepads();

// Slot of an SDL instance id: the id itself, 31 for ids of 31 and above (and
// for negative ids, which SDL never gives).
int GamepadSlotForInstance(int instanceId);

// The four flags of an SDL hat value into hat[4].
void SetHatFlags(int* hat, int sdlHatValue);
