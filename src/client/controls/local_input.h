// The local input step: once per in-game frame the key events and the mouse
// become the local player's commands, the chat line and the player menu.
#pragma once

#include <cstdint>

#include "foundation/input_state.h"
#include "foundation/scancodes.h"

constexpr int CHAT_TEXT_SIZE = 64;       // the chat line holds at most 60 characters
constexpr int CHAT_TEXT_MAX_LENGTH = 60;

// keyWasDown takes only this many entries of keyDown each frame, so a key
// above the last of them never shows an edge.
constexpr int KEY_EDGE_COUNT = 323;
// Only scancodes in this range change keyDown.
constexpr int KEY_DOWN_FIRST = 1;
constexpr int KEY_DOWN_LAST = 255;
// A frame takes every key event since the last one, however many the
// keyboard's repeat made while a slow frame was drawn (25 a second over a
// frame of a few seconds are 50 to 100): a change beyond a smaller cap was
// lost, and with it a release (the player walked on) or a tap. The ring
// holds no more than this.
constexpr int FRAME_KEY_CAPACITY = KEY_EVENT_RING;

// Modifier bits of a key event.
constexpr int KEY_MOD_CTRL = 0x00C0;   // left or right Ctrl

// The mouse words that the controls read; the practice and host starts
// write the current ones when they switch the mouse to relative mode.
struct MouseState
{
    int32_t prevLeft;      // left button at the previous read
    int32_t prevRight;     // right button at the previous read
    int32_t prevButtons;   // raw mask at the previous read
    float centreX;         // 512: the pointer while the mouse is captured
    float centreY;         // 320
    float dx;              // relative motion of this frame
    float dy;
    int32_t left;          // mask bit 0
    int32_t right;         // mask bit 2
    int32_t buttons;       // raw SDL button mask
};

// One of this frame's key events as the controls see it.
struct FrameKey
{
    int32_t released;   // 0 press, 1 release
    int32_t handled;    // set by a consumer to keep the key from keyDown
    int32_t scancode;
    int32_t keycode;
    int32_t modifiers;
    int32_t repeat;     // a press the keyboard's auto-repeat made: typed into
                        // a held computer, never a change of keyDown
};

// The most changes of one key that wait for later frames; a burst beyond it
// drops whole taps (a press with its release), never a lone change.
constexpr uint8_t KEY_DEFERRED_MAX = 8;

// Reads SDL's relative mouse: motion since the last read and the buttons.
using RelativeMouseReader = uint32_t (*)(int* dx, int* dy);

extern MouseState mouseState;
extern MouseState mouseStatePrev;        // pointer and motion before the last read
extern RelativeMouseReader relativeMouseReader;   // SDL's by default; tests script it
// SDL's relative mouse motion and buttons, relativeMouseReader's real reader.
uint32_t ReadSdlRelativeMouse(int* dx, int* dy);
extern FrameKey frameKeys[FRAME_KEY_CAPACITY];
extern int32_t frameKeyCount;
// keyDown changes at most once a frame per key, so that a key pressed and
// released between two frames (a tap at a low frame rate) is still seen
// held for one frame: the changes of a key that come after its first one in
// a frame are counted here and applied one a frame in the frames after.
extern uint8_t keyDeferred[KEY_STATE_COUNT];
extern int32_t chatOpen;                // the chat line takes the keys
extern char chatText[CHAT_TEXT_SIZE];   // the chat line being typed
extern int32_t playerMenuOpen;          // a menu owns the mouse
extern int32_t playerMenuOpenPrev;      // playerMenuOpen after last frame's menu step
extern int32_t bigMapShown;             // toggled by C
extern int32_t mapToggleM;              // toggled by M
extern int32_t aimKey;                  // scancode of the aim key (Q)
extern int32_t nameTagKey;              // scancode of the name-tag key (grave accent)
extern int32_t aimMode;                 // 1 from a press of aimKey while it stays down
extern int32_t aimModePrev;             // aimMode at the start of this frame
extern int32_t freeLook;                // right button held outside aim mode
extern int32_t nameTagKeyHeld;
extern int32_t fireLatch;               // the left button's current press may fire
extern int32_t menuClickGuard;          // blocks a new fire latch
extern float cyclicCarry[2];            // helicopter mouse input not yet delivered

// Lets go of the keys released among the key events from ring index from up
// to (not including) to: a consumer that takes key events in place of the
// controls (the chat line) keeps a key from staying held in the game.
void LetGoOfKeysReleasedBetween(int from, int to);

// A press or release edge of the key this frame (scancode within 0..511).
bool KeyPressed(int scancode);
bool KeyReleased(int scancode);
// The key is held (scancode within 0..511).
bool KeyHeld(int scancode);

// The per-frame local input step for the local player (-1 none): the pads,
// the menus, the mouse, the key tables, the client keys, the control mode
// and its handler. Returns 0.
int UpdateLocalControls(int player);

// The mouse words, the key records, the chat line, the menu flags and the
// control latches back to the start-up state.
void ResetLocalInput();
