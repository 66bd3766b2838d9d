// The local controls' per-frame state and calls that the client main loop,
// the frame camera and the front-end menus use. The records and globals are
// the real shapes; the functions are stand-ins until the controls, cameras
// and in-game menu land (each is replaced by the real one of the same name).
#pragma once

#include <cstdint>

constexpr int CAMERA_VIEW_COUNT = 4;
constexpr int CHAT_TEXT_SIZE = 64;       // the chat line holds at most 60 characters
constexpr int CHAT_TEXT_MAX_LENGTH = 60;

// Free view 0, spectator view 1, replay views 2 and 3 (the editor uses 2).
struct CameraView
{
    float x, y, z;
    float yaw;
    float pitch;
    float distance;        // view 1: pull-back; views 2 and 3: zoom amount
    float distanceTarget;  // what the wheel sets; distance eases toward it
};

// The mouse words that the controls read; the practice and host starts
// write them when they switch the mouse to relative mode.
struct MouseState
{
    int32_t buttons;       // raw SDL button mask
    int32_t left;          // mask bit 0
    int32_t right;         // mask bit 2
    float centreX;         // 512: the reference point of the relative motion
    float centreY;         // 320
    float dx;
    float dy;
};

extern CameraView cameraViews[CAMERA_VIEW_COUNT];
extern int32_t spectatorCameraMode;   // 1 free, 2 and 3 follow modes
extern int32_t editorEnabled;         // the world editor is on: the camera uses view 2
extern int32_t chatOpen;
extern char chatText[CHAT_TEXT_SIZE];
extern int32_t speechRange;           // 0 whisper, 1 say, 2 yell
extern int32_t playerMenuOpen;
extern MouseState mouseState;

// The per-frame local input step: polls the game pads (PollGamepads) first,
// then returns at once while the options screen is shown. Stand-in: while no
// controls exist it only lets Escape leave a running game so the player is
// never stuck in it.
void UpdateLocalControls(int player);

// Appends a text command (kind 1, a = length mod 64, b = speechRange, the
// text) to the player's command ring. Players outside 0..255 are ignored.
void QueueTextCommand(int player, const char* text);

// Back to the start-up state.
void ResetControlLoopState();
